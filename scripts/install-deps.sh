#!/usr/bin/env bash
# Installs the Debian 12 packages the engine, its tools and its tests need.
# Runs apt-get only for what is missing, so a second call costs nothing.
set -euo pipefail

packages=(
	build-essential cmake pkg-config
	libsdl1.2-dev libvorbis-dev libvorbisidec-dev libpng-dev
	libgtest-dev libbenchmark-dev
	vorbis-tools sox ffmpeg espeak-ng
	clang libclang-rt-14-dev
	# only the benchmarks (scripts/bench.sh): the peers and callgrind
	zlib1g-dev liblz4-dev libavcodec-dev valgrind python3
	debootstrap
	# only to draw the author's guide's pictures again (tools/kit/pictures)
	imagemagick
	g++-mipsel-linux-gnu squashfs-tools
	# the window tests on a virtual X display (title, icon, real input)
	xvfb xdotool x11-utils imagemagick
)
# Installed without their recommendations: qemu-user's would register qemu
# with the kernel's binfmt_misc for the whole machine, and the mipsel run
# calls qemu-mipsel itself.
bare_packages=(
	qemu-user
)

missing() {
	for p in "$@"; do
		if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
			echo "$p"
		fi
	done
}

missing_packages=($(missing "${packages[@]}"))
missing_bare=($(missing "${bare_packages[@]}"))
if [ ${#missing_packages[@]} -gt 0 ] || [ ${#missing_bare[@]} -gt 0 ]; then
	sudo=""
	if [ "$(id -u)" -ne 0 ]; then
		sudo="sudo"
	fi
	$sudo apt-get update -qq
	if [ ${#missing_packages[@]} -gt 0 ]; then
		DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing_packages[@]}"
	fi
	if [ ${#missing_bare[@]} -gt 0 ]; then
		DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_bare[@]}"
	fi
fi
