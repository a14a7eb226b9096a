#!/usr/bin/env bash
# Makes the installable package for the handheld: an OPK-style squashfs
# image holding the device build's qx (stripped), the sample game's data and
# music, the launcher that passes their paths (tools/package), the game's
# icon (corvane-velmorth.png, 32x32, written by the desktop build's qxicon
# from the icon the window carries), its short manual (manual.txt) and one
# menu entry, "default.PLATFORM.desktop", for each platform in
# QX_OPK_PLATFORMS (space-separated; default: gcw0).
#
#   bash scripts/make-opk.sh [OUTPUT]    (default: build-device/corvane-velmorth.opk)
#
# Builds the device build first (scripts/build-device.sh). The image is the
# same byte for byte from the same inputs, in whatever folder the clone
# lies: every file belongs to root, the times are those of
# SOURCE_DATE_EPOCH (default 0), and qx holds no path of the build machine
# (scripts/check-opk-reproducible.sh compares the packages of two clones).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build-device/corvane-velmorth.opk}")"
platforms="${QX_OPK_PLATFORMS:-gcw0}"
for platform in $platforms; do
	if ! [[ "$platform" =~ ^[A-Za-z0-9_-]+$ ]]; then
		echo "make-opk.sh: '$platform' is no platform name (letters, digits, '-' and '_')" >&2
		exit 2
	fi
done
if [ -z "${platforms// /}" ]; then
	echo "make-opk.sh: QX_OPK_PLATFORMS names no platform" >&2
	exit 2
fi

bash scripts/build-device.sh
stage=build-device/opk
rm -rf "$stage"
mkdir -p "$stage"
mipsel-linux-gnu-strip -o "$stage/qx" build-device/qx
cp -r build-device/game/data "$stage/data"
cp -r build-device/game/music "$stage/music"
install -m 0755 tools/package/corvane-velmorth.sh "$stage/corvane-velmorth.sh"
build/tools/package/qxicon "$stage/corvane-velmorth.png"
install -m 0644 tools/package/manual.txt "$stage/manual.txt"
for platform in $platforms; do
	install -m 0644 tools/package/default.desktop "$stage/default.$platform.desktop"
done
chmod -R u=rwX,go=rX "$stage"
chmod 0755 "$stage/qx"

rm -f "$out"
mkdir -p "$(dirname "$out")"
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-0}" mksquashfs "$stage" "$out" -comp gzip -all-root -noappend \
	-no-exports -no-xattrs -no-progress -quiet
echo "The package is $out ($(du -h "$out" | cut -f1)), for: $platforms."
