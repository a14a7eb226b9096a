#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include "platform/input_map.h"
#include "platform/web/systemstub_web.h"
#include "startup/util.h"

namespace {

// emscripten's SDL numbers the keys without a character as a scan code with
// bit 10 set (the DOM key code 37, left arrow, arrives as 80 | 1024); the
// keys with a character (Backspace, Tab, Return, Escape, Space) keep their
// SDL 1.2 numbers. Either Control, Shift or Alt key arrives as the left one.
struct WebKey {
	int code;
	int sym;
};

const WebKey kWebKeys[] = {
	{ 80 | 1 << 10, kKeyLeft },
	{ 79 | 1 << 10, kKeyRight },
	{ 82 | 1 << 10, kKeyUp },
	{ 81 | 1 << 10, kKeyDown },
	{ 225 | 1 << 10, kKeyLShift },
	{ 224 | 1 << 10, kKeyLCtrl },
	{ 226 | 1 << 10, kKeyLAlt }
};

// The canvas is the 320x240 screen; the page scales it, and SDL gives the
// pointer in canvas pixels. The engine wants picture coordinates.
int toPicture(int canvasCoord) {
	return canvasCoord * 2;
}

// The canvas's pixels are bytes red, green, blue, alpha: as a little-endian
// word, red is the low byte. Darkening keeps only the colour channels, so
// the alpha is put back where the pixels are copied for the canvas.
const uint32 kOpaque = 0xFF000000;
const uint32 kRedBlueMask = 0x00FF00FF;
const uint32 kGreenMask = 0x0000FF00;

uint32 canvasPixel(uint8 r, uint8 g, uint8 b) {
	return kOpaque | (uint32)b << 16 | (uint32)g << 8 | r;
}

uint32 mapWebColour(const void *, uint8 r, uint8 g, uint8 b) {
	return canvasPixel(r, g, b);
}

// Rows are compared two pixels at a time, in one 64-bit word.
const uint64_t kOpaquePair = (uint64_t)kOpaque << 32 | kOpaque;

uint64_t pixelPair(const uint32 *p) {
	uint64_t v;
	memcpy(&v, p, sizeof(v));
	return v;
}

// The first column from x on where the presented pixel, made opaque,
// differs from the shown one; end when none does.
int firstChange(const uint32 *presented, const uint32 *shown, int x, int end) {
	while (x + 2 <= end && (pixelPair(presented + x) | kOpaquePair) == pixelPair(shown + x)) {
		x += 2;
	}
	while (x < end && (presented[x] | kOpaque) == shown[x]) {
		++x;
	}
	return x;
}

// One past the last column before end where they differ; 0 when none does.
int lastChangeEnd(const uint32 *presented, const uint32 *shown, int end) {
	while (end >= 2 && (pixelPair(presented + end - 2) | kOpaquePair) == pixelPair(shown + end - 2)) {
		end -= 2;
	}
	while (end > 0 && (presented[end - 1] | kOpaque) == shown[end - 1]) {
		--end;
	}
	return end;
}

// Puts the bands of `pixels` (w x h RGBA) on the page's canvas. The page
// keeps one ImageData viewing the pixels where they lie in the engine's
// memory, made again only when a grown memory has moved them.
EM_JS(void, qxWebPutBands, (const void *pixels, int w, int h, const void *bands, int count), {
	var s = Module.qxScreen;
	if (!s || s.pixels !== pixels || s.image.data.buffer !== HEAPU8.buffer) {
		s = Module.qxScreen = { pixels: pixels, ctx: Module.canvas.getContext('2d'),
			image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h) };
	}
	for (var i = 0; i < count; ++i) {
		var b = (bands >> 2) + i * 4;
		s.ctx.putImageData(s.image, 0, 0, HEAP32[b], HEAP32[b + 1], HEAP32[b + 2], HEAP32[b + 3]);
	}
});

// Starts Web Audio for the stub's output: buffers of `frames` frames at
// `rate`, each asked for from mixAudio and scheduled right after the one
// before, kept about 0.1 to 0.2 s ahead of what is heard: topped up when the
// engine yields, and by a timer of their own while it does not. The page has
// one audio context (a browser allows few), which resumes on the next click
// or key if the browser held it back, and reuses the buffers that have
// played. 0 when there is no Web Audio.
EM_JS(int, qxWebAudioStart, (void *stub, int rate, int frames), {
	var a = Module.qxAudio;
	if (!a) {
		var Context = window.AudioContext || window.webkitAudioContext;
		if (!Context) {
			return 0;
		}
		a = Module.qxAudio = { ctx: new Context(), next: 0, timer: 0, buffers: [], ends: [], slot: 0 };
		var resume = function() {
			if (a.ctx.state === 'suspended') {
				a.ctx.resume();
			}
		};
		document.addEventListener('click', resume, true);
		document.addEventListener('keydown', resume, true);
		a.fill = function() {
			var ctx = a.ctx;
			while (a.stub && a.next - ctx.currentTime < 0.2) {
				var p = _qxWebAudioMix(a.stub) >> 2;
				var slot = a.slot = (a.slot + 1) % 8;
				var buffer = a.buffers[slot];
				if (!buffer || buffer.length !== a.frames || buffer.sampleRate !== a.rate || a.ends[slot] > ctx.currentTime) {
					buffer = a.buffers[slot] = ctx.createBuffer(2, a.frames, a.rate);
				}
				buffer.copyToChannel(HEAPF32.subarray(p, p + a.frames), 0);
				buffer.copyToChannel(HEAPF32.subarray(p + a.frames, p + 2 * a.frames), 1);
				var source = ctx.createBufferSource();
				source.buffer = buffer;
				source.connect(ctx.destination);
				// A queue that ran dry starts again a little ahead of the clock.
				var when = Math.max(ctx.currentTime + 0.05, a.next);
				source.start(when);
				a.next = a.ends[slot] = when + a.frames / a.rate;
			}
		};
		a.watch = function() {
			a.timer = 0;
			if (a.stub) {
				a.fill();
				a.timer = setTimeout(a.watch, Math.max(10, (a.next - a.ctx.currentTime - 0.1) * 1000));
			}
		};
	}
	a.stub = stub;
	a.rate = rate;
	a.frames = frames;
	if (!a.timer) {
		a.watch();
	}
	return rate;
});

// What was queued still plays; nothing more is asked for.
EM_JS(void, qxWebAudioStop, (), {
	var a = Module.qxAudio;
	if (a) {
		a.stub = 0;
		if (a.timer) {
			clearTimeout(a.timer);
			a.timer = 0;
		}
	}
});

EM_JS(void, qxWebAudioTopUp, (), {
	var a = Module.qxAudio;
	if (a && a.stub && a.next - a.ctx.currentTime < 0.15) {
		a.fill();
	}
});

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const float *qxWebAudioMix(SystemStub_Web *stub) {
	return stub->mixAudio();
}

SystemStub *SystemStub_Web_create() {
	return new SystemStub_Web();
}

SystemStub_Web::SystemStub_Web()
	: _screen(0), _screenW(0), _screenH(0), _presented(0), _shown(0), _soundSampleRate(0), _audioCallback(0),
	_audioParam(0), _overlay(0), _overlayW(0), _overlayH(0), _overlayLocked(false), _framesShown(0) {
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
}

SystemStub_Web::~SystemStub_Web() {
	free(_overlay);
	free(_presented);
}

int SystemStub_Web::translateKey(int code) {
	for (unsigned i = 0; i < ARRAYSIZE(kWebKeys); ++i) {
		if (kWebKeys[i].code == code) {
			return kWebKeys[i].sym;
		}
	}
	return code;
}

bool SystemStub_Web::init(const char *title, int w, int h) {
	// The page has its own title, which an author's build may have changed.
	(void)title;
	SDL_Init(SDL_INIT_VIDEO);
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
	_soundSampleRate = 0;
	_screenW = w / 2;
	_screenH = h / 2;
	free(_presented);
	// Both screens in one block, the shown one cleared: transparent black,
	// which no picture pixel is, so the first frame is put whole.
	_presented = (uint32 *)calloc((size_t)_screenW * _screenH, 2 * sizeof(uint32));
	_shown = _presented ? _presented + (size_t)_screenW * _screenH : 0;
	bool ready = _presented && _picture.create(w, h);
	if (!ready) {
		error("SystemStub_Web::init() Unable to allocate offscreen buffer");
	} else {
		_screen = SDL_SetVideoMode(_screenW, _screenH, 32, SDL_SWSURFACE);
		if (!_screen) {
			error("SystemStub_Web::init() Unable to allocate _screen buffer");
			errorDetail("SDL: %s", SDL_GetError());
			_picture.release();
			ready = false;
		} else {
			_picture.setPixelMasks(kRedBlueMask, kGreenMask);
		}
	}
	if (!ready) {
		free(_presented);
		_presented = _shown = 0;
	}
	_framesShown = 0;
	return ready;
}

void SystemStub_Web::destroy() {
	stopAudio();
	setYUV(false, 0, 0);
	_picture.release();
	free(_presented);
	_presented = _shown = 0;
	_screen = 0;
	SDL_Quit();
}

void SystemStub_Web::frameShown() {
	settleInput(&_pi, &_quit);
	++_framesShown;
	EM_ASM({
		if (Module.qxFrameShown) {
			Module.qxFrameShown($0);
		}
	}, _framesShown);
}

void SystemStub_Web::setPalette(const uint8 *pal, int n) {
	if (_screen) {
		_picture.setPalette(pal, n, mapWebColour, 0);
	}
}

void SystemStub_Web::fillRect(int x, int y, int w, int h, uint8 color) {
	_picture.fillRect(x, y, w, h, color);
}

void SystemStub_Web::copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) {
	if (!_picture.copyRect(x, y, w, h, buf, pitch, transparent)) {
		warning("SystemStub_Web::copyRect() Too many blit rects, you may experience graphical glitches");
	}
}

void SystemStub_Web::darkenRect(int x, int y, int w, int h) {
	if (!_picture.darkenRect(x, y, w, h)) {
		warning("SystemStub_Web::darkenRect() Too many blit rects, you may experience graphical glitches");
	}
}

void SystemStub_Web::updateScreen() {
	if (!_screen || !_picture.isReady()) {
		return;
	}
	_picture.present((uint8 *)_presented, _screenW * 4);
	showChanges();
	frameShown();
}

void SystemStub_Web::showChanges() {
	int count = 0;
	ScreenBand *band = 0;
	int bandX2 = 0;
	for (int y = 0; y < _screenH; ++y) {
		const uint32 *src = _presented + (size_t)y * _screenW;
		uint32 *dst = _shown + (size_t)y * _screenW;
		const int x1 = firstChange(src, dst, 0, _screenW);
		if (x1 == _screenW) {
			continue;
		}
		const int x2 = lastChangeEnd(src, dst, _screenW);
		for (int x = x1; x < x2; ++x) {
			dst[x] = src[x] | kOpaque;
		}
		if (band && (y - (band->y + band->h) < kBandGap || count == kMaxScreenBands)) {
			band->h = y + 1 - band->y;
			band->x = MIN(band->x, x1);
			bandX2 = MAX(bandX2, x2);
		} else {
			if (band) {
				band->w = bandX2 - band->x;
			}
			band = &_bands[count++];
			band->x = x1;
			band->y = y;
			band->h = 1;
			bandX2 = x2;
		}
	}
	if (band) {
		band->w = bandX2 - band->x;
		qxWebPutBands(_shown, _screenW, _screenH, _bands, count);
	}
}

void SystemStub_Web::setYUV(bool flag, int w, int h) {
	if (flag) {
		// Bounded so that the buffer's size cannot overflow; the films are 320x200.
		if (!_overlay && _screen && w > 0 && h > 0 && w <= 1024 && h <= 1024) {
			_overlay = (uint8 *)calloc((size_t)w * h, 2);
			if (_overlay) {
				_overlayW = w;
				_overlayH = h;
			}
		}
	} else {
		free(_overlay);
		_overlay = 0;
		_overlayW = _overlayH = 0;
	}
	_overlayLocked = false;
}

uint8 *SystemStub_Web::lockYUV(int *pitch) {
	if (!_overlay || _overlayLocked) {
		return 0;
	}
	_overlayLocked = true;
	if (pitch) {
		*pitch = _overlayW * 2;
	}
	return _overlay;
}

void SystemStub_Web::unlockYUV() {
	if (!_overlay || !_overlayLocked) {
		return;
	}
	_overlayLocked = false;
	int x, y, w, h;
	OffscreenPicture::overlayDisplayRect(_picture._screenW / 2, _picture._screenH / 2, _overlayW, _overlayH,
		&x, &y, &w, &h);
	// The film's frame goes over what was presented.
	_picture.screenOverwritten();
	for (int dy = MAX(0, -y); dy < h && y + dy < _screenH; ++dy) {
		uint32 *row = _presented + (size_t)(y + dy) * _screenW;
		const int sy = dy * _overlayH / h;
		for (int dx = MAX(0, -x); dx < w && x + dx < _screenW; ++dx) {
			uint8 rgb[3];
			OffscreenPicture::overlayPixelRgb(_overlay, _overlayW, dx * _overlayW / w, sy, rgb);
			row[x + dx] = canvasPixel(rgb[0], rgb[1], rgb[2]);
		}
	}
	showChanges();
	frameShown();
}

void SystemStub_Web::handleWebEvent(const SDL_Event &ev) {
	switch (ev.type) {
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		applyKeyEvent(&_pi, &_quit, translateKey(ev.key.keysym.sym), ev.type == SDL_KEYDOWN);
		break;
	case SDL_MOUSEMOTION:
		applyPictureMotion(&_pi, toPicture(ev.motion.x), toPicture(ev.motion.y));
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		applyPictureButton(&_pi, ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN, toPicture(ev.button.x),
			toPicture(ev.button.y));
		break;
	case SDL_QUIT:
		_quit = true;
		break;
	default:
		break;
	}
}

void SystemStub_Web::processEvents() {
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		handleWebEvent(ev);
	}
}

void SystemStub_Web::startAudio(AudioCallback callback, void *param) {
	stopAudio();
	_audioCallback = callback;
	_audioParam = param;
	const int rate = qxWebAudioStart(this, kSoundSampleRate, kSoundSampleSize);
	if (rate == 0) {
		_audioCallback = 0;
		error("SystemStub_Web::startAudio() Unable to open sound device");
		return;
	}
	_soundSampleRate = rate;
}

void SystemStub_Web::stopAudio() {
	qxWebAudioStop();
	_audioCallback = 0;
	_audioParam = 0;
}

const float *SystemStub_Web::mixAudio() {
	if (_audioCallback) {
		_audioCallback(_audioParam, (uint8 *)_mixed, (int)sizeof(_mixed));
	} else {
		memset(_mixed, 0, sizeof(_mixed));
	}
	for (int i = 0; i < kSoundSampleSize; ++i) {
		_planar[i] = _mixed[2 * i] / 32768.f;
		_planar[kSoundSampleSize + i] = _mixed[2 * i + 1] / 32768.f;
	}
	return _planar;
}

void SystemStub_Web::yieldToPage(int ms) {
	qxWebAudioTopUp();
	emscripten_sleep(ms);
}

void SystemStub_Web::sleep(int duration) {
	if (duration > 0) {
		yieldToPage(duration);
	}
}

void SystemStub_Web::waitUntil(uint32 deadline) {
	do {
		const uint32 now = getTimeStamp();
		yieldToPage(now < deadline ? (int)(deadline - now) : 0);
		processEvents();
	} while (!_pi.fastMode && getTimeStamp() < deadline);
}

uint32 SystemStub_Web::getTimeStamp() {
	return SDL_GetTicks();
}
