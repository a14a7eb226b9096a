// Text drawing of the dialogue screen, shared by its files and its tests.
#ifndef QX_DIALOGUE_LOCAL_H
#define QX_DIALOGUE_LOCAL_H

#include "startup/intern.h"

enum {
	// A glyph is 16 font pixels high and every font pixel a 2 x 2 block.
	kDialogueTextLineHeight = 32,
	// Line breaks one choice text may have.
	kDialogueMaxTextBreaks = 8
};

// The index among the 256 palette entries (blue, green, red, reserved) closest
// to color (0x00BBGGRR) in squared distance; the lowest index wins a tie.
uint8 findBestMatchingColor(const uint8 *palette, uint32 color);

// Draws glyph c at double size with its top-left corner at (x, y) of a
// w x h picture stored bottom row first; pixels outside it are left out.
void drawChar(uint8 *picture, int w, int h, int x, int y, uint8 c, uint8 color);

// Where choice text breaks when lines may be `limit` font pixels wide: the
// indexes of the blanks that are not drawn and start a new line, in order.
// Returns their count. Only breaks the drawing reaches are kept; more than
// kDialogueMaxTextBreaks of them is a failed check.
int layoutDialogueText(const uint8 *text, int limit, int *breaks);

#endif // QX_DIALOGUE_LOCAL_H
