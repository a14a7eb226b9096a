// The platform's null twin for tests: the same picture as the SDL back end,
// a virtual clock, scripted input, captured frames, audio pulled on demand
// and a video overlay in memory. Nothing here touches a device.
#ifndef QX_TEST_HEADLESS_STUB_H
#define QX_TEST_HEADLESS_STUB_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/offscreen.h"
#include "platform/systemstub.h"
#include "png_image.h"
#include "reference_picture.h"

class HeadlessStub : public SystemStub {
public:
	enum {
		kDefaultSampleRate = 22050
	};

	// Called after every updateScreen with the number of updates so far
	// (1 for the first), so a runner can take screenshots at chosen frames.
	typedef std::function<void(HeadlessStub &stub, int frame)> UpdateHook;

	HeadlessStub();
	~HeadlessStub() override;

	// Creates the picture (cleared to 0), zeroes _quit and _pi. The virtual
	// clock and scheduled input are kept. A picture larger than 640x480
	// pixels cannot exist: the stub then draws nothing, like the SDL back end.
	bool init(const char *title, int w, int h) override;
	// Frees the picture and closes audio; harmless twice.
	void destroy() override;

	// Drawing is the SDL back end's own core (OffscreenPicture), so clipping,
	// the 50-rectangle limit, darkening and palette entry 0 behave the same;
	// the two limit warnings name HeadlessStub instead of SystemStub_SDL.
	void setPalette(const uint8 *pal, int n) override;
	void fillRect(int x, int y, int w, int h, uint8 color) override;
	void copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent = false) override;
	void darkenRect(int x, int y, int w, int h) override;
	// Presents the changed rectangles onto the 320x240 device image, copies
	// the whole picture, counts the update and calls the update hook.
	void updateScreen() override;

	// A packed U, Y0, V, Y1 overlay of w x h pixels, pitch 2 * w.
	void setYUV(bool flag, int w, int h) override;
	uint8 *lockYUV(int *pitch) override;
	// Records a copy of the overlay and where the device would show it.
	void unlockYUV() override;

	// Applies, in schedule order, every scripted event whose time is not
	// after the virtual clock. Never blocks.
	void processEvents() override;
	// Advances the virtual clock; no wall time passes.
	void sleep(int duration) override;
	// The virtual clock in milliseconds, 0 at construction.
	uint32 getTimeStamp() override;

	// A real recursive lock, like SDL's audio lock.
	void lockAudio() override;
	void unlockAudio() override;
	// Records the callback; fails like a missing device (message and rate
	// kept) when setAudioDeviceAvailable(false) was called.
	void startAudio(AudioCallback callback, void *param) override;
	void stopAudio() override;
	// 0 before the first successful startAudio, then the configured rate.
	int getOutputSampleRate() override;

	// --- Virtual clock ---
	// Sets the clock, for a test that starts late or checks wrap-around.
	void setTimeStamp(uint32 ms) { _clock = ms; }

	// --- Scripted input, applied by processEvents once their time has come.
	// Events scheduled for the same time apply in the order scheduled. ---
	// A press or release of an SDL key symbol number (see platform/input_map.h).
	void scheduleKey(uint32 atMs, int sym, bool pressed);
	// A press at `atMs` and its release at `releaseMs`.
	void scheduleKeyTap(uint32 atMs, uint32 releaseMs, int sym);
	// The pointer in the 640x480 picture's coordinates (no screen lies between).
	void scheduleMouseMotion(uint32 atMs, int x, int y);
	void scheduleMouseButton(uint32 atMs, int button, bool pressed, int x, int y);
	// Raises _quit, like the window's close request.
	void scheduleQuit(uint32 atMs);
	// Scripted events not yet applied.
	int pendingEventCount() const { return (int)_events.size(); }
	// Forgets the scripted events not yet applied.
	void clearScheduledEvents() { _events.clear(); }

	// --- Captured frames ---
	// How many times updateScreen ran.
	int updateCount() const { return _updateCount; }
	void setUpdateHook(const UpdateHook &hook) { _updateHook = hook; }
	// The whole 640x480 picture as it was at the last updateScreen (black
	// before the first).
	RgbImage presentedPicture() const;
	// The 320x240 image the device shows after the last updateScreen: only
	// presented rectangles reach it, sampled at half size.
	RgbImage deviceImage() const;
	// The current picture, presented or not.
	RgbImage currentPicture() const;
	// The picture's raw display pixels (0x00RRGGBB), null before init.
	const uint32 *pixels() const {
		_picture.settle();
		return _picture._offscreen;
	}
	// The palette entry as a display pixel value (0x00RRGGBB).
	uint32 paletteEntry(int i) const { return _picture._pal[i & 255]; }
	// Rectangles recorded since the last updateScreen.
	int dirtyRectCount() const { return _picture._blitRectsCount; }

	// --- Checked drawing ---
	// From the next init on, every drawing operation is also carried out by
	// the straightforward reference, and every updateScreen compares both
	// pictures and both device images.
	void checkDrawingAgainstReference() { _checkDrawing = true; }
	// "" while every frame matched; otherwise where the first one did not.
	const std::string &drawingMismatch() const { return _drawingMismatch; }

	// --- Audio ---
	// The rate the next successful startAudio obtains (22050 by default).
	void setOutputSampleRate(int rate) { _configuredRate = rate; }
	// With false, startAudio fails as with no sound device.
	void setAudioDeviceAvailable(bool available) { _audioAvailable = available; }
	// True between a successful startAudio and stopAudio.
	bool isAudioRunning() const { return _audioCallback != 0; }
	// Runs the callback under the audio lock for `frames` stereo frames and
	// returns the interleaved samples; silence while no output is open.
	std::vector<int16> pullAudio(int frames);

	// --- Video overlay ---
	// True between setYUV(true, ...) and setYUV(false, ...).
	bool hasOverlay() const { return _yuvExists; }
	// How many times unlockYUV showed the overlay.
	int overlayDisplayCount() const { return _overlayDisplayCount; }
	// The overlay bytes as last shown, with their size and the rectangle of
	// device screen (half the picture's size) they were shown in.
	const std::vector<uint8> &displayedOverlay() const { return _displayedOverlay; }
	int displayedOverlayWidth() const { return _displayedW; }
	int displayedOverlayHeight() const { return _displayedH; }
	void displayedOverlayRect(int *x, int *y, int *w, int *h) const;

private:
	enum EventKind {
		kEventKey,
		kEventMotion,
		kEventButton,
		kEventQuit
	};

	struct ScriptedEvent {
		uint32 time;
		EventKind kind;
		int code;
		bool pressed;
		int x, y;
	};

	void schedule(const ScriptedEvent &ev);
	static RgbImage toRgb(const uint32 *pixels, int w, int h);

	void compareWithReference();

	// Settling changes no pixel the drawing gave, so the readers may do it.
	mutable OffscreenPicture _picture;
	bool _checkDrawing = false;
	std::unique_ptr<ReferencePicture> _reference;
	std::string _drawingMismatch;
	std::vector<uint32> _presented;
	std::vector<uint32> _device;
	int _updateCount;
	UpdateHook _updateHook;

	uint32 _clock;
	std::vector<ScriptedEvent> _events;

	std::recursive_mutex _audioMutex;
	AudioCallback _audioCallback;
	void *_audioParam;
	int _soundSampleRate;
	int _configuredRate;
	bool _audioAvailable;

	bool _yuvExists;
	bool _yuvLocked;
	int _yuvW, _yuvH;
	std::vector<uint8> _yuvPixels;
	std::vector<uint8> _displayedOverlay;
	int _displayedW, _displayedH;
	int _displayedRect[4];
	int _overlayDisplayCount;
};

#endif // QX_TEST_HEADLESS_STUB_H
