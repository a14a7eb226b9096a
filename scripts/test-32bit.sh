#!/usr/bin/env bash
# The handheld is a 32-bit little-endian machine: build the engine and run its
# test suite once more in a 32-bit (i386) Debian 12 userland, made with
# debootstrap and kept between runs in $QX_I386_ROOT.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
root="${QX_I386_ROOT:-/var/tmp/qx-i386-root}"

if [ "$(id -u)" -ne 0 ]; then
	# debootstrap and chroot need root: take it without a prompt, or say loudly that the run was skipped.
	if sudo -n true 2>/dev/null; then
		exec sudo -n QX_I386_ROOT="$root" bash "$repo/scripts/test-32bit.sh"
	fi
	echo "WARNING: test-32bit: needs root for debootstrap and chroot; the 32-bit run was SKIPPED." >&2
	exit 0
fi

packages="build-essential cmake pkg-config libsdl1.2-dev libvorbis-dev libpng-dev libgtest-dev vorbis-tools sox ffmpeg espeak-ng"
if [ ! -x "$root/usr/bin/apt-get" ] || [ ! -f "$root/etc/debian_version" ]; then
	rm -rf "$root"
	debootstrap --arch=i386 --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Installs only what the userland still lacks, so a kept userland costs nothing.
chroot "$root" /bin/bash -c "
	missing=''
	for p in $packages; do
		dpkg-query -W -f='\${Status}' \$p 2>/dev/null | grep -q 'install ok installed' || missing=\"\$missing \$p\"
	done
	if [ -n \"\$missing\" ]; then
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \$missing >/dev/null
	fi
"

mkdir -p "$root/src"
cleanup() {
	umount "$root/src" 2>/dev/null || true
	umount "$root/dev" 2>/dev/null || true
	umount "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT
mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind "$repo" "$root/src"

chroot "$root" linux32 /bin/bash -c '
	set -euo pipefail
	cd /src
	export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
	cmake -S . -B build-i386 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_BENCHMARKS=OFF >/dev/null
	cmake --build build-i386 -j"$(nproc)"
	ctest --test-dir build-i386 --output-on-failure -j"$(nproc)" --timeout 600
'
echo "All tests passed in the 32-bit build."
