#include <cstring>
#include "platform/film_screen.h"
#include "platform/flip_note.h"
#include "platform/game_icon.h"
#include "platform/input_map.h"
#include "platform/sdl_audio.h"
#include "platform/screen_placement.h"
#include "platform/systemstub_sdl.h"
#include "startup/util.h"

// The mapping table names keys by number so that it needs no SDL header.
constexpr bool sameKey(int ours, SDLKey sdl) {
	return ours == (int)sdl;
}
static_assert(sameKey(kKeyBackspace, SDLK_BACKSPACE) && sameKey(kKeyTab, SDLK_TAB) &&
	sameKey(kKeyReturn, SDLK_RETURN) && sameKey(kKeyEscape, SDLK_ESCAPE) && sameKey(kKeySpace, SDLK_SPACE) &&
	sameKey(kKeyUp, SDLK_UP) && sameKey(kKeyDown, SDLK_DOWN) && sameKey(kKeyRight, SDLK_RIGHT) &&
	sameKey(kKeyLeft, SDLK_LEFT) && sameKey(kKeyLShift, SDLK_LSHIFT) && sameKey(kKeyLCtrl, SDLK_LCTRL) &&
	sameKey(kKeyLAlt, SDLK_LALT), "key symbols differ from SDL's");

static uint32 mapSdlColour(const void *format, uint8 r, uint8 g, uint8 b) {
	return SDL_MapRGB((const SDL_PixelFormat *)format, r, g, b);
}

SystemStub *SystemStub_SDL_create(int scale, bool fullscreen) {
	// The video mode reads the request when the back end sets it.
	g_displayRequest.scale = scale;
	g_displayRequest.fullscreen = fullscreen;
	return new SystemStub_SDL();
}

// SDL gives pointer positions on the real screen; the input record takes
// them on the 400x240 screen, whatever the window's scale.
static void deviceScreenPosition(int x, int y, int *sx, int *sy) {
	*sx = x;
	*sy = y;
	realToDeviceScreen(g_screenPlacement, sx, sy);
}

SystemStub_SDL::SystemStub_SDL()
	: _screen(0), _fmt(0), _soundSampleRate(0), _yuv(0), _yuvLocked(false), _yuvW(0), _yuvH(0), _filmX(0), _filmY(0),
	_filmPixels(false), _filmPixelsLocked(false) {
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
}

bool SystemStub_SDL::init(const char *title, int w, int h) {
	SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
	SDL_ShowCursor(kShowsPointer ? SDL_ENABLE : SDL_DISABLE);
	// A window manager reads both when the window is made: before the video mode.
	SDL_WM_SetCaption(title, title);
	setWindowIcon();
	_quit = false;
	memset(&_pi, 0, sizeof(_pi));
	const bool pictureReady = _picture.create(w, h);
	if (!pictureReady) {
		error("SystemStub_SDL::init() Unable to allocate offscreen buffer");
	}
	// The sizes are kept even without a picture: the video mode follows them.
	_picture._screenW = w;
	_picture._screenH = h;
	setScreenDisplay();
	// Without either of them nothing can be drawn: both go, so that every
	// later call meets one consistent state instead of half a display.
	const bool ready = pictureReady && _screen;
	if (!ready) {
		_picture.release();
		_screen = 0;
		_fmt = 0;
	}
	_soundSampleRate = 0;
	return ready;
}

void SystemStub_SDL::setWindowIcon() {
	uint32 pixels[kGameIconSize * kGameIconSize];
	// SDL would reach for a video driver that is not there.
	if (!SDL_WasInit(SDL_INIT_VIDEO) || !decodeGameIcon(pixels)) {
		return;
	}
	SDL_Surface *icon = SDL_CreateRGBSurface(SDL_SWSURFACE, kGameIconSize, kGameIconSize, 32, 0xFF0000, 0xFF00, 0xFF, 0);
	if (!icon) {
		return;
	}
	if (SDL_LockSurface(icon) == 0) {
		for (int y = 0; y < kGameIconSize; ++y) {
			memcpy((uint8 *)icon->pixels + y * icon->pitch, pixels + y * kGameIconSize, kGameIconSize * 4);
		}
		SDL_UnlockSurface(icon);
		// SDL makes its own copy for the window.
		SDL_WM_SetIcon(icon, 0);
	}
	SDL_FreeSurface(icon);
}

void SystemStub_SDL::setScreenDisplay() {
	_fmt = 0;
	_screen = SDL_SetVideoMode(_picture._screenW / 2, _picture._screenH / 2, kVideoSurfaceDepth,
		SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
	// Presenting writes 4-byte pixels over half the picture's size, so a
	// smaller or shallower surface would be written outside its pixels.
	if (_screen && (_screen->format->BytesPerPixel != 4 || _screen->w < _picture._screenW / 2 ||
		_screen->h < _picture._screenH / 2)) {
		_screen = 0;
	}
	if (!_screen) {
		error("SystemStub_SDL::init() Unable to allocate _screen buffer");
		errorDetail("SDL: %s", SDL_GetError());
		return;
	}
	_fmt = _screen->format;
	_picture.screenOverwritten();
	_picture.setPixelMasks(_fmt->Rmask | _fmt->Bmask, _fmt->Gmask);
	memset(_picture._blitRects, 0, sizeof(_picture._blitRects));
	_picture._blitRectsCount = 0;
	_picture._fullScreenRedraw = true;
}

void SystemStub_SDL::destroy() {
	_picture.release();
	if (_screen) {
		// SDL's shutdown releases the surface.
		_screen = 0;
	}
	_fmt = 0;
	SDL_Quit();
}

void SystemStub_SDL::setPalette(const uint8 *pal, int n) {
	if (!_fmt) {
		return;
	}
	_picture.setPalette(pal, n, mapSdlColour, _fmt);
}

void SystemStub_SDL::fillRect(int x, int y, int w, int h, uint8 color) {
	_picture.fillRect(x, y, w, h, color);
}

void SystemStub_SDL::copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) {
	if (!_picture.copyRect(x, y, w, h, buf, pitch, transparent)) {
		warning("SystemStub_SDL::copyRect() Too many blit rects, you may experience graphical glitches");
	}
}

void SystemStub_SDL::darkenRect(int x, int y, int w, int h) {
	if (!_picture.darkenRect(x, y, w, h)) {
		warning("SystemStub_SDL::darkenRect() Too many blit rects, you may experience graphical glitches");
	}
}

void SystemStub_SDL::updateScreen() {
	settleInput(&_pi, &_quit);
	if (!_screen || !_picture.isReady()) {
		return;
	}
	if (SDL_LockSurface(_screen) < 0) {
		return;
	}
	ScreenChanges changes;
	_picture.present((uint8 *)_screen->pixels, _screen->pitch, &changes);
	SDL_UnlockSurface(_screen);
	if (changes.known) {
		g_flipNote.surface = _screen;
		g_flipNote.changes = changes;
	}
	SDL_Flip(_screen);
}

void SystemStub_SDL::setYUV(bool flag, int w, int h) {
	if (flag) {
		if (!_yuvW && _screen && w > 0 && h > 0) {
			_yuvW = w;
			_yuvH = h;
			int dw, dh;
			OffscreenPicture::overlayDisplayRect(_picture._screenW / 2, _picture._screenH / 2, w, h, &_filmX, &_filmY, &dw, &dh);
			// Asked once here, so that a film never changes its way to the screen half-way.
			_filmPixels = dw == w && dh == h && g_filmScreen.lock && g_filmScreen.lock(_screen, _filmX, _filmY, w, h, 0);
		}
	} else {
		if (_filmPixelsLocked) {
			unlockFilmPixels(0, 0);
		}
		if (_yuv) {
			SDL_FreeYUVOverlay(_yuv);
			_yuv = 0;
		}
		_yuvW = _yuvH = 0;
		_filmPixels = false;
	}
	_yuvLocked = false;
	_filmPixelsLocked = false;
}

bool SystemStub_SDL::lockFilmPixels(FilmPixels *out) {
	if (!_filmPixels || _filmPixelsLocked || _yuvLocked) {
		return false;
	}
	_filmPixelsLocked = g_filmScreen.lock(_screen, _filmX, _filmY, _yuvW, _yuvH, out);
	return _filmPixelsLocked;
}

void SystemStub_SDL::unlockFilmPixels(int y1, int y2) {
	if (!_filmPixelsLocked) {
		return;
	}
	settleInput(&_pi, &_quit);
	_filmPixelsLocked = false;
	g_filmScreen.show(y1, y2);
	SDL_Flip(_screen);
}

uint8 *SystemStub_SDL::lockYUV(int *pitch) {
	if (_yuvLocked || _filmPixelsLocked) {
		return 0;
	}
	if (!_yuv && _yuvW > 0) {
		_yuv = SDL_CreateYUVOverlay(_yuvW, _yuvH, SDL_UYVY_OVERLAY, _screen);
	}
	if (!_yuv) {
		return 0;
	}
	if (SDL_LockYUVOverlay(_yuv) < 0) {
		return 0;
	}
	_yuvLocked = true;
	if (pitch) {
		*pitch = _yuv->pitches[0];
	}
	return _yuv->pixels[0];
}

void SystemStub_SDL::unlockYUV() {
	if (!_yuv || !_yuvLocked) {
		return;
	}
	settleInput(&_pi, &_quit);
	// The overlay is drawn into the screen surface, over what was presented.
	_picture.screenOverwritten();
	SDL_UnlockYUVOverlay(_yuv);
	_yuvLocked = false;
	int x, y, w, h;
	OffscreenPicture::overlayDisplayRect(_picture._screenW / 2, _picture._screenH / 2, _yuv->w, _yuv->h,
		&x, &y, &w, &h);
	// SDL clips the rectangle against the real screen, which is wider than
	// the surface the overlay is drawn into; one that does not fit the
	// surface is clipped to it here so that SDL never writes past its rows.
	const int right = MIN(x + w, _screen->w);
	const int bottom = MIN(y + h, _screen->h);
	x = MAX(x, 0);
	y = MAX(y, 0);
	if (right <= x || bottom <= y) {
		return;
	}
	SDL_Rect r;
	r.x = (Sint16)x;
	r.y = (Sint16)y;
	r.w = (Uint16)(right - x);
	r.h = (Uint16)(bottom - y);
	SDL_DisplayYUVOverlay(_yuv, &r);
	SDL_Flip(_screen);
}

void SystemStub_SDL::handleEvent(const SDL_Event &ev, bool *paused) {
	switch (ev.type) {
	case SDL_ACTIVEEVENT:
		if (ev.active.state & SDL_APPINPUTFOCUS) {
			*paused = ev.active.gain == 0;
			SDL_PauseAudio(*paused ? 1 : 0);
		}
		break;
	case SDL_KEYDOWN:
		applyKeyEvent(&_pi, &_quit, ev.key.keysym.sym, true);
		break;
	case SDL_KEYUP:
		applyKeyEvent(&_pi, &_quit, ev.key.keysym.sym, false);
		break;
	case SDL_MOUSEMOTION: {
		int x, y;
		deviceScreenPosition(ev.motion.x, ev.motion.y, &x, &y);
		applyMouseMotion(&_pi, x, y);
		break;
	}
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		int x, y;
		deviceScreenPosition(ev.button.x, ev.button.y, &x, &y);
		applyMouseButton(&_pi, ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN, x, y);
		break;
	}
	case SDL_QUIT:
		_quit = true;
		break;
	default:
		break;
	}
}

void SystemStub_SDL::processEvents() {
	bool paused = false;
	for (;;) {
		SDL_Event ev;
		while (SDL_PollEvent(&ev)) {
			handleEvent(ev, &paused);
		}
		// While the focus is away the game must not advance: wait for it.
		if (!paused) {
			return;
		}
		SDL_Delay(100);
	}
}

void SystemStub_SDL::sleep(int duration) {
	// SDL takes an unsigned delay: a late caller's negative rest would be weeks.
	if (duration > 0) {
		SDL_Delay(duration);
	}
}

uint32 SystemStub_SDL::getTimeStamp() {
	return SDL_GetTicks();
}

void SystemStub_SDL::lockAudio() {
	SDL_LockAudio();
}

void SystemStub_SDL::unlockAudio() {
	SDL_UnlockAudio();
}

void SystemStub_SDL::startAudio(AudioCallback callback, void *param) {
	const int rate = openSdlAudio(callback, param, kSoundSampleRate, kSoundSampleSize);
	if (rate == 0) {
		error("SystemStub_SDL::startAudio() Unable to open sound device");
		return;
	}
	_soundSampleRate = rate;
}

void SystemStub_SDL::stopAudio() {
	SDL_CloseAudio();
}

int SystemStub_SDL::getOutputSampleRate() {
	return _soundSampleRate;
}
