// The engine's only view of the machine: a 640x480 palette picture, a video
// overlay, polled input, a millisecond clock and one audio output.
#ifndef QX_SYSTEMSTUB_H
#define QX_SYSTEMSTUB_H

#include "startup/intern.h"

struct PlayerInput {
	enum {
		DIR_UP = 1 << 0,
		DIR_DOWN = 1 << 1,
		DIR_LEFT = 1 << 2,
		DIR_RIGHT = 1 << 3
	};

	// The back end raises a flag on a press and, for held keys, lowers it on
	// the release; a consumer clears the flag it acted on, so one press fires once.
	uint8 dirMask;
	bool enter;
	bool space;
	bool shift;
	bool ctrl;
	bool tab;
	bool escape;
	bool leftMouseButton;
	bool rightMouseButton;
	// In the 640x480 picture's coordinates, whatever the screen: left of the
	// picture x is negative, right of it 640 or more.
	int mouseX;
	int mouseY;
	bool save;
	bool load;
	int stateSlot;
	bool fastMode;
	// Opens the pause panel, and quits while the panel is open; during a
	// film it quits at once. The consumer clears it.
	bool pause;
	// A press and its release can both arrive before any frame is shown: the
	// release then waits for the next shown frame (settleInput), so the
	// press is held for one tick instead of never. One bit per input target
	// of platform/input_map.cpp; only the input map reads or writes them.
	uint32 unseenPresses;
	uint32 deferredReleases;
};

// A 16-bit screen pixel format: the colour (r, g, b) is the pixel
// ((r >> rLoss) << rShift) | ((g >> gLoss) << gShift) | ((b >> bLoss) << bShift) | alpha.
struct ScreenPixelFormat16 {
	uint8 rLoss, rShift;
	uint8 gLoss, gShift;
	uint8 bLoss, bShift;
	uint16 alpha;
};

// Where a film frame is drawn straight into the screen: its top-left pixel,
// rows `pitch` bytes apart, 2 bytes a pixel in native byte order.
struct FilmPixels {
	uint8 *pixels;
	int pitch;
	ScreenPixelFormat16 format;
};

// Cinepak's own colour conversion, in which the films are encoded: each
// channel is a pixel's luminance plus a term of its pair's chroma (centred on
// 0, the stream's signed bytes), cut to 0..255. The terms lie in -256..254.
inline void cinepakChromaTerms(int cu, int cv, int *r, int *g, int *b) {
	*r = 2 * cv;
	*g = -(cu / 2) - cv;
	*b = 2 * cu;
}

inline uint8 cinepakChannel(int sum) {
	return (uint8)(sum < 0 ? 0 : sum > 255 ? 255 : sum);
}

inline void cinepakRgb(int luma, int cu, int cv, uint8 *rgb) {
	int r, g, b;
	cinepakChromaTerms(cu, cv, &r, &g, &b);
	rgb[0] = cinepakChannel(luma + r);
	rgb[1] = cinepakChannel(luma + g);
	rgb[2] = cinepakChannel(luma + b);
}

struct SystemStub {
	typedef void (*AudioCallback)(void *param, uint8 *buf, int len);

	enum {
		kWaitStep = 10
	};

	bool _quit;
	PlayerInput _pi;

	virtual ~SystemStub() {}

	// False, reported, when nothing can be shown: the back end then stays
	// inert (drawing and presenting do nothing) and the game cannot be played.
	virtual bool init(const char *title, int w, int h) = 0;
	// Safe to call twice: the main loop and the exit hook both call it.
	virtual void destroy() = 0;

	// Palette entries are blue, green, red, reserved; entry 0 is always black.
	// Pixels already drawn keep their colours.
	virtual void setPalette(const uint8 *pal, int n) = 0;
	virtual void fillRect(int x, int y, int w, int h, uint8 color) = 0;
	// buf is stored bottom-up: its first row lands on the destination's last row.
	virtual void copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent = false) = 0;
	virtual void darkenRect(int x, int y, int w, int h) = 0;
	virtual void updateScreen() = 0;

	virtual void setYUV(bool flag, int w, int h) = 0;
	// Null when there is no overlay, it is already locked, or the lock fails.
	virtual uint8 *lockYUV(int *pitch) = 0;
	virtual void unlockYUV() = 0;

	// A back end may let a film draw its frames straight into the screen's
	// 16-bit pixels, where and as large as the overlay would show them, in
	// Cinepak's own colours: between setYUV(true, w, h) and setYUV(false, ...),
	// true with *out filled gives write access to the w x h frame. A back end
	// that does not offer it (false) shows films through the overlay alone.
	virtual bool lockFilmPixels(FilmPixels *) { return false; }
	// Ends the write access and shows rows y1..y2 - 1 of the frame at once;
	// no row when y1 >= y2, the rest of the screen as it was.
	virtual void unlockFilmPixels(int, int) {}

	// May block while the input focus is lost.
	virtual void processEvents() = 0;
	virtual void sleep(int duration) = 0;
	virtual uint32 getTimeStamp() = 0;
	// Sleeps at least once, however late, and until getTimeStamp() is no
	// longer below deadline, taking the input that arrived by then; stops
	// early once the input's fastMode is set. This one sleeps in steps of
	// kWaitStep ms and takes the input after each step, so the wait ends on
	// the first step at or past the deadline; a back end for which every
	// sleep is costly may wait in one go, since the engine reads the input
	// only after the wait.
	virtual void waitUntil(uint32 deadline);

	// The callback runs only while this lock is free.
	virtual void lockAudio() = 0;
	virtual void unlockAudio() = 0;
	// The callback fills all of buf with interleaved signed 16-bit stereo.
	virtual void startAudio(AudioCallback callback, void *param) = 0;
	virtual void stopAudio() = 0;
	// The rate obtained by the last successful startAudio, 0 before it.
	virtual int getOutputSampleRate() = 0;
};

// scale: the desktop window shows the 400x240 screen at 1 to 4 times its
// size; fullscreen: as large as the desktop allows, in whole pixels.
SystemStub *SystemStub_SDL_create(int scale = 1, bool fullscreen = false);

#endif // QX_SYSTEMSTUB_H
