#!/usr/bin/env bash
# Draws the author's guide's pictures (tools/kit/AUTHORING.md) into this
# folder with ImageMagick: where a frame's anchor lies, the bag panel's
# areas, and the dialogue screen's portrait frame and text area. The
# numbers are the engine's own (screens/bag.cpp, screens/dialogue.cpp,
# engine/game_motion.cpp); run it again when one of them changes.
#   bash tools/kit/pictures/make-pictures.sh
set -euo pipefail
cd "$(dirname "$0")"
# Debian's convert: /usr/local/bin may hold something else of that name.
IM=${IM:-/usr/bin/convert}
FONT=DejaVu-Sans
common=(-font "$FONT" -pointsize 11 +antialias)

# A frame's anchor: the object's position is the top-left of the frame it
# shows; when the next frame comes, the point (x - XPOS, y - YPOS) stays.
"$IM" -size 400x230 xc:white "${common[@]}" \
	-fill none -stroke '#9090ff' -draw "line 100,170 100,40" -draw "line 60,150 320,150" \
	-stroke black -fill '#ffd0d0' -draw "rectangle 70,60 101,139" \
	-fill '#d0ffd0' -draw "rectangle 240,70 279,141" \
	-stroke none -fill red -draw "circle 70,60 73,60" -draw "circle 240,70 243,70" \
	-fill blue -draw "circle 100,150 103,150" -draw "circle 270,150 273,150" \
	-fill black \
	-draw "text 10,20 'frame 1: XPOS -30 YPOS -90'" \
	-draw "text 190,20 'frame 2: XPOS -30 YPOS -80'" \
	-draw "text 10,56 'x, y'" \
	-draw "text 180,66 'x, y'" \
	-draw "text 110,166 'x - XPOS, y - YPOS'" \
	-draw "text 10,182 'frame 1 followed by frame 2: the object moves so that'" \
	-draw "text 10,196 'its blue point stays where it was'" \
	-fill red -draw "text 10,220 'red: the object position, which is the top-left of the frame'" \
	-fill blue -draw "text 10,106 'blue: kept'" \
	anchor.png

# The bag panel of the full version, on the bag picture's own pixels
# (400 x 68 in the sample game); the demo's elements stand 22 pixels
# further left or 2 higher.
rect() { printf '%s\n' -stroke "$1" -fill none -draw "rectangle $2"; }
label() { printf '%s\n' -stroke none -fill "$1" -draw "text $2 '$3'"; }
mapfile -t bag < <(
	rect yellow '128,25 169,64'; rect yellow '173,25 214,64'; rect yellow '218,25 259,64'
	for x in 271 303 335 367; do rect cyan "$x,14 $((x + 31)),53"; done
	rect orange '32,30 62,60'; rect orange '97,36 130,56'
	rect red '324,62 405,74'
	label yellow 10,94 'the three actions, clicked in x 118-159, 163-204, 208-249 and y 15-54'
	label cyan 10,108 'four object slots of 32x40 from x 261, y 4: each icon centred in its slot'
	label orange 10,122 'weapon 22,22, ammunition 33,32, sword 22,37; their areas 87,26 and 87,39'
	label red 10,136 'the life bar, 314,52'
	label white 10,150 'panel: (640 - width) / 2, (480 - height) / 4 on the screen; x,y from its top-left'
)
# The panel is drawn 10 pixels in from the picture's corner.
"$IM" -size 520x158 xc:'#404040' "${common[@]}" -fill '#707070' -stroke none -draw 'rectangle 10,10 409,77' "${bag[@]}" bag.png

# The dialogue screen at half size: the left speaker's portrait frame and
# the text area beside it, for a frame of 100 x 116 as in the sample game.
"$IM" -size 320x240 xc:'#202020' "${common[@]}" \
	-stroke '#c0a060' -fill '#604020' -draw "rectangle 6,91 56,148" \
	-stroke none -fill '#e0c090' -draw "rectangle 21,105 41,134" \
	-stroke '#60a0ff' -fill none -draw "rectangle 61,5 314,234" \
	-stroke none -fill white \
	-draw "text 66,20 'text area: x = frame width + 23, y 10'" \
	-draw "text 66,34 'width 617 - frame width, height 460'" \
	-draw "text 66,48 'the font drawn twice its size'" \
	-draw "text 4,84 'frame x 13'" \
	-draw "text 4,164 'y (480 - h) / 2'" \
	-draw "text 4,178 'portrait centred in it'" \
	-draw "text 66,200 'the right speaker: frame at 627 - width,'" \
	-draw "text 66,214 'text area from x 10'" \
	-draw "text 66,228 '(full-screen coordinates, shown at half size)'" \
	dialogue.png
