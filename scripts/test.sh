#!/usr/bin/env bash
# Runs the whole test suite twice: in a normal build, then under
# AddressSanitizer with UndefinedBehaviorSanitizer; then every fuzzing
# harness for a few seconds; then the mixer's tests under ThreadSanitizer;
# then the web page in headless chromium; then the suite cross-built for the
# handheld's mipsel, under qemu-mipsel, and in a 32-bit i386 userland.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs="$(nproc)"

export SDL_VIDEODRIVER=dummy
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
	local dir="$1"
	shift
	cmake -S . -B "$dir" "$@" >/dev/null
	cmake --build "$dir" -j"$jobs"
	ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=address,undefined -DQX_BUILD_BENCHMARKS=OFF
# Every reader of outside data under libFuzzer, a few seconds each.
QX_FUZZ_SEED=1 bash scripts/fuzz.sh 5
# The mixer against SDL's real audio thread, under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=thread -DQX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_mixer
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_mixer
# The game in a web page, built with emscripten and played in headless chromium.
bash scripts/test-web.sh
# The target itself: the whole suite cross-built for mipsel, under qemu-mipsel.
bash scripts/test-mipsel.sh
# The same suite once more in an i386 userland; QX_SKIP_I386=1 leaves it out.
if [ -n "${QX_SKIP_I386:-}" ]; then
	echo "WARNING: test: QX_SKIP_I386 is set; the i386 run was SKIPPED." >&2
else
	bash scripts/test-32bit.sh
fi
echo "All tests passed in the normal, sanitizer, web, mipsel and 32-bit builds."
