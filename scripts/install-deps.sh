#!/usr/bin/env bash
# Installs the Debian packages Brelvane needs, by name, only when one is missing; nothing else is
# fetched from anywhere. `install-deps.sh window` installs what building and running the window
# needs (`make run`), so the window opens without waiting for wine, mingw-w64, clang or tshark;
# `install-deps.sh` with no argument installs both lists (`make test` and every other target);
# `install-deps.sh image` installs what `make image` and `make check-image` need, and nothing else.
set -euo pipefail

# Building and running the window: the compiler and build tools, Qt with the Chinese font and
# translations its labels and buttons need, Asio's headers (session/, which holds the reply rule
# the inspector shares, is configured with the window), and python3 for the README's echo server.
window_packages=(
    cmake g++ make pkgconf ninja-build mold
    qt6-base-dev libgl-dev fonts-wqy-microhei qt6-translations-l10n
    libasio-dev
    python3
)

# Everything else: the command-line tools' libraries, the tests and benchmarks, the fuzzers
# (clang), the dissector's tests (tshark), the Windows build (mingw-w64, wine, GoogleTest's
# sources), the package and its checks, and static analysis.
test_packages=(
    libcli11-dev nlohmann-json3-dev libpugixml-dev
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
    clang libclang-rt-dev clang-tidy cppcheck
    xvfb xauth
    tshark
    g++-mingw-w64-x86-64-posix wine64 googletest icoutils nsis
    help2man desktop-file-utils dpkg-dev man-db x11-utils
    # A GBK locale made with localedef and the C library's Chinese messages: the tools' JSON
    # must stay UTF-8 when the system's error texts are not.
    locales libc-l10n
)

# The container image: debootstrap makes its Debian base from the configured mirror (checked
# against Debian's archive keys), buildah builds and runs it (chroot isolation, so no container
# runtime is needed), python3 reads the load reports. Building and testing the programs needs none
# of it.
image_packages=(debootstrap debian-archive-keyring buildah python3)

case "${1:-all}" in
window) packages=("${window_packages[@]}") ;;
image) packages=("${image_packages[@]}") ;;
all) packages=("${window_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [window|image]" >&2
    exit 2
    ;;
esac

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
