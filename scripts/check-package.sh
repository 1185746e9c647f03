#!/usr/bin/env bash
# Builds the two .deb files (brelvane-tools, and brelvane with the window), installs them on this
# machine with apt, uses what they installed the way a user would (tools and man pages from the
# PATH, the desktop entry, tshark loading the dissector with no -X, the window opening under Xvfb
# from /usr/bin), then purges them and checks that nothing of them is left. The packages are purged
# on every exit, so a failed check leaves the machine as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
caption="KorrinGPS定位接口示例"
key_marker="help-must-not-show-7f3a9c"
work=$(mktemp -d)
installed=0
packages=(brelvane brelvane-tools)

purge() {
    if [ "$installed" -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -qq "${packages[@]}" > /dev/null
        installed=0
    fi
}
trap 'purge; rm -rf "$work"' EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# tshark with a home of its own, so a dissector copied into someone's personal plugin folder
# cannot stand in for the installed one.
tshark_lists_brelvane() {
    local protocols
    protocols=$(HOME="$work" XDG_CONFIG_HOME="$work" tshark -G protocols 2> "$work/tshark.err")
    # No pipe into grep -q here: its early exit would end the writer with SIGPIPE, and pipefail
    # would then report the match as a failure.
    awk -F '\t' '$3 == "brelvane" { found = 1 } END { exit !found }' <<< "$protocols"
}

# build/release unless PACKAGE_BUILD names a build whose programs are already built.
build=${PACKAGE_BUILD:-build/release}
rm -f "$build"/brelvane_*.deb "$build"/brelvane-tools_*.deb
if [ "$build" = build/release ]; then
    make package
else
    (cd "$build" && cpack > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed in $build"; }
fi
debs=("$build"/brelvane-tools_*.deb "$build"/brelvane_*.deb)
for deb in "${debs[@]}"; do
    echo "== $deb"
    dpkg-deb -I "$deb" | grep -E '^ (Package|Version|Installed-Size|Depends|Recommends|Suggests):'
done
# The tools' package is what servers and the container image install: a Qt or X library among its
# dependencies means something of the window's was installed without `COMPONENT window`.
if dpkg-deb -f "${debs[0]}" Depends | grep -qiE 'qt|libx11|libxcb|libgl'; then
    fail "brelvane-tools depends on a display library: $(dpkg-deb -f "${debs[0]}" Depends)"
fi

for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'install ok installed'; then
        fail "$p is already installed here; remove it first (apt-get remove --purge $p)"
    fi
done
tshark_lists_brelvane && fail "tshark lists brelvane before the package is installed"

installed=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${debs[@]/#/./}" > "$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt-get install failed"; }
dpkg-query -L "${packages[@]}" > "$work/files"

# Every program the package installs, run from the PATH in a clean environment, away from the
# source tree.
mapfile -t programs < <(grep '^/usr/bin/' "$work/files" | xargs -n1 basename)
echo "== programs: ${programs[*]}"
[ ${#programs[@]} -gt 0 ] || fail "the package installs no program"
clean_env=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8)
for p in "${programs[@]}"; do
    [ "$(cd / && "${clean_env[@]}" sh -c "command -v $p")" = "/usr/bin/$p" ] \
        || fail "$p is not found on the PATH"
done
for p in "${programs[@]}"; do
    [ "$p" = brelvane ] && continue
    out=$(cd / && "${clean_env[@]}" BRELVANE_KEY="$key_marker" "$p" --help 2>&1) \
        || fail "$p --help failed"
    grep -q -- --help <<< "$out" || fail "$p --help printed no options"
    grep -q -- "$key_marker" <<< "$out" && fail "$p --help shows the key from BRELVANE_KEY"
    page=$(cd / && "${clean_env[@]}" man -w "$p") || fail "man -w $p finds no page"
    echo "   $p: --help ok, man page $page"
done

desktop-file-validate /usr/share/applications/brelvane.desktop
for size in 16 32 48 64 128 256; do
    [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/brelvane.png" ] || fail "no ${size}px icon"
done
echo "== desktop entry valid, icons in hicolor"

if ! tshark_lists_brelvane; then
    cat "$work/tshark.err"
    grep wireshark "$work/files" | xargs ls -ld
    fail "tshark -G protocols does not list brelvane"
fi
echo "== tshark loads the installed dissector"

# The window from its installed path on a fresh X server; its caption must reach the window list.
cat > "$work/window.sh" << 'EOF'
caption=$1
QT_QPA_PLATFORM=xcb /usr/bin/brelvane > "$2/window.log" 2>&1 &
pid=$!
found=1
for _ in $(seq 100); do
    if xwininfo -root -tree 2> /dev/null | grep -qF "\"$caption\""; then
        found=0
        break
    fi
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.2
done
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
exit $found
EOF
(cd / && env -u QT_QPA_PLATFORM LANG=C.UTF-8 xvfb-run -a bash "$work/window.sh" "$caption" "$work") \
    || { cat "$work/window.log"; fail "the installed window did not show \"$caption\""; }
echo "== /usr/bin/brelvane shows \"$caption\" under Xvfb"

purge
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'installed' \
        && fail "$p is still known to dpkg after the purge"
done
left=""
while read -r f; do
    [ -d "$f" ] && continue
    [ -e "$f" ] && left+=" $f"
done < "$work/files"
left+=$(find /usr/bin /usr/share/applications /usr/share/man /usr/share/doc \
    /usr/share/icons/hicolor /usr/lib/*/wireshark -name 'brelvane*' -printf ' %p' 2> /dev/null)
[ -z "$left" ] || fail "left behind after the purge:$left"
tshark_lists_brelvane && fail "tshark still lists brelvane after the purge"
echo "== purged; nothing of brelvane is left"
