#!/usr/bin/env bash
# Installs the Debian 12 packages the engine, its tools and its tests need.
# Runs apt-get only for what is missing, so a second call costs nothing.
set -euo pipefail

packages=(
	build-essential cmake pkg-config
	libsdl1.2-dev libvorbis-dev libpng-dev
	libgtest-dev libbenchmark-dev
	vorbis-tools sox ffmpeg
	clang libclang-rt-14-dev
	# only the benchmarks (scripts/bench.sh): the peers and callgrind
	zlib1g-dev liblz4-dev libavcodec-dev valgrind python3
	debootstrap
)

missing=()
for p in "${packages[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
		missing+=("$p")
	fi
done

if [ ${#missing[@]} -gt 0 ]; then
	sudo=""
	if [ "$(id -u)" -ne 0 ]; then
		sudo="sudo"
	fi
	$sudo apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
