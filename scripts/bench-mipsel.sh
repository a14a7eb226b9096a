#!/usr/bin/env bash
# MIPS instructions a tick, counted whole under qemu-mipsel by the project's
# own plugin (bench/mips/counter.c): every thread, every instruction between
# two shown frames, every film frame, every audio callback. Prints each tick
# kind's median and largest count beside the floor measured in the same run
# (two plain 307,200-byte copies with the target's own memcpy), the audio
# callback's decoding beside a plain ov_read loop of the same library on the
# same track, the goals, and a flat profile of the heaviest tick of each kind. A benchmark, not part
# of the test command.
#
#   bash scripts/bench-mipsel.sh
#
# QX_BENCH_MIPSEL_BUILD=DIR  measure an existing mipsel tree (its qx, qxrun and
#                            game) instead of building build-mipsel-bench
# QX_MIPSEL_SYSROOT          the mipsel sysroot (default build-mipsel-sysroot)
# QX_BENCH_QX_SECONDS        how long qx runs: the opening film, then the
#                            garden (default 40)
# QX_BENCH_PROFILES          functions in each flat profile (default 10)
# QX_BENCH_KEEP=DIR          keep the plugin's records there
# QX_JOBS                    parallel compile jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/mipsel-setup.sh

seconds="${QX_BENCH_QX_SECONDS:-40}"
profiles="${QX_BENCH_PROFILES:-10}"
build="${QX_BENCH_MIPSEL_BUILD:-}"
if [ -z "$build" ]; then
	build="$repo/build-mipsel-bench"
	cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mipsel-linux-gnu.cmake" \
		-DQX_MIPSEL_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=OFF >/dev/null
	cmake --build "$build" -j"$jobs" --target qx qxrun game_data
fi
build="$(realpath "$build")"
qx="$build/qx"
qxrun="$build/tools/runner/qxrun"
data="$build/game/data"
music="$build/game/music"
for f in "$qx" "$qxrun" "$data" "$music"; do
	[ -e "$f" ] || { echo "bench-mipsel: $f is missing (build qx, qxrun and game_data there)" >&2; exit 1; }
done

decoder=$(sed -n 's/^QX_VORBIS:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "== measuring $build, built from ${source_dir:-?} ($(git -C "${source_dir:-$repo}" describe --always --dirty 2>/dev/null || echo '?'), ${decoder:-?} Vorbis)"
[ "$decoder" = integer ] || echo "bench-mipsel: warning: the device decodes Vorbis in integers; this tree's decoder is '${decoder:-?}'" >&2

work="$(mktemp -d /tmp/qx-bench-mipsel-XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The counter runs in the emulator, so it is built for this machine; the
# floor is a program of the target's.
gcc -std=gnu11 -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/libqxcount.so" bench/mips/counter.c
mipsel-linux-gnu-gcc -std=gnu11 -O2 -Wall -Wextra -Werror -o "$work/floor" bench/mips/floor.c
mipsel-linux-gnu-gcc -std=gnu11 -O2 -Wall -Wextra -Werror -I"$sysroot/usr/include" \
	-L"$sysroot/usr/lib/mipsel-linux-gnu" -Wl,-rpath-link,"$sysroot/usr/lib/mipsel-linux-gnu:$sysroot/lib/mipsel-linux-gnu" \
	-o "$work/ovread" bench/mips/ovread.c -lvorbisidec

# The mangled name of the first function of PROGRAM called NAME (its
# demangled name up to the parameters), or of the next name when not found.
symbol() {
	local program="$1"
	shift
	python3 - "$program" "$@" <<'EOF'
import subprocess, sys
program, wanted = sys.argv[1], sys.argv[2:]
nm = subprocess.run(["mipsel-linux-gnu-nm", "--defined-only", program], capture_output=True, text=True, check=True)
mangled = [l.split()[2] for l in nm.stdout.splitlines() if len(l.split()) == 3 and l.split()[1] in "Tt"]
plain = subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True, text=True, check=True).stdout.split("\n")
for name in wanted:
    for m, d in zip(mangled, plain):
        if d.split("(")[0] == name:
            print(m)
            sys.exit(0)
print("not-found:" + wanted[0])
EOF
}

# Each run writes the plugin's records to $work/NAME.txt.
count() {
	local name="$1"
	shift
	local marks="$1"
	shift
	qemu-mipsel -L "$sysroot" -plugin "$work/libqxcount.so,out=$work/$name.txt,$marks" "$@"
}

echo "== floor: two plain 307,200-byte copies with the target's memcpy"
count floor "frame=qxMark,skip=skippedWork,keep=keptWork,callback=callbackWork,tag=skippedWork" "$work/floor"

echo "== peer: a plain ov_read loop over the garden's track, 200 callbacks' worth"
count ovread "frame=qxMark" "$work/ovread" "$music/track03.ogg" 200 >/dev/null

echo "== qx: the opening film, then standing in the garden, ${seconds}s (SDL dummy drivers)"
mkdir -p "$work/qx-save"
marks="frame=$(symbol "$qx" SDL_Flip)"
marks+=",callback=$(symbol "$qx" Mixer::mixCallback),callback=$(symbol "$qx" AVI_Player::mixCallback)"
marks+=",tick=$(symbol "$qx" Game::waitForNextTick)"
# Tags, in the order bench/mips/ticks.py reads them: scene switch, film frame, key frame.
marks+=",tag=$(symbol "$qx" Game::switchToPendingScene)"
marks+=",tag=$(symbol "$qx" AVI_Player::decodeVideoChunk Cinepak_Decoder::decode)"
marks+=",tag=$(symbol "$qx" Cinepak_Decoder::decodeKeyBlocks)"
# Interrupted, qx quits as from its window; killed only if it does not.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 30 -s INT "$seconds" \
	qemu-mipsel -L "$sysroot" -plugin "$work/libqxcount.so,out=$work/qx.txt,$marks" \
	"$qx" --datapath="$data" --musicpath="$music" --savepath="$work/qx-save" >"$work/qx.log" 2>&1 || true
grep -q '^S ' "$work/qx.txt" || { echo "bench-mipsel: qx ended before its records were written:" >&2; tail "$work/qx.log" >&2; exit 1; }

echo "== qxrun: the walks of tests/playthrough/walks (the engine's part of each tick)"
# A tick ends when the runner's updateScreen returns; the runner's own work in
# it (its copy of the picture, its sound device, screenshots) is left out, the
# engine's presentation kept.
update="$(symbol "$qxrun" HeadlessStub::updateScreen)"
marks="shown=$update,skip=$update,keep=$(symbol "$qxrun" OffscreenPicture::present)"
marks+=",tick=$(symbol "$qxrun" Game::waitForNextTick)"
# Tags: scene switch, start and end of a talk, bag frame.
marks+=",tag=$(symbol "$qxrun" Game::switchToPendingScene),tag=$(symbol "$qxrun" Game::runDialogue)"
marks+=",tag=$(symbol "$qxrun" Game::unloadDialogueData),tag=$(symbol "$qxrun" Game::drawBagMenu)"
walks=()
for walk in house owl; do
	mkdir -p "$work/$walk"
	# The walks are written in the game's ticks: skip the opening film first,
	# as the play-through tests do (Enter held before the start).
	{ printf 'at 0 press lalt\nat 2 release lalt\n'; cat "tests/playthrough/walks/$walk.txt"; } >"$work/$walk/input.txt"
	count "$walk" "$marks" "$qxrun" --datapath="$data" --musicpath="$music" --savepath="$work/$walk" \
		--ticks=330 --seed=4242 --input="$work/$walk/input.txt" --summary="$work/$walk/summary.txt" >/dev/null
	walks+=("$work/$walk.txt")
done

echo
python3 bench/mips/ticks.py "$work/floor.txt" "$work/qx.txt" "${walks[@]}" --profiles="$profiles" --peer="$work/ovread.txt"
if [ -n "${QX_BENCH_KEEP:-}" ]; then
	mkdir -p "$QX_BENCH_KEEP"
	cp "$work"/*.txt "$QX_BENCH_KEEP"/
fi
