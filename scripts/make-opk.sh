#!/usr/bin/env bash
# Makes the installable package for the handheld: an OPK-style squashfs
# image holding the device build's qx (stripped), the sample game's data and
# music, the launcher that passes their paths (tools/package) and the menu's
# desktop entry, "default.$QX_OPK_PLATFORM.desktop" (default: mipsel).
#
#   bash scripts/make-opk.sh [OUTPUT]    (default: build-device/corvane-velmorth.opk)
#
# Builds the device build first (scripts/build-device.sh). The image is the
# same byte for byte from the same inputs: every file belongs to root, and
# the times are those of SOURCE_DATE_EPOCH (default 0).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build-device/corvane-velmorth.opk}")"
platform="${QX_OPK_PLATFORM:-mipsel}"

bash scripts/build-device.sh
stage=build-device/opk
rm -rf "$stage"
mkdir -p "$stage"
mipsel-linux-gnu-strip -o "$stage/qx" build-device/qx
cp -r build-device/game/data "$stage/data"
cp -r build-device/game/music "$stage/music"
install -m 0755 tools/package/corvane-velmorth.sh "$stage/corvane-velmorth.sh"
install -m 0644 tools/package/default.desktop "$stage/default.$platform.desktop"
chmod -R u=rwX,go=rX "$stage"
chmod 0755 "$stage/qx"

rm -f "$out"
mkdir -p "$(dirname "$out")"
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-0}" mksquashfs "$stage" "$out" -comp gzip -all-root -noappend \
	-no-exports -no-xattrs -no-progress -quiet
echo "The package is $out ($(du -h "$out" | cut -f1))."
