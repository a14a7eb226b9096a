// Text drawing of the dialogue screen, shared by its files and its tests.
#ifndef QX_DIALOGUE_LOCAL_H
#define QX_DIALOGUE_LOCAL_H

#include <cstddef>
#include "startup/intern.h"

struct Game;

enum {
	// A glyph is 16 font pixels high and every font pixel a 2 x 2 block.
	kDialogueTextLineHeight = 32,
	// Line breaks one choice text may have.
	kDialogueMaxTextBreaks = 8
};

// Text colours, packed 0x00BBGGRR: the chosen line is pale, the others orange.
static const uint32 _selectedDialogueChoiceColor = 13301503;
static const uint32 _unselectedDialogueChoiceColor = 7194362;

// Expands one image stream into dst; false unless the whole stream lies in
// its size bytes, expands within capacity and holds every pixel its image
// header announces.
bool expandDialogueImage(const uint8 *stream, uint32 size, uint8 *dst, uint32 capacity);

// Words for the report of a missing file the current dialogue request names:
// "the dialogue 'jhi' that a script of '..\\mov\\hero.mov' starts names it as
// WHAT", the animation being the one whose script block holds the request.
void describeDialogueAsker(const Game &g, const char *what, char *buf, size_t size);

// The width in picture pixels of a text drawn with drawChar, and the text
// drawn from (x, y) on; glyphs outside the picture are left out.
int dialogueTextWidth(const char *text);
void drawDialogueText(uint8 *picture, int w, int h, int x, int y, const char *text, uint8 color);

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
