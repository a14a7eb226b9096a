#!/usr/bin/env bash
# Fuzzes every reader of outside data with its libFuzzer harness (clang,
# ASan and UBSan), in the build directory build-fuzz.
#
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# SECONDS per harness (default 5: the short run of the test command; a long
# campaign gives 600 or more). Without names, every harness runs, one after
# the other, or QX_FUZZ_PARALLEL (default 1) of them at once: a campaign of
# every harness for half an hour each takes half an hour with
# QX_FUZZ_PARALLEL=18 (run it under nice on a shared machine). QX_FUZZ_JOBS
# (default 1, at most 4) runs that many fuzzing processes per harness at
# once; QX_FUZZ_SEED fixes libFuzzer's seed (the test command sets 1). Each
# harness ends with one line: its runs, executions per second and findings. The corpus of a harness grows in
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
parallel="${QX_FUZZ_PARALLEL:-1}"
if ! [ "$parallel" -ge 1 ] 2>/dev/null; then
	echo "fuzz.sh: QX_FUZZ_PARALLEL must be a number of harnesses, 1 or more" >&2
	exit 2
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

for h in "${harnesses[@]}"; do
	if [ ! -x "$dir/fuzz/fuzz_$h" ]; then
		echo "fuzz.sh: no harness '$h'" >&2
		exit 2
	fi
done

# Fuzzes one harness; its closing line goes to standard output, the fault's
# details to standard error, and the status is 1 on a fault.
fuzz_one() {
	local h="$1"
	local program="$dir/fuzz/fuzz_$h"
	local corpus="$dir/fuzz/corpus/$h"
	local findings="$dir/fuzz/findings/$h"
	mkdir -p "$corpus" "$findings"
	local log="$dir/fuzz/$h.log"
	# The engine reports every refused input on standard error: libFuzzer
	# keeps its own output and the sanitizers' reports (-close_fd_mask=3).
	local extra=()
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
	local status=0
	"$program" "$corpus" "$dir/fuzz/seeds/$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
		-max_len=65536 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
		"${extra[@]}" >"$log" 2>&1 || status=$?
	local runs per_second found slow
	runs="$(awk '/^stat::number_of_executed_units/ {print $2}' "$log" | tail -1)"
	per_second="$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log" | tail -1)"
	# libFuzzer also keeps the slowest input it met (slow-unit-*) when it
	# took more than ten seconds; that is no fault (-timeout is), only a note.
	found="$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)"
	slow="$(find "$findings" -type f -name 'slow-unit-*' | wc -l)"
	if [ "$slow" -gt 0 ]; then
		slow=", $slow slow inputs kept"
	else
		slow=""
	fi
	if [ "$status" -eq 0 ] && [ "$found" -eq 0 ]; then
		echo "fuzz $h: ${runs:-0} runs in ${seconds}s, ${per_second:-0} per second, 0 findings$slow"
		return 0
	fi
	echo "fuzz $h: FAULT, ${runs:-0} runs, ${per_second:-0} per second, $found findings: see $log and $findings" >&2
	grep -h -m5 -E "ERROR|SUMMARY|qxfuzz:|runtime error" "$log" >&2 || true
	return 1
}

failed=()
if [ "$parallel" -eq 1 ]; then
	for h in "${harnesses[@]}"; do
		fuzz_one "$h" || failed+=("$h")
	done
else
	# Each harness reports when it ends and leaves its status in a file:
	# `wait -n` takes the status of whichever process ends first.
	for h in "${harnesses[@]}"; do
		while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
			wait -n || true
		done
		rm -f "$dir/fuzz/$h.status"
		(
			status=0
			fuzz_one "$h" || status=$?
			echo "$status" >"$dir/fuzz/$h.status"
		) &
	done
	wait
	for h in "${harnesses[@]}"; do
		if [ "$(cat "$dir/fuzz/$h.status" 2>/dev/null)" != 0 ]; then
			failed+=("$h")
		fi
	done
fi
if [ ${#failed[@]} -gt 0 ]; then
	echo "fuzz.sh: faults in: ${failed[*]}" >&2
	exit 1
fi
