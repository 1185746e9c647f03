#!/usr/bin/env bash
# `make image`: packs the tools' .deb, makes the Debian base when buildah has none
# (scripts/image-base.sh), builds the Containerfile on it with buildah, and prints the image's name
# and size. Nothing comes from a container registry: the base is made here and the build never
# pulls. The image is tagged localhost/brelvane:VERSION, the name deploy/kubernetes uses.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
base=localhost/brelvane-base:bookworm
work=build/image

# build/release unless PACKAGE_BUILD names a build whose programs are already built.
build=${PACKAGE_BUILD:-build/release}
rm -f "$build"/brelvane_*.deb "$build"/brelvane-tools_*.deb
if [ "$build" = build/release ]; then
    make package
else
    mkdir -p "$work"
    log="$PWD/$work/cpack.log"
    (cd "$build" && cpack > "$log" 2>&1) \
        || { cat "$log"; echo "build-image: cpack failed in $build" >&2; exit 1; }
fi
deb=$(ls "$build"/brelvane-tools_*.deb)
version=$(dpkg-deb -f "$deb" Version)
image=localhost/brelvane:$version

bash scripts/image-base.sh "$base"

# The build sees a folder with the .deb alone, not the source tree or the build.
context=$work/context
rm -rf "$context"
mkdir -p "$context"
cp "$deb" "$context/"
old=$($sudo buildah images --quiet "$image" 2> /dev/null || true)
echo "== buildah build $image from $deb"
$sudo buildah build --isolation chroot --pull=never --build-arg BASE="$base" \
    --build-arg VERSION="$version" -f Containerfile -t "$image" "$context" > "$work/build.log" 2>&1 \
    || { tail -n 40 "$work/build.log"; echo "build-image: buildah build failed (log: $work/build.log)" >&2; exit 1; }
# The image this one replaces under the same name, unless a container still uses it.
new=$($sudo buildah images --quiet "$image")
if [ -n "$old" ] && [ "$old" != "$new" ]; then
    $sudo buildah rmi "$old" > /dev/null 2>&1 || true
fi
echo "$image" > "$work/name"
$sudo buildah images --format '{{.Name}}:{{.Tag}}  {{.Size}}' "$image"
