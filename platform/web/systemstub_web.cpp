#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include "platform/input_map.h"
#include "platform/sdl_audio.h"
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

uint32 mapWebColour(const void *format, uint8 r, uint8 g, uint8 b) {
	return SDL_MapRGB((SDL_PixelFormat *)format, r, g, b);
}

} // namespace

SystemStub *SystemStub_Web_create() {
	return new SystemStub_Web();
}

SystemStub_Web::SystemStub_Web()
	: _screen(0), _soundSampleRate(0), _overlay(0), _overlayW(0), _overlayH(0), _overlayLocked(false), _framesShown(0) {
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
}

SystemStub_Web::~SystemStub_Web() {
	free(_overlay);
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
	SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
	// Left as it is, every lock of the screen reads the canvas back into the
	// surface's pixels (getImageData, a third of the browser's work a tick).
	// Nothing but this back end draws on the canvas, and the pixels it wrote
	// last stay in the surface, which is all that the picture's partial
	// updates need.
	EM_ASM({ Module.screenIsReadOnly = true; });
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
	_soundSampleRate = 0;
	bool ready = _picture.create(w, h);
	if (!ready) {
		error("SystemStub_Web::init() Unable to allocate offscreen buffer");
	} else {
		_screen = SDL_SetVideoMode(w / 2, h / 2, 32, SDL_SWSURFACE);
		// Presenting writes 4-byte pixels over half the picture's size.
		if (!_screen || _screen->format->BytesPerPixel != 4 || _screen->w < w / 2 || _screen->h < h / 2) {
			error("SystemStub_Web::init() Unable to allocate _screen buffer");
			errorDetail("SDL: %s", SDL_GetError());
			_screen = 0;
			_picture.release();
			ready = false;
		} else {
			const SDL_PixelFormat *fmt = _screen->format;
			_picture.setPixelMasks(fmt->Rmask | fmt->Bmask, fmt->Gmask);
		}
	}
	_framesShown = 0;
	return ready;
}

void SystemStub_Web::destroy() {
	setYUV(false, 0, 0);
	_picture.release();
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
		_picture.setPalette(pal, n, mapWebColour, _screen->format);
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
	if (!_screen || !_picture.isReady() || SDL_LockSurface(_screen) < 0) {
		return;
	}
	_picture.present((uint8 *)_screen->pixels, _screen->pitch);
	SDL_UnlockSurface(_screen);
	SDL_Flip(_screen);
	frameShown();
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
	if (SDL_LockSurface(_screen) < 0) {
		return;
	}
	// The film's frame goes over what was presented.
	_picture.screenOverwritten();
	for (int dy = MAX(0, -y); dy < h && y + dy < _screen->h; ++dy) {
		uint32 *row = (uint32 *)((uint8 *)_screen->pixels + (size_t)(y + dy) * _screen->pitch);
		const int sy = dy * _overlayH / h;
		for (int dx = MAX(0, -x); dx < w && x + dx < _screen->w; ++dx) {
			uint8 rgb[3];
			OffscreenPicture::overlayPixelRgb(_overlay, _overlayW, dx * _overlayW / w, sy, rgb);
			row[x + dx] = SDL_MapRGB(_screen->format, rgb[0], rgb[1], rgb[2]);
		}
	}
	SDL_UnlockSurface(_screen);
	SDL_Flip(_screen);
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
	const int rate = openSdlAudio(callback, param, kSoundSampleRate, kSoundSampleSize);
	if (rate == 0) {
		error("SystemStub_Web::startAudio() Unable to open sound device");
		return;
	}
	_soundSampleRate = rate;
}

void SystemStub_Web::stopAudio() {
	SDL_CloseAudio();
}

void SystemStub_Web::sleep(int duration) {
	if (duration > 0) {
		emscripten_sleep(duration);
	}
}

uint32 SystemStub_Web::getTimeStamp() {
	return SDL_GetTicks();
}
