#!/usr/bin/env bash
# The monkey soak: plays the sample game for a long run of random keys,
# clicks, saves and loads (qxrun --monkey) in the AddressSanitizer and
# UndefinedBehaviorSanitizer build, then the same run in the normal build,
# and reports the peak memory of both. It fails on a crash, a leak, a
# sanitizer report, an ERROR line or runs that end differently.
#
#   bash scripts/soak.sh [--ticks=N] [--seed=S]     (defaults: 100000 ticks, seed 1)
set -euo pipefail
cd "$(dirname "$0")/.."

ticks=100000
seed=1
for arg in "$@"; do
	case "$arg" in
	--ticks=*) ticks="${arg#--ticks=}" ;;
	--seed=*) seed="${arg#--seed=}" ;;
	*)
		echo "usage: bash scripts/soak.sh [--ticks=N] [--seed=S]" >&2
		exit 2
		;;
	esac
done

jobs="${QX_JOBS:-$(nproc)}"
build() {
	local dir="$1"
	shift
	cmake -S . -B "$dir" "$@" >/dev/null
	cmake --build "$dir" -j"$jobs" --target qxrun game_data >/dev/null
}
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=address,undefined -DQX_BUILD_BENCHMARKS=OFF
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

work="$(mktemp -d "${TMPDIR:-/tmp}/qxsoak-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Plays one run; its standard error, with /usr/bin/time's report, goes to $work/<name>.err.
play() {
	local name="$1" dir="$2"
	mkdir -p "$work/$name"
	local status=0
	ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
		SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
		/usr/bin/time -v -o "$work/$name.time" "$dir/tools/runner/qxrun" \
		--datapath="$dir/game/data" --musicpath="$dir/game/music" --savepath="$work/$name" \
		--ticks="$ticks" --monkey="$seed" --summary="$work/$name.summary" \
		>"$work/$name.out" 2>"$work/$name.err" || status=$?
	local peak
	peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time")"
	local elapsed
	elapsed="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$name.time")"
	echo "$name: $ticks ticks, seed $seed, exit status $status, peak memory ${peak} KiB, $elapsed;" \
		"$(grep -c 'Saved state' "$work/$name.out" || true) saves, $(grep -c 'Loaded state' "$work/$name.out" || true) loads"
	grep '^WARNING' "$work/$name.err" | sort | uniq -c | sed 's/^/    /' || true
	if [ "$status" -ne 0 ] || grep -qE '^ERROR|runtime error|Sanitizer' "$work/$name.err"; then
		echo "$name: FAILED" >&2
		grep -vE '^WARNING' "$work/$name.err" | head -40 >&2
		return 1
	fi
}

play sanitizers build-asan
play normal build
if ! cmp -s "$work/sanitizers.summary" "$work/normal.summary"; then
	echo "the two builds ended the same run differently:" >&2
	diff "$work/sanitizers.summary" "$work/normal.summary" >&2 || true
	exit 1
fi
echo "Soak passed: no crash, leak, sanitizer report or ERROR line; both builds ended the run alike."
