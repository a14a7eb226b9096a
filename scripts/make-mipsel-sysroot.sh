#!/usr/bin/env bash
# Makes the sysroot of the mipsel cross build from Debian 12's own mipsel
# packages: the headers and link libraries the engine, its tools and its
# tests build against, and every shared library they load at run time
# (the C runtime included, for qemu-mipsel -L).
#
#   bash scripts/make-mipsel-sysroot.sh [DIR]    (default: build-mipsel-sysroot)
#
# The packages are fetched at the versions pinned below with apt-get download,
# through an apt configuration of its own (nothing on the machine changes: no
# foreign architecture is added), and unpacked with dpkg-deb -x. A multiarch
# install of the -dev packages would fail on version skew between the host's
# and the mipsel packages, and would change the machine.
#
# When a Debian point release has replaced a pinned version on the mirror, the
# mirror's version is taken and a warning names both; QX_SYSROOT_STRICT=1 makes
# that an error instead. DIR/VERSIONS lists what was unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(realpath -m "${1:-${QX_MIPSEL_SYSROOT:-build-mipsel-sysroot}}")"
mirror="${QX_DEBIAN_MIRROR:-http://deb.debian.org}"

# Headers and link libraries; their own dependencies are not needed, only the
# run-time closure below.
dev_packages="
libsdl1.2-dev=1.2.15+dfsg2-8
libvorbis-dev=1.3.7-1
libogg-dev=1.3.5-3
libvorbisidec-dev=1.2.1+git20180316-7
libpng-dev=1.6.39-2+deb12u5
zlib1g-dev=1:1.2.13.dfsg-1
libgtest-dev=1.12.1-0.2
"
# What libsdl1.2debian, libvorbisfile3, libvorbisidec1, libpng16-16 and
# libstdc++6 need at run time, as apt resolves it on an empty system.
runtime_packages="
libc6=2.36-9+deb12u14
libgcc-s1=12.2.0-14+deb12u1
libstdc++6=12.2.0-14+deb12u1
libasound2=1.2.8-1+b1
libasound2-data=1.2.8-1
libasyncns0=0.8-6+b3
libmd0=1.0.4-2
libbsd0=0.11.7-2
libtinfo6=6.4-4
libncursesw6=6.4-4
libslang2=2.3.3-3
zlib1g=1:1.2.13.dfsg-1
libcaca0=0.99.beta20-3+deb12u1
libcap2=1:2.66-4+deb12u3+b1
libgpg-error0=1.46-1
libgcrypt20=1.10.1-3+deb12u1
liblz4-1=1.9.4-1
liblzma5=5.4.1-1+deb12u1
libzstd1=1.5.4+dfsg2-5
libsystemd0=252.39-1~deb12u2
libdbus-1-3=1.14.10-1~deb12u1
libogg0=1.3.5-3
libflac12=1.4.2+ds-2
libmp3lame0=3.100-6
libmpg123-0=1.31.2-1+deb12u1
libopus0=1.3.1-3
libpng16-16=1.6.39-2+deb12u5
libvorbis0a=1.3.7-1
libvorbisenc2=1.3.7-1
libvorbisfile3=1.3.7-1
libvorbisidec1=1.2.1+git20180316-7
libsndfile1=1.2.0-1+deb12u1
libxau6=1:1.0.9-1
libxdmcp6=1:1.1.2-3
libxcb1=1.15-1
libx11-data=2:1.8.4-2+deb12u2
libx11-6=2:1.8.4-2+deb12u2
libx11-xcb1=2:1.8.4-2+deb12u2
libpulse0=16.1+dfsg1-2+b1
libxext6=2:1.3.4-1+b1
libsdl1.2debian=1.2.15+dfsg2-8
"
pins="$(echo $dev_packages $runtime_packages | tr ' ' '\n')"
stamp="$(printf '%s\n%s\n' "$mirror" "$pins" | sha256sum | cut -c1-16)"
if [ -f "$root/.complete" ] && [ "$(cat "$root/.complete")" = "$stamp" ]; then
	exit 0
fi

rm -rf "$root"
apt="$root/.apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/apt.conf.d" "$apt/etc/preferences.d" \
	"$apt/etc/sources.list.d" "$apt/debs"
: >"$apt/status"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt/etc/sources.list" <<EOF
deb [arch=mipsel signed-by=$keyring] $mirror/debian bookworm main
deb [arch=mipsel signed-by=$keyring] $mirror/debian bookworm-updates main
deb [arch=mipsel signed-by=$keyring] $mirror/debian-security bookworm-security main
EOF
cat >"$apt/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Parts "$apt/etc/apt.conf.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
APT::Architecture "mipsel";
APT::Architectures { "mipsel"; };
EOF
export APT_CONFIG="$apt/apt.conf"
apt-get update -qq

wanted=()
for pin in $pins; do
	name="${pin%%=*}"
	version="${pin#*=}"
	if apt-cache show "$name=$version" >/dev/null 2>&1; then
		wanted+=("$name=$version")
		continue
	fi
	available="$(apt-cache policy "$name" | sed -n 's/^ *Candidate: //p')"
	if [ -n "${QX_SYSROOT_STRICT:-}" ] || [ -z "$available" ] || [ "$available" = "(none)" ]; then
		echo "make-mipsel-sysroot: $name $version is not on $mirror (it has: ${available:-nothing})" >&2
		exit 1
	fi
	echo "WARNING: make-mipsel-sysroot: $name $version is no longer on $mirror; taking $available" >&2
	wanted+=("$name=$available")
done
# apt downloads as its own unprivileged user when it can.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
	chown _apt "$apt/debs"
fi
(cd "$apt/debs" && apt-get download -qq "${wanted[@]}")

for deb in "$apt/debs"/*.deb; do
	dpkg-deb -x "$deb" "$root"
	dpkg-deb -f "$deb" Package Version | paste -sd' ' >>"$root/VERSIONS.unsorted"
done
sort "$root/VERSIONS.unsorted" >"$root/VERSIONS"
rm "$root/VERSIONS.unsorted"

# Only libraries and headers: the packages' mipsel programs must not stand in
# for the host's under qemu's -L, and absolute links must point inside.
rm -rf "$root/bin" "$root/sbin" "$root/usr/bin" "$root/usr/sbin" "$root/usr/share/doc" "$root/usr/share/man"
find "$root" -path "$apt" -prune -o -type l -lname '/*' -print | while read -r link; do
	target="$(readlink "$link")"
	ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
done
rm -rf "$apt"
echo "$stamp" >"$root/.complete"
echo "mipsel sysroot ready in $root ($(wc -l <"$root/VERSIONS") packages)"
