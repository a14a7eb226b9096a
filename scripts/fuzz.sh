#!/usr/bin/env bash
# Fuzzes every reader of outside data with its libFuzzer harness (clang,
# ASan and UBSan), in the build directory build-fuzz.
#
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# SECONDS per harness (default 5: the short run of the test command; a long
# campaign gives 600 or more). Without names, every harness runs, one after
# the other; QX_FUZZ_JOBS (default 1, at most 4) runs that many fuzzing
# processes per harness at once; QX_FUZZ_SEED fixes libFuzzer's seed (the test
# command sets 1). The corpus of a harness grows in
# build-fuzz/fuzz/corpus/NAME, beside the seeds made at build time; a fault
# leaves its input in build-fuzz/fuzz/findings/NAME and ends the script with
# status 1. To keep an input as a regression case, copy it to
# tests/fuzz/cases/NAME/ with a .expect file (see tests/fuzz/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
shift || true
jobs="${QX_FUZZ_JOBS:-1}"
if [ "$jobs" -gt 4 ]; then
	jobs=4
fi
dir=build-fuzz

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j4 --target fuzz >/dev/null

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
	for p in "$dir"/fuzz/fuzz_*; do
		harnesses+=("${p##*/fuzz_}")
	done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:malloc_limit_mb=1024"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

failed=()
for h in "${harnesses[@]}"; do
	program="$dir/fuzz/fuzz_$h"
	if [ ! -x "$program" ]; then
		echo "fuzz.sh: no harness '$h'" >&2
		exit 2
	fi
	corpus="$dir/fuzz/corpus/$h"
	findings="$dir/fuzz/findings/$h"
	mkdir -p "$corpus" "$findings"
	log="$dir/fuzz/$h.log"
	# The engine reports every refused input on standard error: libFuzzer
	# keeps its own output and the sanitizers' reports (-close_fd_mask=3).
	extra=()
	if [ "$jobs" -gt 1 ]; then
		extra+=(-fork="$jobs")
	fi
	# A fixed seed makes a run take the same mutations each time, so that the
	# test command's short run cannot fail on a find of chance; a campaign
	# leaves QX_FUZZ_SEED unset to explore anew.
	if [ -n "${QX_FUZZ_SEED:-}" ]; then
		extra+=(-seed="$QX_FUZZ_SEED")
	fi
	# The keywords of the text formats.
	if [ -f "fuzz/$h.dict" ]; then
		extra+=(-dict="fuzz/$h.dict")
	fi
	if "$program" "$corpus" "$dir/fuzz/seeds/$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
		-max_len=65536 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
		"${extra[@]}" >"$log" 2>&1; then
		runs="$(awk '/^stat::number_of_executed_units/ {print $2}' "$log" | tail -1)"
		echo "fuzz $h: ${runs:-0} runs in ${seconds}s, no fault"
	else
		echo "fuzz $h: FAULT, see $log and $findings" >&2
		grep -h -m5 -E "ERROR|SUMMARY|qxfuzz:|runtime error" "$log" >&2 || true
		failed+=("$h")
	fi
done
if [ ${#failed[@]} -gt 0 ]; then
	echo "fuzz.sh: faults in: ${failed[*]}" >&2
	exit 1
fi
