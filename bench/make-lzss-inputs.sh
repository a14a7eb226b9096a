#!/usr/bin/env bash
# The LZSS benchmark's pictures and sprite set that the sample game has none
# of: photograph-like and fractal pictures dithered to 256 colours, the
# kinds that pack worst. ImageMagick makes every source itself (its rose
# photograph and logo enlarged, seeded plasma, a gradient under noise), so
# the same files come out on every machine; qxkit turns them into the
# game's formats. Usage: make-lzss-inputs.sh QXKIT CONVERT OUTDIR
set -euo pipefail

qxkit="$(realpath "$1")"
convert="$2"
mkdir -p "$3"
cd "$3"

dither=(-dither FloydSteinberg -colors 256)
# name, then the ImageMagick arguments that make its 640x480 source
pictures=(
	"photo|rose: -resize 640x480! -seed 3 -attenuate 0.5 +noise Gaussian"
	"fractal|-seed 7 -size 640x480 plasma:fractal"
	"gradient|-size 640x480 gradient:navy-orange -seed 5 -attenuate 0.3 +noise Gaussian"
	"drawing|logo: -resize 640x480!"
)
for entry in "${pictures[@]}"; do
	name="${entry%%|*}"
	read -r -a source <<<"${entry#*|}"
	"$convert" "${source[@]}" "${dither[@]}" "PNG8:$name.png"
	# The warning that the engine shows index 0 black does not matter to a
	# picture that is only decoded.
	"$qxkit" wgp "$name.png" "$name.wgp" 2>&1 | { grep -v 'shows index 0 as black' >&2 || true; }
	test -s "$name.wgp"
done

# Eight 80x120 frames cut from a dithered photograph.
"$convert" rose: -resize 320x240! -seed 11 -attenuate 0.4 +noise Gaussian "${dither[@]}" PNG8:sheet.png
printf 'motion\nframes sheet.png 80 120 0 0\n' >dithered.spr.txt
"$qxkit" spr dithered.spr.txt dithered.spr
