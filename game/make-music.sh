#!/usr/bin/env bash
# Writes the sample game's music into DIR: track03.ogg, the track the scene's
# MIDI name selects. Without sox and oggenc the directory stays empty and the
# game plays silently.
set -euo pipefail
dir="$1"
mkdir -p "$dir"
if ! command -v sox >/dev/null || ! command -v oggenc >/dev/null; then
	exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
notes=(C4 E4 G4 E4 F4 A4 C5 A4 G4 E4 D4 G3)
parts=()
for i in "${!notes[@]}"; do
	sox -q -n -r 22050 -c 2 -b 16 "$work/n$i.wav" synth 0.35 pluck "${notes[$i]}" fade 0 0.35 0.1 vol 0.5
	parts+=("$work/n$i.wav")
done
sox -q "${parts[@]}" "$work/track.wav"
oggenc -Q -q 2 -o "$dir/track03.ogg" "$work/track.wav"
