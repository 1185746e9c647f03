#!/usr/bin/env bash
# Makes the image's Debian base, when buildah does not have it yet: a minimal bookworm made here
# with debootstrap from the Debian mirror this machine's apt uses, so no container registry is
# asked for anything. The base's apt reads the same mirror for the release, its updates and its
# security fixes, and the base is upgraded from them as it is made (the Containerfile installs
# from them and upgrades again, for fixes that came after the base). Documentation, manuals and
# translations are left out of it and of every later install, as Debian's slim images do.
#
#   scripts/image-base.sh [IMAGE]     default localhost/brelvane-base:bookworm
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-localhost/brelvane-base:bookworm}
suite=bookworm
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if $sudo buildah inspect --type image "$base" > /dev/null 2>&1; then
    echo "== base image $base is present"
    exit 0
fi

# The configured Debian sources for the suite; deb.debian.org when this machine has none (an
# Ubuntu host, or another Debian release).
configured_uri() {
    # shellcheck disable=SC2016 # apt's fields, not the shell's
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' 2> /dev/null \
        | awk -v release="$1" '$2 == release && $3 == "deb" { print $1; exit }'
}
mirror=$(configured_uri "$suite")
security=$(configured_uri "$suite-security")
mirror=${mirror:-http://deb.debian.org/debian/}
security=${security:-http://deb.debian.org/debian-security/}

work=build/image/base
rootfs=$work/rootfs
# A debootstrap that was interrupted may have left its /proc and /sys mounted.
for m in proc sys; do
    mountpoint -q "$rootfs/$m" 2> /dev/null && $sudo umount "$rootfs/$m"
done
$sudo rm -rf "$work"
mkdir -p "$work"

echo "== debootstrap --variant=minbase $suite from $mirror"
if ! $sudo debootstrap --variant=minbase "$suite" "$rootfs" "$mirror" > "$work/debootstrap.log" 2>&1; then
    tail -n 30 "$work/debootstrap.log"
    echo "image-base: debootstrap failed (whole log: $work/debootstrap.log)" >&2
    exit 1
fi

$sudo tee "$rootfs/etc/apt/sources.list" > /dev/null << EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
$sudo tee "$rootfs/etc/dpkg/dpkg.cfg.d/brelvane-slim" > /dev/null << 'EOF'
# Nothing in this image reads documentation, manuals or translations; licences stay.
path-exclude /usr/share/doc/*
path-include /usr/share/doc/*/copyright
path-exclude /usr/share/man/*
path-exclude /usr/share/info/*
path-exclude /usr/share/locale/*
path-exclude /usr/share/lintian/*
EOF
# The release's updates and security fixes go into the base itself: made later, in the image's
# own layer, they would keep both copies of every upgraded file.
trap 'mountpoint -q "$rootfs/proc" && $sudo umount "$rootfs/proc"' EXIT
$sudo mount -t proc proc "$rootfs/proc"
if ! { $sudo chroot "$rootfs" apt-get update -qq \
    && $sudo env DEBIAN_FRONTEND=noninteractive chroot "$rootfs" apt-get upgrade -y -qq; } > "$work/upgrade.log" 2>&1; then
    tail -n 30 "$work/upgrade.log"
    echo "image-base: upgrading the base failed (log: $work/upgrade.log)" >&2
    exit 1
fi
$sudo umount "$rootfs/proc"
trap - EXIT

# Trimmed as the excludes above would have: what debootstrap installed, its downloads, the package
# lists, and this machine's name and name servers, which a container gets from its runtime.
$sudo find "$rootfs/usr/share/doc" -mindepth 1 -not -name copyright -not -type d -delete
$sudo find "$rootfs/usr/share/doc" -mindepth 1 -type d -empty -delete
$sudo rm -rf "$rootfs"/usr/share/{man,info,locale,lintian}/* \
    "$rootfs"/var/cache/apt/archives/*.deb "$rootfs"/var/cache/apt/*.bin "$rootfs"/var/lib/apt/lists/* \
    "$rootfs"/etc/resolv.conf "$rootfs"/etc/hostname

# /dev is the runtime's to fill; the rest becomes the image's one layer.
$sudo tar -C "$rootfs" --numeric-owner --exclude='./dev/*' -cf "$work/rootfs.tar" .
ctr=$($sudo buildah from scratch)
trap '$sudo buildah rm "$ctr" > /dev/null 2>&1 || true' EXIT
$sudo buildah add "$ctr" "$work/rootfs.tar" / > /dev/null
$sudo buildah config --env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    --cmd /bin/bash --os linux --arch "$(dpkg --print-architecture)" \
    --label org.opencontainers.image.description="Debian $suite minbase, made by debootstrap from $mirror" \
    "$ctr"
$sudo buildah commit --quiet --rm "$ctr" "$base" > /dev/null
trap - EXIT
$sudo rm -rf "$rootfs" "$work/rootfs.tar"
echo "== base image $base made: $($sudo buildah images --format '{{.Size}}' "$base")"
