#!/usr/bin/env bash
# make-speech.sh DATADIR MUSICDIR (run by "qxkit build"): writes the lines
# of the owl's conversation into DATADIR/wav: a voice of a few
# syllables per line, the hero's a soft sawtooth, the owl's falling hoots,
# 22050 Hz 16-bit mono PCM. Without sox nothing is written and the
# conversation goes on without its voices.
set -euo pipefail
dir="$1/wav"
mkdir -p "$dir"
if ! command -v sox >/dev/null; then
	exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# line FILE KIND PITCH...: one syllable per pitch, a short pause after each.
# -D: no dither, so that the files are the same on every build.
line() {
	local file="$1" kind="$2" parts=() i=0 pitch
	shift 2
	for pitch in "$@"; do
		if [ "$kind" = hero ]; then
			sox -D -q -n -r 22050 -c 1 -b 16 "$work/s$i.wav" synth 0.12 sawtooth "$pitch" lowpass 1500 fade 0.01 0.12 0.03 vol 0.35
		else
			sox -D -q -n -r 22050 -c 1 -b 16 "$work/s$i.wav" synth 0.3 sine "$pitch-$((pitch * 4 / 5))" fade 0.04 0.3 0.1 vol 0.4
		fi
		sox -D -q -n -r 22050 -c 1 -b 16 "$work/p$i.wav" trim 0 0.05
		parts+=("$work/s$i.wav" "$work/p$i.wav")
		i=$((i + 1))
	done
	sox -D -q "${parts[@]}" "$dir/$file"
}

line hero-hello.wav hero 220 247 196 220 262
line owl-who.wav owl 420 390 440 360
line hero-lost.wav hero 196 220 247 220 196 247 262
line hero-bye.wav hero 247 220 196 175
line owl-key.wav owl 400 440 380 420 360
line hero-thanks.wav hero 262 294 262 330
