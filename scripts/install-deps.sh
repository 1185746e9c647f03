#!/usr/bin/env bash
# Installs the Debian packages Brelvane needs to build, test and run, by name, only when one is
# missing. Both `make run` and `make test` call this first; nothing else is fetched from anywhere.
set -euo pipefail

packages=(
    cmake g++ make pkgconf ninja-build
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
    clang libclang-rt-dev
    xvfb xauth fonts-wqy-microhei qt6-translations-l10n
    libasio-dev libcli11-dev nlohmann-json3-dev libpugixml-dev
    tshark
    g++-mingw-w64-x86-64-posix wine64 googletest icoutils nsis
    help2man desktop-file-utils dpkg-dev man-db x11-utils
    python3
)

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
