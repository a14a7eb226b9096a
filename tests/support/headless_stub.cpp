/*
 * Stands in for the platform with plain memory: each drawing call goes to the offscreen picture
 * and, when checking is on, is repeated on a reference picture. updateScreen is the meeting point,
 * where input is settled, the picture is presented at half size, both results are captured and
 * compared, and the hook runs. Time moves only when sleep or setTimeStamp is called, and scripted
 * events wait in a queue sorted by time until processEvents finds them due. The audio callback
 * runs only inside pullAudio, under the mutex that lockAudio takes. An init that succeeds must
 * come before any frame can be captured.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "headless_stub.h"
#include "platform/input_map.h"
#include "startup/util.h"

namespace {

// The display format of the device's 32-bit surface.
const uint32 kRedMask = 0xFF0000;
const uint32 kGreenMask = 0x00FF00;
const uint32 kBlueMask = 0x0000FF;

// Red 0x12, green 0x34 and blue 0x56 become 0x123456. The format pointer is ignored, which is why
// setPalette may pass 0 for it.
uint32 mapDeviceColour(const void *, uint8 r, uint8 g, uint8 b) {
	return (r << 16) | (g << 8) | b;
}

} // namespace

HeadlessStub::HeadlessStub()
	: _updateCount(0), _clock(0), _audioCallback(0), _audioParam(0), _soundSampleRate(0),
	_configuredRate(kDefaultSampleRate), _audioAvailable(true), _yuvExists(false), _yuvLocked(false),
	_yuvW(0), _yuvH(0), _displayedW(0), _displayedH(0), _overlayDisplayCount(0) {
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
	memset(_displayedRect, 0, sizeof(_displayedRect));
}

HeadlessStub::~HeadlessStub() {
	destroy();
}

bool HeadlessStub::init(const char *, int w, int h) {
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
	// Red and blue share one mask, 0xFF00FF, and green has its own. The reference gets the same
	// pair, or the two drawings could not be compared pixel by pixel.
	_picture.setPixelMasks(kRedMask | kBlueMask, kGreenMask);
	if (!_picture.create(w, h)) {
		error("HeadlessStub::init() Unable to allocate offscreen buffer");
		// Emptied so that presentedPicture and deviceImage return empty images instead of frames
		// left from an earlier init.
		_presented.clear();
		_device.clear();
		return false;
	}
	_presented.assign((size_t)w * h, 0);
	// The device image has half the width and height: 640x480 gives 320x240, or 76800 pixels. Odd
	// sizes round down.
	_device.assign((size_t)(w / 2) * (h / 2), 0);
	if (_checkDrawing) {
		_reference.reset(new ReferencePicture);
		_reference->create(w, h, kRedMask | kBlueMask, kGreenMask);
	}
	_soundSampleRate = 0;
	return true;
}

void HeadlessStub::destroy() {
	stopAudio();
	_picture.release();
}

void HeadlessStub::setPalette(const uint8 *pal, int n) {
	_picture.setPalette(pal, n, mapDeviceColour, 0);
	if (_reference) {
		_reference->setPalette(pal, n, mapDeviceColour, 0);
	}
}

void HeadlessStub::fillRect(int x, int y, int w, int h, uint8 color) {
	_picture.fillRect(x, y, w, h, color);
	if (_reference) {
		_reference->fillRect(x, y, w, h, color);
	}
}

void HeadlessStub::copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) {
	// A false result only leads to a warning. The reference receives the call regardless, so both
	// pictures see the same sequence of operations.
	if (!_picture.copyRect(x, y, w, h, buf, pitch, transparent)) {
		warning("HeadlessStub::copyRect() Too many blit rects, you may experience graphical glitches");
	}
	if (_reference) {
		_reference->copyRect(x, y, w, h, buf, pitch, transparent);
	}
}

void HeadlessStub::darkenRect(int x, int y, int w, int h) {
	if (!_picture.darkenRect(x, y, w, h)) {
		warning("HeadlessStub::darkenRect() Too many blit rects, you may experience graphical glitches");
	}
	if (_reference) {
		_reference->darkenRect(x, y, w, h);
	}
}

void HeadlessStub::updateScreen() {
	settleInput(&_pi, &_quit);
	if (_picture.isReady()) {
		// The pitch is in bytes: 320 device pixels of 4 bytes make 1280.
		_picture.present((uint8 *)_device.data(), (_picture._screenW / 2) * 4);
		// Read without settling, so that the drawing goes on exactly as on a device.
		_picture.readPicture(_presented.data());
	}
	// Counted before the comparison and the hook, so a mismatch report and the hook give the same
	// number for the same frame.
	++_updateCount;
	if (_reference && _picture.isReady()) {
		_reference->present();
		compareWithReference();
	}
	// Runs last, when the captures, the count and any mismatch of this frame are already in place.
	if (_updateHook) {
		_updateHook(*this, _updateCount);
	}
}

// Keeps the first difference and then stops comparing, because later frames would mostly repeat
// it. The picture is checked before the device screen, so a fault in both is reported for the
// picture.
void HeadlessStub::compareWithReference() {
	if (!_drawingMismatch.empty()) {
		return;
	}
	const int w = _picture._screenW;
	const struct {
		const char *what;
		const uint32 *ours;
		const std::vector<uint32> &reference;
		int w;
	} views[] = {
		{ "picture", _presented.data(), _reference->picture(), w },
		{ "device screen", _device.data(), _reference->screen(), w / 2 },
	};
	for (const auto &v : views) {
		for (size_t i = 0; i < v.reference.size(); ++i) {
			if (v.ours[i] != v.reference[i]) {
				char text[160];
				// The index is turned back into a position by the view's width: in a picture 640
				// wide, index 1285 is (5, 2).
				snprintf(text, sizeof(text), "frame %d: the %s differs from the reference drawing at (%d, %d): %06X, not %06X",
					_updateCount, v.what, (int)(i % v.w), (int)(i / v.w), v.ours[i], v.reference[i]);
				_drawingMismatch = text;
				return;
			}
		}
	}
}

RgbImage HeadlessStub::toRgb(const uint32 *pixels, int w, int h) {
	RgbImage image(w, h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// The mask drops the top byte, leaving the 0xRRGGBB value setPixel takes.
			image.setPixel(x, y, pixels[y * w + x] & 0xFFFFFF);
		}
	}
	return image;
}

RgbImage HeadlessStub::presentedPicture() const {
	if (_presented.empty()) {
		return RgbImage();
	}
	return toRgb(_presented.data(), _picture._screenW, _picture._screenH);
}

RgbImage HeadlessStub::deviceImage() const {
	if (_device.empty()) {
		return RgbImage();
	}
	return toRgb(_device.data(), _picture._screenW / 2, _picture._screenH / 2);
}

RgbImage HeadlessStub::currentPicture() const {
	if (!_picture.isReady()) {
		return RgbImage();
	}
	// Read into a buffer of its own, so the frame held for presentedPicture stays as it was.
	std::vector<uint32> pixels((size_t)_picture._screenW * _picture._screenH);
	_picture.readPicture(pixels.data());
	return toRgb(pixels.data(), _picture._screenW, _picture._screenH);
}

void HeadlessStub::setYUV(bool flag, int w, int h) {
	// While an overlay exists, a second request to open one is ignored, even with another size; it
	// has to be closed first. Two bytes a pixel make 320x200 take 128000 bytes.
	if (flag && !_yuvExists && w > 0 && h > 0) {
		_yuvExists = true;
		_yuvW = w;
		_yuvH = h;
		_yuvPixels.assign((size_t)w * h * 2, 0);
	} else if (!flag && _yuvExists) {
		_yuvExists = false;
		_yuvW = _yuvH = 0;
		_yuvPixels.clear();
	}
	// Every call drops a lock still held, so an unlockYUV that follows shows nothing.
	_yuvLocked = false;
}

uint8 *HeadlessStub::lockYUV(int *pitch) {
	// Null means there is no overlay or it is already locked; *pitch is then left untouched.
	if (!_yuvExists || _yuvLocked) {
		return 0;
	}
	_yuvLocked = true;
	if (pitch) {
		*pitch = _yuvW * 2;
	}
	return _yuvPixels.data();
}

void HeadlessStub::unlockYUV() {
	if (!_yuvExists || !_yuvLocked) {
		return;
	}
	settleInput(&_pi, &_quit);
	_yuvLocked = false;
	// A copy, so writes under the next lock do not alter what the test sees as shown.
	_displayedOverlay = _yuvPixels;
	_displayedW = _yuvW;
	_displayedH = _yuvH;
	OffscreenPicture::overlayDisplayRect(_picture._screenW / 2, _picture._screenH / 2, _yuvW, _yuvH,
		&_displayedRect[0], &_displayedRect[1], &_displayedRect[2], &_displayedRect[3]);
	++_overlayDisplayCount;
}

void HeadlessStub::displayedOverlayRect(int *x, int *y, int *w, int *h) const {
	*x = _displayedRect[0];
	*y = _displayedRect[1];
	*w = _displayedRect[2];
	*h = _displayedRect[3];
}

void HeadlessStub::schedule(const ScriptedEvent &ev) {
	// After every event of the same time, so equal times keep their order.
	std::vector<ScriptedEvent>::iterator it = std::upper_bound(_events.begin(), _events.end(), ev,
		[](const ScriptedEvent &a, const ScriptedEvent &b) { return a.time < b.time; });
	_events.insert(it, ev);
}

void HeadlessStub::scheduleKey(uint32 atMs, int sym, bool pressed) {
	schedule(ScriptedEvent{ atMs, kEventKey, sym, pressed, 0, 0 });
}

void HeadlessStub::scheduleKeyTap(uint32 atMs, uint32 releaseMs, int sym) {
	// Press and release are queued separately, each by its own time, so a release time earlier
	// than the press is applied first.
	scheduleKey(atMs, sym, true);
	scheduleKey(releaseMs, sym, false);
}

void HeadlessStub::scheduleMouseMotion(uint32 atMs, int x, int y) {
	schedule(ScriptedEvent{ atMs, kEventMotion, 0, false, x, y });
}

void HeadlessStub::scheduleMouseButton(uint32 atMs, int button, bool pressed, int x, int y) {
	schedule(ScriptedEvent{ atMs, kEventButton, button, pressed, x, y });
}

void HeadlessStub::scheduleQuit(uint32 atMs) {
	schedule(ScriptedEvent{ atMs, kEventQuit, 0, false, 0, 0 });
}

void HeadlessStub::processEvents() {
	size_t applied = 0;
	// The queue is sorted, so the first event still in the future ends the loop. With the clock at
	// 100 and events at 50, 100 and 101, two are applied and the last stays.
	while (applied < _events.size() && _events[applied].time <= _clock) {
		const ScriptedEvent &ev = _events[applied];
		switch (ev.kind) {
		case kEventKey:
			applyKeyEvent(&_pi, &_quit, ev.code, ev.pressed);
			break;
		case kEventMotion:
			applyPictureMotion(&_pi, ev.x, ev.y);
			break;
		case kEventButton:
			applyPictureButton(&_pi, ev.code, ev.pressed, ev.x, ev.y);
			break;
		case kEventQuit:
			_quit = true;
			break;
		}
		++applied;
	}
	// Erased together after the loop, since erasing inside it would shift the events being
	// indexed.
	_events.erase(_events.begin(), _events.begin() + applied);
}

void HeadlessStub::sleep(int duration) {
	if (duration > 0) {
		_clock += (uint32)duration;
	}
}

uint32 HeadlessStub::getTimeStamp() {
	return _clock;
}

void HeadlessStub::lockAudio() {
	_audioMutex.lock();
}

void HeadlessStub::unlockAudio() {
	_audioMutex.unlock();
}

void HeadlessStub::startAudio(AudioCallback callback, void *param) {
	if (!_audioAvailable) {
		error("HeadlessStub::startAudio() Unable to open sound device");
		return;
	}
	std::lock_guard<std::recursive_mutex> lock(_audioMutex);
	_audioCallback = callback;
	_audioParam = param;
	// Taken at the start of output, so a later setOutputSampleRate has no effect until audio is
	// started again.
	_soundSampleRate = _configuredRate;
}

void HeadlessStub::stopAudio() {
	// Waits for a callback running on another thread to return before its pointers are cleared.
	// The rate is left as it was.
	std::lock_guard<std::recursive_mutex> lock(_audioMutex);
	_audioCallback = 0;
	_audioParam = 0;
}

int HeadlessStub::getOutputSampleRate() {
	return _soundSampleRate;
}

std::vector<int16> HeadlessStub::pullAudio(int frames) {
	// Two channels of two bytes each: 3 frames are 6 samples and 12 bytes. A negative count gives
	// an empty result.
	std::vector<int16> samples((size_t)MAX(frames, 0) * 2, 0);
	std::vector<uint8> buf(samples.size() * 2, 0);
	{
		std::lock_guard<std::recursive_mutex> lock(_audioMutex);
		if (_audioCallback && !buf.empty()) {
			_audioCallback(_audioParam, buf.data(), (int)buf.size());
		}
	}
	for (size_t i = 0; i < samples.size(); ++i) {
		// The callback's bytes are read as little-endian whatever the host's order: 0x34, 0x12
		// gives 0x1234.
		samples[i] = (int16)READ_LE_UINT16(&buf[i * 2]);
	}
	return samples;
}
