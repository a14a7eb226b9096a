#!/usr/bin/env bash
# make-music.sh DATADIR MUSICDIR (run by "qxkit build"): writes the sample
# game's music into MUSICDIR, one looping track per scene, named
# after the track its MIDI name selects: track03.ogg for the garden
# ("..\midi\jungle1.mid"), track09.ogg for the room in the house
# ("..\midi\merian1.mid"). Without sox and oggenc the directory stays empty
# and the game plays silently.
#
# Every track is 22050 Hz stereo, the rate and layout the engine plays, and
# peaks below half of full scale, so that an effect at full level on top of
# it cannot clip.
set -euo pipefail
dir="$2"
mkdir -p "$dir"
if ! command -v sox >/dev/null || ! command -v oggenc >/dev/null; then
	exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# track NUMBER NOTE_SECONDS SYNTH_EFFECTS NOTE...: one note after another,
# each made by "sox synth" with the note in place of %, then encoded.
# -D: no dither, so that the silence between notes is silence.
track() {
	local number="$1" seconds="$2" effects="$3"
	shift 3
	local parts=() i=0 note
	for note in "$@"; do
		# shellcheck disable=SC2086 # the effects are words on purpose
		sox -D -q -n -r 22050 -c 2 -b 16 "$work/t$number-$i.wav" synth "$seconds" ${effects//%/$note}
		parts+=("$work/t$number-$i.wav")
		i=$((i + 1))
	done
	sox -D -q "${parts[@]}" "$work/track$number.wav"
	oggenc -Q -q 2 --serial "1$number" -o "$dir/track$number.ogg" "$work/track$number.wav"
}

# The garden: a plucked tune in C major, 4.2 seconds.
track 03 0.35 "pluck % fade 0 0.35 0.1 vol 0.4" C4 E4 G4 E4 F4 A4 C5 A4 G4 E4 D4 G3
# The room: slow soft notes in A minor, a sine on the left and a triangle on
# the right, 4.8 seconds.
track 09 0.6 "sine % triangle % fade 0.05 0.6 0.2 vol 0.4" A3 C4 E4 D4 C4 B3 G3 A3
# Every conversation ("..\midi\sadialog.mid", track 4): a slow, quiet
# waltz of soft sines, 4.8 seconds.
track 04 0.4 "sine % fade 0.03 0.4 0.15 vol 0.3" D4 F4 A4 F4 E4 G4 C5 G4 D4 F4 A4 D5
# The orchard ("..\midi\jungle2.mid", track 6): a tense square-wave tune
# over the wasps' hum, 3.6 seconds.
track 06 0.3 "square % vol 0.25 lowpass 1200 fade 0.01 0.3 0.1" E3 G3 E3 A3 G3 E3 D3 E3 B2 D3 E3 E3
# The game lost ("..\midi\gameover.mid", track 11): falling, slow, 4 seconds.
track 11 1 "sine % sine % fade 0.05 1 0.4 vol 0.4" A3 F3 D3 A2
# Home at last ("..\midi\complete.mid", track 12): a bright fanfare, 4.2 seconds.
track 12 0.35 "pluck % triangle % fade 0 0.35 0.1 vol 0.4" C4 E4 G4 C5 G4 C5 E5 C5 G4 E4 G4 C5
