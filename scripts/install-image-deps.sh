#!/usr/bin/env bash
# Installs the Debian packages that `make image` and `make check-image` need, by name, only when
# one is missing: debootstrap makes the image's Debian base from the configured mirror (checked
# against Debian's archive keys), buildah builds and runs the image (chroot isolation, so no
# container runtime is needed), python3 reads the load reports. Kept apart from install-deps.sh:
# building and testing the programs needs none of it.
set -euo pipefail

packages=(debootstrap debian-archive-keyring buildah python3)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
