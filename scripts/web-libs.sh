#!/usr/bin/env bash
# Builds the libraries of the web build from Debian 12's own source
# packages, at the versions pinned below, into a prefix with pkg-config
# files that the web build reads through PKG_CONFIG_LIBDIR: libogg and
# libvorbis (with vorbisfile) for the engine, zlib and libpng for the
# headless runner built for node.
#
#   bash scripts/web-libs.sh PREFIX
#
# The sources come through `apt-get source` with an apt configuration of this
# script's own whose only entries are deb-src ones: the machine's apt
# configuration stays as it is. The libraries' own configure scripts are not
# run: under emconfigure libogg's cannot work out the integer sizes (it runs
# test programs), so the one header it writes is written here for wasm32,
# whose types are fixed, and the library files are compiled with emcc directly.
# The float decoder is the one the desktop build uses, so the page plays the
# same samples.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(realpath -m "$1")"
mirror="${QX_DEBIAN_MIRROR:-http://deb.debian.org}"
sources="libogg=1.3.5-3 libvorbis=1.3.7-1 zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5"
stamp="$(printf '%s\n%s\n' "$mirror" "$sources" | sha256sum | cut -c1-16)"
if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp" ]; then
	exit 0
fi
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

rm -rf "$prefix"
work="$prefix/.src"
apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/apt.conf.d" "$apt/etc/preferences.d" \
	"$apt/etc/sources.list.d" "$work/get"
: >"$apt/status"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt/etc/sources.list" <<LIST
deb-src [signed-by=$keyring] $mirror/debian bookworm main
deb-src [signed-by=$keyring] $mirror/debian bookworm-updates main
deb-src [signed-by=$keyring] $mirror/debian-security bookworm-security main
LIST
cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Parts "$apt/etc/apt.conf.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
CONF
export APT_CONFIG="$apt/apt.conf"
apt-get update -qq
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
	chown _apt "$work/get"
fi
# When a Debian point release has replaced a pinned version on the mirror,
# the mirror's newest is taken with a warning (QX_WEB_LIBS_STRICT=1 refuses),
# as the mipsel sysroot does.
wanted=()
for pin in $sources; do
	name="${pin%%=*}"
	version="${pin#*=}"
	versions="$(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -V)"
	if printf '%s\n' "$versions" | grep -qxF "$version"; then
		wanted+=("$pin")
		continue
	fi
	available="$(printf '%s\n' "$versions" | tail -n 1)"
	if [ -n "${QX_WEB_LIBS_STRICT:-}" ] || [ -z "$available" ]; then
		echo "web-libs: $name $version is not on $mirror (it has: ${available:-nothing})" >&2
		exit 1
	fi
	echo "WARNING: web-libs: $name $version is no longer on $mirror; taking $available" >&2
	wanted+=("$name=$available")
done
(cd "$work/get" && apt-get source -qq --download-only "${wanted[@]}")
for dsc in "$work/get"/*.dsc; do
	name="$(basename "$dsc" .dsc)"
	dpkg-source --no-check -x "$dsc" "$work/${name%%_*}" >/dev/null
done
unset APT_CONFIG

mkdir -p "$prefix/include/ogg" "$prefix/include/vorbis" "$prefix/lib/pkgconfig"
cflags="-O2 -DNDEBUG"

ogg="$work/libogg"
cp "$ogg/include/ogg/ogg.h" "$ogg/include/ogg/os_types.h" "$prefix/include/ogg/"
cat >"$prefix/include/ogg/config_types.h" <<'HDR'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
#define INCLUDE_INTTYPES_H 1
#define INCLUDE_STDINT_H 1
#define INCLUDE_SYS_TYPES_H 1
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
HDR
objs=()
for src in bitwise framing; do
	emcc $cflags -I"$prefix/include" -c "$ogg/src/$src.c" -o "$work/ogg_$src.o"
	objs+=("$work/ogg_$src.o")
done
emar rcs "$prefix/lib/libogg.a" "${objs[@]}"

vorbis="$work/libvorbis"
cp "$vorbis/include/vorbis/codec.h" "$vorbis/include/vorbis/vorbisfile.h" "$prefix/include/vorbis/"
objs=()
for src in mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0 \
	mapping0 registry codebook sharedbook lookup bitrate; do
	emcc $cflags -I"$prefix/include" -I"$vorbis/include" -I"$vorbis/lib" -c "$vorbis/lib/$src.c" -o "$work/vorbis_$src.o"
	objs+=("$work/vorbis_$src.o")
done
emar rcs "$prefix/lib/libvorbis.a" "${objs[@]}"
emcc $cflags -I"$prefix/include" -I"$vorbis/include" -I"$vorbis/lib" -c "$vorbis/lib/vorbisfile.c" -o "$work/vorbisfile.o"
emar rcs "$prefix/lib/libvorbisfile.a" "$work/vorbisfile.o"

z="$work/zlib"
cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"
objs=()
for src in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
	uncompr zutil; do
	emcc $cflags -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$z/$src.c" -o "$work/z_$src.o"
	objs+=("$work/z_$src.o")
done
emar rcs "$prefix/lib/libz.a" "${objs[@]}"

png="$work/libpng1.6"
cp "$png/scripts/pnglibconf.h.prebuilt" "$prefix/include/pnglibconf.h"
cp "$png/png.h" "$png/pngconf.h" "$prefix/include/"
objs=()
for src in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite \
	pngwtran pngwutil; do
	emcc $cflags -I"$prefix/include" -c "$png/$src.c" -o "$work/png_$src.o"
	objs+=("$work/png_$src.o")
done
emar rcs "$prefix/lib/libpng.a" "${objs[@]}"

for pc in "ogg:libogg:-logg:" "vorbis:libvorbis:-lvorbis:ogg" "vorbisfile:libvorbisfile:-lvorbisfile:vorbis" \
	"zlib:zlib:-lz:" "libpng:libpng:-lpng:zlib"; do
	IFS=: read -r name desc libs requires <<<"$pc"
	cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
Name: $name
Description: $desc for the web, from Debian's source package
Version: 0
Requires: $requires
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib $libs
PC
done
# emscripten's SDL 1.2 is its own JavaScript library, linked by emcc itself.
cat >"$prefix/lib/pkgconfig/sdl.pc" <<PC
Name: sdl
Description: emscripten's SDL 1.2
Version: 1.2.15
Cflags:
Libs:
PC
(cd "$work/get" && ls *.dsc) | sed 's/\.dsc$//' >"$prefix/VERSIONS"
rm -rf "$work"
echo "$stamp" >"$prefix/.complete"
echo "web libraries ready in $prefix: $(paste -sd' ' "$prefix/VERSIONS")"
