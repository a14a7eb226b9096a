#!/usr/bin/env bash
# The engine's figures beside their floors and peers, all measured in this
# one run: per-frame instruction counts of qx and qxrun by callgrind against
# two plain picture copies, LZSS against zlib and LZ4, the film decoder
# against libavcodec's, the mixer's own instructions a callback and the
# music library's inside it against a plain loop of the same library, and
# the mixer against the length of its callback; qx's private memory
# against its goal.
# Not part of
# the test suite: wall times on a shared machine are only trusted as ratios.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

# The handheld's own figures, MIPS instructions under qemu, come from a
# counter of their own; x86 figures are what the rest of this script measures.
if [ "${1:-}" = "--target=mipsel" ]; then
	shift
	exec bash "$root/scripts/bench-mipsel.sh" "$@"
fi
build="${QX_BENCH_BUILD:-$root/build-bench}"
jobs="${QX_BENCH_JOBS:-4}"
seconds="${QX_BENCH_QX_SECONDS:-40}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$jobs"

work="$(mktemp -d /tmp/qx-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
data="$build/game/data"
music="$build/game/music"
frames="$root/bench/ticks/frames.py"

echo "== floor: two plain 307,200-byte copies (callgrind)"
valgrind --tool=callgrind --callgrind-out-file="$work/floor.out" \
	--toggle-collect='*twoPlainPictureCopies*' "$build/bench/bench_floor" --copies=100 2>/dev/null
floor=$(awk '/^totals:|^summary:/ { print int($2 / 100); exit }' "$work/floor.out")
echo "two plain picture copies: $floor instructions"

echo "== qx on the sample game, standing in the garden (SDL dummy drivers, video-mode wrapper included)"
mkdir -p "$work/qx-save"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s INT "$seconds" \
	valgrind --tool=callgrind --callgrind-out-file="$work/qx.out" \
	--toggle-collect='Game::runObjectsScript()' --toggle-collect='SystemStub_SDL::updateScreen()' \
	--dump-before='SystemStub_SDL::updateScreen()' \
	"$build/qx" --datapath="$data" --musicpath="$music" --savepath="$work/qx-save" >/dev/null 2>"$work/qx.err" || true
python3 "$frames" qx "$work/qx.out.*" "$floor"

echo "== qx's private memory on the sample game: through the opening film into the garden (SDL dummy drivers)"
memory="$root/bench/memory/private_memory.py"
mkdir -p "$work/mem-save"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy python3 "$memory" "${QX_BENCH_MEMORY_SECONDS:-12}" 4096 \
	"$build/qx" --datapath="$data" --musicpath="$music" --savepath="$work/mem-save"
# Where the heap's part goes, by the place that allocated it.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s INT "$seconds" \
	valgrind --tool=massif --massif-out-file="$work/qx.massif" \
	"$build/qx" --datapath="$data" --musicpath="$music" --savepath="$work/mem-save" >/dev/null 2>&1 || true
python3 "$memory" --massif "$work/qx.massif"

echo "== qxrun on the sample game: the garden, the house, the bag, the owl's conversation"
for walk in house owl; do
	mkdir -p "$work/$walk"
	# The walks are written in the game's ticks: skip the opening film first,
	# as the play-through tests do (Enter held before the start).
	{ printf 'at 0 press lalt\nat 2 release lalt\n'; cat "$root/tests/playthrough/walks/$walk.txt"; } >"$work/$walk/input.txt"
	valgrind --tool=callgrind --callgrind-out-file="$work/$walk.out" \
		--toggle-collect='Game::runObjectsScript()' --toggle-collect='Game::switchToPendingScene()' \
		--toggle-collect='Game::redrawDialogueBackground()' --toggle-collect='Game::redrawDialogueSprite(int)' \
		--toggle-collect='Game::redrawDialogueTexts()' --toggle-collect='Game::drawBagMenu(int, int)' \
		--toggle-collect='Game::advanceBagAnimations()' --toggle-collect='OffscreenPicture::present(unsigned char*, int)' \
		--dump-before='HeadlessStub::updateScreen()' \
		"$build/tools/runner/qxrun" --datapath="$data" --musicpath="$music" --savepath="$work/$walk" \
		--ticks=330 --input="$work/$walk/input.txt" --summary="$work/$walk/summary.txt" \
		>/dev/null 2>"$work/$walk.err"
	python3 "$frames" qxrun "$work/$walk.out.*" "$floor"
done

echo "== Cinepak, every frame of the sample game's films, against libavcodec (callgrind)"
cinepak="$build/bench/bench_cinepak"
if [ -x "$cinepak" ]; then
	passes=3
	# The instructions of one decoding function ($1) over $passes plays of $film.
	instructions() {
		valgrind --tool=callgrind --callgrind-out-file="$work/cinepak-$1.out" \
			--toggle-collect="*$1(*" "$cinepak" --passes=$passes "$film" >/dev/null 2>&1
		awk '/^totals:|^summary:/ { print $2; exit }' "$work/cinepak-$1.out"
	}
	for film in $(cd "$data" && find . -iname '*.avi' -printf '%f\n' | sort); do
		# Without counting first: the two decoders must show the same frames.
		frames_in_film=$("$cinepak" --passes=0 "$film")
		ours=$(instructions decodeFilmWithOurs)
		ours16=$(instructions decodeFilmWithOursInto16Bits)
		peer=$(instructions decodeFilmWithLibavcodec)
		awk -v film="$film" -v frames="$frames_in_film" -v passes=$passes -v ours="$ours" -v ours16="$ours16" -v peer="$peer" \
			'BEGIN { n = frames * passes; printf "%-10s %3d frames  ours %7.1f k (into 16-bit pixels %7.1f k)  libavcodec %7.1f k instructions a frame = %.2fx (%.2fx); frames equal\n", film, frames, ours / n / 1000, ours16 / n / 1000, peer / n / 1000, ours / peer, ours16 / peer }'
	done
fi

echo "== mixer, one 4096-frame callback of the garden's music: the engine's own part and the library's (callgrind)"
mixer="$build/bench/bench_mixer"
callbacks=100
# The instructions of one function ($1) over the callbacks, and those of
# ov_read and ov_raw_seek inside it: the library's part.
counted() {
	valgrind --tool=callgrind --callgrind-out-file="$work/mixer.out" --toggle-collect="*$1*" \
		"$mixer" --callbacks=$callbacks $2 >/dev/null 2>&1
	awk '/^totals:|^summary:/ { printf "%s ", $2; exit }' "$work/mixer.out"
	callgrind_annotate --inclusive=yes --threshold=100 "$work/mixer.out" |
		awk '/:ov_read \[|:ov_raw_seek \[/ { gsub(",", "", $1); s += $1 } END { print s + 0 }'
}
# Without counting first: the mixer must play the plain loop's samples.
"$mixer" --callbacks=$callbacks
read -r music musicLibrary < <(counted mixCountedCallbacks "")
read -r busy busyLibrary < <(counted mixCountedCallbacks --with-effects)
read -r plain _ < <(counted plainOvReadLoop "")
awk -v n=$callbacks -v m="$music" -v ml="$musicLibrary" -v b="$busy" -v bl="$busyLibrary" -v p="$plain" 'BEGIN {
	printf "music alone: engine %.1f k instructions a callback (goal 100 k on the handheld), the library %.1f k = %.3fx a plain ov_read loop on the same track (%.1f k; goal 1.05x); samples equal\n", (m - ml) / n / 1000, ml / n / 1000, ml / p, p / n / 1000
	printf "music and three effects: engine %.1f k instructions a callback\n", (b - bl) / n / 1000
}'

# A benchmark whose peer library is missing is not built; say so rather than skip it quietly.
run() {
	local program="$build/bench/$1"
	shift
	if [ ! -x "$program" ]; then
		echo "$program was not built (its peer library is missing?)"
		return 1
	fi
	"$program" --benchmark_min_time=0.5 "$@"
}
status=0
echo "== LZSS, picture by picture and sprite set by sprite set (sample game, dithered photograph, fractal, noisy gradient, drawing), against zlib, LZ4 and a plain copy"
run bench_lzss || status=1
echo "== Cinepak, time against libavcodec on the same frames"
run bench_cinepak || status=1
echo "== mixer, one 4096-frame callback"
run bench_mixer || status=1
echo "== drawing, the busiest garden against two plain picture copies"
run bench_draw || status=1
exit $status
