/*
 * Decodes the built-in XPM picture into RGB values: decodeGameIcon checks the header, reads the
 * colour lines into a table, then looks up each pixel's character there. Any mismatch ends the
 * decoding with false.
 */
#include <cstdio>
#include <cstring>
#include "platform/game_icon.h"
#include "platform/game_icon.xpm"

namespace {

enum {
	kMaxIconColours = 64
};

struct IconColour {
	char key;
	uint32 rgb;
};

bool readColour(const char *line, IconColour *colour) {
	unsigned rgb = 0;
	// Stays unread in a valid line: a character after the digits makes sscanf return 2. The
	// length, 1 + 4 + 6 = 11, rules out shorter colours, which %6x would accept.
	char end = 0;
	// One key character, then " c #RRGGBB" and nothing else.
	if (!line[0] || sscanf(line + 1, " c #%6x%c", &rgb, &end) != 1 || strlen(line) != 11) {
		return false;
	}
	colour->key = line[0];
	colour->rgb = rgb;
	return true;
}

} // namespace

bool decodeGameIcon(uint32 *pixels) {
	const int lines = (int)ARRAYSIZE(game_icon_xpm);
	int w = 0, h = 0, count = 0, charsPerPixel = 0;
	if (sscanf(game_icon_xpm[0], "%d %d %d %d", &w, &h, &count, &charsPerPixel) != 4 || w != kGameIconSize ||
		h != kGameIconSize || charsPerPixel != 1 || count < 1 || count > kMaxIconColours || lines != 1 + count + h) {
		return false;
	}
	IconColour colours[kMaxIconColours];
	for (int i = 0; i < count; ++i) {
		if (!readColour(game_icon_xpm[1 + i], &colours[i])) {
			return false;
		}
	}
	for (int y = 0; y < h; ++y) {
		const char *row = game_icon_xpm[1 + count + y];
		// Checked before the row is indexed up to w.
		if ((int)strlen(row) != w) {
			return false;
		}
		for (int x = 0; x < w; ++x) {
			int i = 0;
			while (i < count && colours[i].key != row[x]) {
				++i;
			}
			if (i == count) {
				return false;
			}
			pixels[y * w + x] = colours[i].rgb;
		}
	}
	return true;
}
