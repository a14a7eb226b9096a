#!/usr/bin/env bash
# make-sounds.sh DATADIR MUSICDIR (run by "qxkit build"): writes the sample
# game's sound effects into DATADIR/wav, where the animations
# name them ("..\wav\pickup.wav"): plain PCM WAV files in the formats the
# engine plays, each with the 44-byte header it reads. Without sox nothing is
# written and the game warns, once a sound is due, that the file is missing.
#
# Each effect peaks below half of full scale, so that on top of the music
# (itself below half, played at three quarters) nothing clips.
set -euo pipefail
dir="$1/wav"
mkdir -p "$dir"
command -v sox >/dev/null || exit 0

# -D: no dither, so that silence stays silence and the files are the same
# on every build.
# The key goes into the bag: two high chimes, G6 then C7, 22050 Hz 16-bit
# mono; each is made by a sox of its own, which the outer one joins.
sox -D -q "|sox -D -n -r 22050 -c 1 -p synth 0.1 sine 1568 fade 0.005 0.1 0.06 vol 0.4" \
	"|sox -D -n -r 22050 -c 1 -p synth 0.25 sine 2093 fade 0.005 0.25 0.2 vol 0.4" -b 16 "$dir/pickup.wav"
# The chest's lid creaks: a slow sawtooth falling in pitch, shaken by a fast
# tremolo, 11025 Hz 8-bit mono.
sox -D -q -n -r 11025 -c 1 -b 8 -e unsigned-integer "$dir/creak.wav" \
	synth 0.6 sawtooth 240-150 tremolo 28 80 fade 0.05 0.6 0.15 vol 0.35
# The front door swings open: a low sweep, a little higher on the right,
# 22050 Hz 16-bit stereo.
sox -D -q -n -r 22050 -c 2 -b 16 "$dir/door.wav" \
	synth 0.4 sine 330-110 sine 350-120 fade 0.01 0.4 0.25 vol 0.4

# The engine reads the format at offset 20 and the data at offset 44 and
# refuses anything else: check that sox wrote exactly that layout.
for wav in "$dir/pickup.wav" "$dir/creak.wav" "$dir/door.wav"; do
	if [ "$(head -c 4 "$wav")" != "RIFF" ] || [ "$(dd if="$wav" bs=1 skip=8 count=8 status=none)" != "WAVEfmt " ] \
		|| [ "$(dd if="$wav" bs=1 skip=36 count=4 status=none)" != "data" ]; then
		echo "make-sounds: $wav does not have the plain 44-byte WAV header" >&2
		exit 1
	fi
done
