// The device's 16-bit screen behind the video-mode wrapper, for film frames
// drawn straight into it rather than into the handed-out 32-bit surface. The
// wrapper fills g_filmScreen when it sets a video mode; without the wrapper
// (or before it) both members are null and films go through the overlay.
#ifndef QX_FILM_SCREEN_H
#define QX_FILM_SCREEN_H

#include <SDL.h>
#include "platform/systemstub.h"

struct FilmScreen {
	// Locks the w x h area whose top-left pixel is (x, y) of the handed-out
	// surface s, where the screen shows that surface, and fills *out; false
	// when the area does not lie wholly on a 16-bit screen. The screen then
	// no longer shows what s holds there. With a null out it only says
	// whether it could, and locks nothing.
	bool (*lock)(SDL_Surface *s, int x, int y, int w, int h, FilmPixels *out);
	// Unlocks the area. The next SDL_Flip of s shows the frame, repeating
	// rows y1..y2 - 1 of it where the real screen is scaled (none when
	// y1 >= y2), and copies nothing of s: every shown frame, a film's too,
	// is one flip.
	void (*show)(int y1, int y2);
};

extern FilmScreen g_filmScreen;

#endif // QX_FILM_SCREEN_H
