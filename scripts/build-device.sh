#!/usr/bin/env bash
# Builds the game for the handheld itself: qx for 32-bit little-endian MIPS
# (Release, integer Vorbis, no tests, nothing run under an emulator) in
# build-device, with the sample game's data and music made by the desktop's
# own qxkit (built in build when missing: the kit writes the same files on
# both machines); the desktop's qxicon, which writes the package's icon, is
# built with it.
#
#   bash scripts/build-device.sh
#
# Results: build-device/qx, build-device/game/data, build-device/game/music.
# QX_MIPSEL_SYSROOT as for scripts/test-mipsel.sh; QX_JOBS limits the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/mipsel-setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target qxkit qxicon

cmake -S . -B build-device -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mipsel-linux-gnu.cmake" \
	-DQX_MIPSEL_SYSROOT="$sysroot" -DQX_MIPSEL_EMULATOR=OFF -DCMAKE_BUILD_TYPE=Release \
	-DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=OFF -DQX_HOST_QXKIT="$repo/build/tools/qxkit" >/dev/null
cmake --build build-device -j"$jobs" --target qx game_data
echo "The device build is in build-device: qx, game/data and game/music."
