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

# -D: no dither, so that silence stays silence; -R: the noises from a fixed
# seed. The files are then the same on every build.
# The key goes into the bag: two high chimes, G6 then C7, 22050 Hz 16-bit
# mono; each is made by a sox of its own, which the outer one joins.
sox -R -D -q "|sox -R -D -n -r 22050 -c 1 -p synth 0.1 sine 1568 fade 0.005 0.1 0.06 vol 0.4" \
	"|sox -R -D -n -r 22050 -c 1 -p synth 0.25 sine 2093 fade 0.005 0.25 0.2 vol 0.4" -b 16 "$dir/pickup.wav"
# The chest's lid creaks: a slow sawtooth falling in pitch, shaken by a fast
# tremolo, 11025 Hz 8-bit mono.
sox -R -D -q -n -r 11025 -c 1 -b 8 -e unsigned-integer "$dir/creak.wav" \
	synth 0.6 sawtooth 240-150 tremolo 28 80 fade 0.05 0.6 0.15 vol 0.35
# The front door swings open: a low sweep, a little higher on the right,
# 22050 Hz 16-bit stereo.
sox -R -D -q -n -r 22050 -c 2 -b 16 "$dir/door.wav" \
	synth 0.4 sine 330-110 sine 350-120 fade 0.01 0.4 0.25 vol 0.4

# The wasps sting: a sharp high zap falling, then an angry buzz, loud
# enough to be heard over the orchard's tune (brought to -7 dB of full
# scale, below half); 22050 Hz 16-bit mono.
sox -R -D -q "|sox -R -D -n -r 22050 -c 1 -p synth 0.15 square 1800-700 fade 0 0.15 0.02" \
	"|sox -R -D -n -r 22050 -c 1 -p synth 0.35 sawtooth 520-380 tremolo 40 90 fade 0.01 0.35 0.12" \
	-b 16 "$dir/sting.wav" norm -7
# A stone leaves the stone-bow: a short whoosh of falling noise, brought to
# -7 dB as the sting is, since the filtered noise alone is faint; 11025 Hz
# 8-bit.
sox -R -D -q -n -r 11025 -c 1 -b 8 -e unsigned-integer "$dir/throw.wav" \
	synth 0.25 brownnoise highpass 800 fade 0.02 0.25 0.15 norm -7
# The nest hits the ground: a low thump, 22050 Hz 16-bit mono.
sox -R -D -q -n -r 22050 -c 1 -b 16 "$dir/thud.wav" \
	synth 0.3 sine 90-40 fade 0 0.3 0.25 vol 0.45
# The hero bites the apple: two short crunches of noise, 22050 Hz 16-bit.
sox -R -D -q "|sox -R -D -n -r 22050 -c 1 -p synth 0.08 whitenoise lowpass 3000 fade 0 0.08 0.05 vol 0.3" \
	"|sox -R -D -n -r 22050 -c 1 -p synth 0.12 whitenoise lowpass 2500 fade 0 0.12 0.08 vol 0.3" -b 16 "$dir/crunch.wav"

# The engine reads the format at offset 20 and the data at offset 44 and
# refuses anything else: check that sox wrote exactly that layout.
for wav in "$dir"/{pickup,creak,door,sting,throw,thud,crunch}.wav; do
	if [ "$(head -c 4 "$wav")" != "RIFF" ] || [ "$(dd if="$wav" bs=1 skip=8 count=8 status=none)" != "WAVEfmt " ] \
		|| [ "$(dd if="$wav" bs=1 skip=36 count=4 status=none)" != "data" ]; then
		echo "make-sounds: $wav does not have the plain 44-byte WAV header" >&2
		exit 1
	fi
done
