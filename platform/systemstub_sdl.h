// The SDL back end of the platform. Only platform/ and the platform's own
// tests include this header; the engine knows the back end through
// SystemStub_SDL_create alone.
#ifndef QX_SYSTEMSTUB_SDL_H
#define QX_SYSTEMSTUB_SDL_H

#include <SDL.h>
#include "platform/offscreen.h"
#include "platform/systemstub.h"

struct SystemStub_SDL : SystemStub {
	enum {
		kMaxBlitRects = OffscreenPicture::kMaxBlitRects,
		kSoundSampleRate = 22050,
		kSoundSampleSize = 4096,
		kVideoSurfaceDepth = 32
	};

#ifdef QX_HANDHELD
	// The handheld has buttons and no pointing device: a pointer would only
	// hide a piece of the picture.
	static const bool kShowsPointer = false;
#else
	static const bool kShowsPointer = true;
#endif

	// The palette picture in display pixels, its dirty rectangles and palette.
	OffscreenPicture _picture;
	// The 320x240 32-bit screen handed out by the video mode; not owned.
	SDL_Surface *_screen;
	SDL_PixelFormat *_fmt;
	int _soundSampleRate;
	// Made at the first lockYUV after setYUV(true, _yuvW, _yuvH): a film the
	// decoder draws straight into the screen needs none.
	SDL_Overlay *_yuv;
	bool _yuvLocked;
	int _yuvW, _yuvH;
	// Where the film of setYUV is shown on _screen, and whether the screen
	// behind it takes film frames straight into its pixels (see platform/film_screen.h).
	int _filmX, _filmY;
	bool _filmPixels;
	bool _filmPixelsLocked;

	SystemStub_SDL();
	~SystemStub_SDL() override {}

	// After either init error the picture and the screen are both absent and
	// every drawing, presenting and overlay call does nothing.
	bool init(const char *title, int w, int h) override;
	void destroy() override;

	void setPalette(const uint8 *pal, int n) override;
	void fillRect(int x, int y, int w, int h, uint8 color) override;
	void copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent = false) override;
	void darkenRect(int x, int y, int w, int h) override;
	void updateScreen() override;

	void setYUV(bool flag, int w, int h) override;
	uint8 *lockYUV(int *pitch) override;
	void unlockYUV() override;
	// Offered when the film is shown unscaled on a 16-bit screen behind the
	// video-mode wrapper.
	bool lockFilmPixels(FilmPixels *out) override;
	void unlockFilmPixels(int y1, int y2) override;

	void processEvents() override;
	// A duration of 0 or less returns at once.
	void sleep(int duration) override;
	uint32 getTimeStamp() override;

	void lockAudio() override;
	void unlockAudio() override;
	void startAudio(AudioCallback callback, void *param) override;
	void stopAudio() override;
	int getOutputSampleRate() override;

private:
	// Sets the video mode; leaves _screen null when it fails or the surface
	// cannot hold the half-size picture in 32-bit pixels.
	void setScreenDisplay();
	// The game's icon for the window; a window without one is no fault.
	void setWindowIcon();
	void handleEvent(const SDL_Event &ev, bool *paused);
};

#endif // QX_SYSTEMSTUB_SDL_H
