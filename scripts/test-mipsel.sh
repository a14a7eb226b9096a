#!/usr/bin/env bash
# The handheld's own machine: cross-builds the engine, its tools, the sample
# game and every test for 32-bit little-endian MIPS with Debian's
# mipsel-linux-gnu compiler, and runs the whole suite under qemu-mipsel,
# the device build's package (scripts/make-opk.sh) among what it tests. The
# emulator is called by name through CMake's emulator prefix (the tests start
# qx, qxrun and qxkit through it too); nothing is registered with the kernel.
#
#   bash scripts/test-mipsel.sh
#
# QX_MIPSEL_SYSROOT (default build-mipsel-sysroot) keeps the mipsel packages
# between runs; QX_JOBS limits the parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/mipsel-setup.sh

export SDL_VIDEODRIVER=dummy
export SDL_AUDIODRIVER=dummy

# The desktop's qxrun and sample game, which the mipsel frames and data must
# equal byte for byte, and the device build's package (tests/target).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target qxrun game_data
bash scripts/make-opk.sh build-device/corvane-velmorth.opk

cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mipsel-linux-gnu.cmake" \
	-DQX_MIPSEL_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_BENCHMARKS=OFF \
	-DQX_HOST_QXRUN="$repo/build/tools/runner/qxrun" -DQX_HOST_GAME_DIR="$repo/build/game" \
	-DQX_PACKAGE="$repo/build-device/corvane-velmorth.opk" >/dev/null
cmake --build build-mipsel -j"$jobs"
ctest --test-dir build-mipsel --output-on-failure -j"$jobs" --timeout 600
echo "All tests passed in the mipsel build under qemu-mipsel."
