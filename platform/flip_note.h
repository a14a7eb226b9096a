// What the display back end knows of the next flip of its screen surface:
// the pixels that changed since the surface was last flipped. The video-mode
// wrapper then converts only those onto the real screen, where otherwise it
// compares the whole surface with what the real screen shows.
#ifndef QX_FLIP_NOTE_H
#define QX_FLIP_NOTE_H

#include "platform/offscreen.h"

struct FlipNote {
	// The surface the note is about; null when there is none. The next flip
	// clears it, whichever surface it flips.
	const void *surface;
	// Outside the bands, the surface holds what it held at its last flip.
	ScreenChanges changes;
};

extern FlipNote g_flipNote;

#endif // QX_FLIP_NOTE_H
