// The web back end, a sibling of the SDL one on emscripten's SDL 1.2: a
// JavaScript library whose keys have numbers of their own and which has no
// video overlay, in a page whose canvas is the 320x240 screen (the page
// scales it; there is no device mode to wrap). Only the web build has it.
#ifndef QX_SYSTEMSTUB_WEB_H
#define QX_SYSTEMSTUB_WEB_H

#include <SDL.h>
#include "platform/offscreen.h"
#include "platform/systemstub.h"

struct SystemStub_Web : SystemStub {
	enum {
		kSoundSampleRate = 22050,
		// 4096 frames, as on the device, queue almost a second of sound ahead
		// in a browser; 1024 keep it under 0.3 s.
		kSoundSampleSize = 1024,
		// At most this many bands of rows are put on the canvas a frame; the
		// changes beyond them join the last band.
		kMaxScreenBands = 8,
		// Rows between two changed ones that a band takes in rather than
		// putting a band of its own.
		kBandGap = 8
	};

	// A band of changed rows, x, y, w and h in screen pixels, as the page
	// puts it on the canvas.
	struct ScreenBand {
		int32 x, y, w, h;
	};

	OffscreenPicture _picture;
	// SDL's canvas mode, kept for its events and pointer positions; nothing
	// is drawn through it.
	SDL_Surface *_screen;
	int _screenW, _screenH;
	// The half-size picture as the picture presents it (_presented), and
	// the pixels the canvas shows, opaque RGBA, which the page's ImageData
	// views in place: presenting copies only what changed into _shown and
	// puts only the bands of rows that changed.
	uint32 *_presented;
	uint32 *_shown;
	ScreenBand _bands[kMaxScreenBands];
	int _soundSampleRate;
	// The audio output: the callback and, once the page asks for a buffer,
	// what it mixed (interleaved) and the same as planar floats, left then
	// right, which the page copies into Web Audio in two calls.
	AudioCallback _audioCallback;
	void *_audioParam;
	int16 _mixed[kSoundSampleSize * 2];
	float _planar[kSoundSampleSize * 2];

	// The film overlay, packed U, Y0, V, Y1 like SDL's UYVY overlay, which
	// unlockYUV converts onto the screen itself; _overlayW is 0 when none.
	uint8 *_overlay;
	int _overlayW, _overlayH;
	bool _overlayLocked;
	// Frames shown since init, the game's ticks and the film's frames alike,
	// as the headless runner numbers them.
	uint32 _framesShown;

	SystemStub_Web();
	~SystemStub_Web() override;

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

	// Never blocks: a hidden page has no focus to wait for, and the browser
	// already stops its timers.
	void processEvents() override;
	// Yields to the browser: the page runs while the engine waits.
	void sleep(int duration) override;
	uint32 getTimeStamp() override;
	// One yield for the whole wait, not one a step: each yield unwinds and
	// rewinds the engine's stack. The engine reads the input only after the
	// wait, so taking it once at its end loses nothing.
	void waitUntil(uint32 deadline) override;

	// The browser runs the callback between the engine's waits, never during
	// its work, so the lock has nothing to hold off.
	void lockAudio() override {}
	void unlockAudio() override {}
	void startAudio(AudioCallback callback, void *param) override;
	void stopAudio() override;
	int getOutputSampleRate() override { return _soundSampleRate; }

	// The SDL key symbol that emscripten's SDL number `code` stands for, or
	// `code` itself when it is not one of the handheld's keys.
	static int translateKey(int code);

	// One buffer of kSoundSampleSize frames from the callback, as planar
	// floats; silence when the output is closed.
	const float *mixAudio();

private:
	void frameShown();
	void handleWebEvent(const SDL_Event &ev);
	// Yields to the page for ms milliseconds (0: once, at once), topping up
	// the sound queued ahead first.
	void yieldToPage(int ms);
	// Copies the rows of _presented that differ from _shown into it and puts
	// the bands of those rows on the canvas.
	void showChanges();
};

SystemStub *SystemStub_Web_create();

#endif // QX_SYSTEMSTUB_WEB_H
