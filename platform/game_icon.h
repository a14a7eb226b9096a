// The game's icon: the window's on the desktop, and the handheld package's
// (tools/package writes it as a PNG file), from the one picture in
// platform/game_icon.xpm.
#ifndef QX_GAME_ICON_H
#define QX_GAME_ICON_H

#include "startup/intern.h"

enum {
	kGameIconSize = 32
};

// Fills `pixels` (kGameIconSize rows of kGameIconSize, top row first) with
// the icon as 0xRRGGBB values. False when the built-in picture is not a
// 32x32 image of one character a pixel with "#RRGGBB" colours; `pixels`
// is then undefined.
bool decodeGameIcon(uint32 *pixels);

#endif // QX_GAME_ICON_H
