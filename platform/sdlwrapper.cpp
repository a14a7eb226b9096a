// The handheld's real screen is 400x240 at 16 bits, but the display back end
// wants a 320x240 32-bit screen. The executable defines SDL's own three
// video-mode functions and exports them, so every call in the process (SDL's
// internal ones included) lands here; the real ones are found behind ours.
// The back end draws into an ordinary surface in memory, and each flip
// converts it into the middle of the real screen.
//
// A flip converts only the rows and columns of the handed-out surface that
// changed since the previous flip: the real screen is the wrapper's alone,
// so what it already shows there is still what the surface held. When the
// back end has noted which pixels it changed (g_flipNote), those are taken
// as they are and nothing is compared.
//
// On a desktop the 400x240 screen may be shown larger (g_displayRequest):
// it is then a surface of its own, and each flip repeats its changed rows
// onto the real screen in squares of whole pixels.
#include <SDL.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "platform/differing_span.h"
#include "platform/film_screen.h"
#include "platform/flip_note.h"
#include "platform/screen_placement.h"

typedef SDL_Surface *(*SetVideoModeProc)(int width, int height, int bpp, Uint32 flags);
typedef int (*FlipProc)(SDL_Surface *screen);
typedef void (*FreeSurfaceProc)(SDL_Surface *surface);

static SetVideoModeProc setvideomode;
static FlipProc flip;
static FreeSurfaceProc freesurface;
// The real screen, and the surface handed out in its place.
static SDL_Surface *real;
static SDL_Surface *virtual_sf;
// The handed-out surface's pixels as the real screen shows them, rows of
// its width, or null when the real screen must be written whole.
static uint8_t *shown;
// The 400x240 screen when the real one shows it scaled; null when the real
// screen is the 400x240 screen itself.
static SDL_Surface *device;

enum {
	kRealScreenDepth = 16
};

// Tried once: after SDL_SetVideoMode has been found, the others are not looked up again.
static void lookupSymbols() {
	if (!setvideomode) {
		setvideomode = (SetVideoModeProc)dlsym(RTLD_NEXT, "SDL_SetVideoMode");
		flip = (FlipProc)dlsym(RTLD_NEXT, "SDL_Flip");
		freesurface = (FreeSurfaceProc)dlsym(RTLD_NEXT, "SDL_FreeSurface");
	}
}

// SDL frees the real screen itself when video shuts down, so `real` is only
// usable while it is still SDL's current screen.
static bool realScreenAlive() {
	return real && real == SDL_GetVideoSurface();
}

static void forgetShownPixels() {
	free(shown);
	shown = 0;
}

static SDL_Surface *deviceScreen() {
	return device ? device : real;
}

// Repeats rows y1..y2 - 1 of the 400x240 screen onto the real one.
static void scaleRows(int y1, int y2) {
	if (!device) {
		return;
	}
	const ScreenPlacement &p = g_screenPlacement;
	const int bpp = device->format->BytesPerPixel;
	if (SDL_MUSTLOCK(real) && SDL_LockSurface(real) < 0) {
		return;
	}
	const int rowBytes = kDeviceScreenW * p.scale * bpp;
	for (int y = (y1 < 0 ? 0 : y1); y < y2 && y < kDeviceScreenH; ++y) {
		const uint8_t *src = (const uint8_t *)device->pixels + y * device->pitch;
		uint8_t *dst = (uint8_t *)real->pixels + (p.y + y * p.scale) * real->pitch + p.x * bpp;
		for (int x = 0; x < kDeviceScreenW; ++x) {
			for (int k = 0; k < p.scale; ++k) {
				memcpy(dst + (x * p.scale + k) * bpp, src + x * bpp, bpp);
			}
		}
		for (int k = 1; k < p.scale; ++k) {
			memcpy(dst + k * real->pitch, dst, rowBytes);
		}
	}
	if (SDL_MUSTLOCK(real)) {
		SDL_UnlockSurface(real);
	}
}

static void freeDeviceScreen() {
	if (device) {
		freesurface(device);
		device = 0;
	}
}

// A larger real screen shows the 400x240 one through a surface of its own,
// of the real screen's pixel format; false when that cannot be made.
static bool makeDeviceScreen() {
	const ScreenPlacement &p = g_screenPlacement;
	if (p.scale == 1 && p.realW == kDeviceScreenW && p.realH == kDeviceScreenH) {
		return true;
	}
	const SDL_PixelFormat *f = real->format;
	device = SDL_CreateRGBSurface(0, kDeviceScreenW, kDeviceScreenH, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
	if (!device || device->format->BytesPerPixel != f->BytesPerPixel) {
		freeDeviceScreen();
		return false;
	}
	SDL_FillRect(real, 0, 0);
	return true;
}

// --- The 32-to-16-bit conversion ---
// SDL converts a pixel of 8-bit channels to a 16-bit one by keeping the top
// bits of each channel, without dithering. The wrapper does the same itself
// for a plain copy between those formats, two pixels to a store; a colour key,
// surface alpha, a 16-bit alpha channel, any other pair of formats or a
// rectangle that needs clipping is left to SDL's blit.

// Two 16-bit pixels as the one 32-bit word that holds them in memory.
static inline uint32_t pixelPair(uint32_t first, uint32_t second) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
	return first | (second << 16);
#else
	return (first << 16) | second;
#endif
}

// Each channel of a pixel: (p >> right) & mask, moved left into its place.
struct ChannelMoves {
	int right[3];
	uint32_t mask[3];
	int left[3];

	uint32_t pack(uint32_t p) const {
		return (((p >> right[0]) & mask[0]) << left[0]) | (((p >> right[1]) & mask[1]) << left[1]) |
			(((p >> right[2]) & mask[2]) << left[2]);
	}
	uint32_t packPair(uint32_t first, uint32_t second) const { return pixelPair(pack(first), pack(second)); }
};

// into with its bits pos..pos + size - 1 replaced by the low bits of from:
// one instruction on a MIPS32 release 2 processor.
template <int pos, int size>
static inline uint32_t insertBits(uint32_t into, uint32_t from) {
#if defined(__mips_isa_rev) && __mips_isa_rev >= 2
	__asm__("ins %0, %1, %2, %3" : "+r"(into) : "r"(from), "n"(pos), "n"(size));
	return into;
#else
	const uint32_t field = ((1u << size) - 1) << pos;
	return (into & ~field) | ((from << pos) & field);
#endif
}

// The formats the handheld and SDL's dummy driver meet: red, green, blue
// 8-8-8 onto 5-6-5, with the moves known to the compiler.
struct Rgb888ToRgb565 {
	uint32_t pack(uint32_t p) const {
		return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
	}
	uint32_t packPair(uint32_t first, uint32_t second) const {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
		const uint32_t low = first, high = second;
#else
		const uint32_t low = second, high = first;
#endif
		uint32_t w = (low >> 3) & 0x1F;
		w = insertBits<5, 6>(w, low >> 10);
		w = insertBits<11, 5>(w, low >> 19);
		w = insertBits<16, 5>(w, high >> 3);
		w = insertBits<21, 6>(w, high >> 10);
		return insertBits<27, 5>(w, high >> 19);
	}
};

template <class Moves>
static void convertRows(const Moves &moves, const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int w, int h) {
	for (int y = 0; y < h; ++y) {
		const uint32_t *s = (const uint32_t *)(src + y * srcPitch);
		uint16_t *d = (uint16_t *)(dst + y * dstPitch);
		int n = w;
		if (n > 0 && ((uintptr_t)d & 2) != 0) {
			*d++ = (uint16_t)moves.pack(*s++);
			--n;
		}
		uint32_t *pair = (uint32_t *)d;
		// Four pixels a turn: the loop's own count and branch are a fair
		// share of a pair's few instructions.
		for (; n >= 4; n -= 4, s += 4, pair += 2) {
			pair[0] = moves.packPair(s[0], s[1]);
			pair[1] = moves.packPair(s[2], s[3]);
		}
		if (n >= 2) {
			*pair++ = moves.packPair(s[0], s[1]);
			s += 2;
			n -= 2;
		}
		if (n > 0) {
			*(uint16_t *)pair = (uint16_t)moves.pack(*s);
		}
	}
}

// The moves from the 8-bit channels of s to the channels of d; false when
// SDL's blit would do more than keep each channel's top bits.
static bool channelMoves(const SDL_Surface *s, const SDL_Surface *d, ChannelMoves *out) {
	const SDL_PixelFormat *f = s->format;
	const SDL_PixelFormat *g = d->format;
	if (f->BytesPerPixel != 4 || g->BytesPerPixel != 2 || (s->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) != 0 ||
		g->Amask != 0 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0 || g->Rloss > 7 || g->Gloss > 7 ||
		g->Bloss > 7) {
		return false;
	}
	const int srcShift[3] = { f->Rshift, f->Gshift, f->Bshift };
	const int loss[3] = { g->Rloss, g->Gloss, g->Bloss };
	const int dstShift[3] = { g->Rshift, g->Gshift, g->Bshift };
	for (int c = 0; c < 3; ++c) {
		out->right[c] = srcShift[c] + loss[c];
		out->mask[c] = 0xFFu >> loss[c];
		out->left[c] = dstShift[c];
	}
	return true;
}

static bool isRgb888ToRgb565(const SDL_PixelFormat *f, const SDL_PixelFormat *g) {
	return f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF && g->Rmask == 0xF800 &&
		g->Gmask == 0x07E0 && g->Bmask == 0x001F;
}

// Converts the rectangle r of s (the whole of s when null) onto d at (at->x,
// at->y), as SDL_UpperBlit does; when the wrapper converts it itself, the
// rectangle must lie wholly inside both surfaces and d's clip rectangle.
static void blitToScreen(SDL_Surface *s, const SDL_Rect *r, SDL_Surface *d, SDL_Rect *at) {
	const int sx = r ? r->x : 0;
	const int sy = r ? r->y : 0;
	const int w = r ? r->w : s->w;
	const int h = r ? r->h : s->h;
	const SDL_Rect &clip = d->clip_rect;
	ChannelMoves moves;
	if (sx < 0 || sy < 0 || sx + w > s->w || sy + h > s->h || at->x < clip.x || at->y < clip.y ||
		at->x + w > clip.x + clip.w || at->y + h > clip.y + clip.h || !channelMoves(s, d, &moves)) {
		SDL_UpperBlit(s, (SDL_Rect *)r, d, at);
		return;
	}
	if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0) {
		return;
	}
	if (SDL_MUSTLOCK(d) && SDL_LockSurface(d) < 0) {
		if (SDL_MUSTLOCK(s)) {
			SDL_UnlockSurface(s);
		}
		return;
	}
	const uint8_t *src = (const uint8_t *)s->pixels + sy * s->pitch + sx * 4;
	uint8_t *dst = (uint8_t *)d->pixels + at->y * d->pitch + at->x * 2;
	if (isRgb888ToRgb565(s->format, d->format)) {
		convertRows(Rgb888ToRgb565(), src, s->pitch, dst, d->pitch, w, h);
	} else {
		convertRows(moves, src, s->pitch, dst, d->pitch, w, h);
	}
	if (SDL_MUSTLOCK(d)) {
		SDL_UnlockSurface(d);
	}
	if (SDL_MUSTLOCK(s)) {
		SDL_UnlockSurface(s);
	}
	at->w = (Uint16)w;
	at->h = (Uint16)h;
}

// Blits rows y1..y2 - 1, columns x1..x2 - 1 of s at their place on the real screen.
static void blitBand(SDL_Surface *s, const SDL_Rect &at, int x1, int x2, int y1, int y2) {
	SDL_Rect src;
	src.x = (Sint16)x1;
	src.y = (Sint16)y1;
	src.w = (Uint16)(x2 - x1);
	src.h = (Uint16)(y2 - y1);
	SDL_Rect dst;
	dst.x = (Sint16)(at.x + x1);
	dst.y = (Sint16)(at.y + y1);
	dst.w = 0;
	dst.h = 0;
	blitToScreen(s, &src, deviceScreen(), &dst);
	scaleRows(dst.y, dst.y + (y2 - y1));
}

// Whether the changes of s can be told from its previous flip: it must be
// the handed-out surface, of 4-byte pixels, wholly inside the real screen.
static bool tracksChanges(const SDL_Surface *s, const SDL_Rect &at) {
	return s == virtual_sf && s->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(s) && at.x >= 0 && at.y >= 0 &&
		at.x + s->w <= deviceScreen()->w && at.y + s->h <= deviceScreen()->h;
}

// Converts the bands of changed rows, each as wide as its changes reach.
static void blitChanges(SDL_Surface *s, const SDL_Rect &at) {
	const int rowBytes = s->w * 4;
	int bandStart = -1, bandX1 = 0, bandX2 = 0;
	for (int y = 0; y <= s->h; ++y) {
		int first = 0, last = 0;
		const bool changed = y < s->h &&
			differingSpan((const uint8_t *)s->pixels + y * s->pitch, shown + y * rowBytes, rowBytes, &first, &last);
		if (changed) {
			const int x1 = first / 4;
			const int x2 = last / 4 + 1;
			memcpy(shown + y * rowBytes + x1 * 4, (const uint8_t *)s->pixels + y * s->pitch + x1 * 4, (x2 - x1) * 4);
			if (bandStart < 0) {
				bandStart = y;
				bandX1 = x1;
				bandX2 = x2;
			} else {
				bandX1 = x1 < bandX1 ? x1 : bandX1;
				bandX2 = x2 > bandX2 ? x2 : bandX2;
			}
		} else if (bandStart >= 0) {
			blitBand(s, at, bandX1, bandX2, bandStart, y);
			bandStart = -1;
		}
	}
}

static void offerFilmScreen();
static void dropFilmFrame();
static bool flipFilmFrame(SDL_Surface *s);
// Converts the bands the back end noted as changed.
static void blitNoted(SDL_Surface *s, const SDL_Rect &at, const ScreenChanges &changes) {
	const int rowBytes = s->w * 4;
	for (int n = 0; n < changes.count; ++n) {
		const DirtyRect &b = changes.bands[n];
		const int x1 = b.x < 0 ? 0 : b.x;
		const int y1 = b.y < 0 ? 0 : b.y;
		const int x2 = b.x + b.w > s->w ? s->w : b.x + b.w;
		const int y2 = b.y + b.h > s->h ? s->h : b.y + b.h;
		if (x1 >= x2 || y1 >= y2) {
			continue;
		}
		for (int y = y1; y < y2; ++y) {
			memcpy(shown + y * rowBytes + x1 * 4, (const uint8_t *)s->pixels + y * s->pitch + x1 * 4, (x2 - x1) * 4);
		}
		blitBand(s, at, x1, x2, y1, y2);
	}
}

SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
	(void)flags;
	printf("Wrapper SDL_SetVideoMode!\n");
	lookupSymbols();
	if (!setvideomode) {
		fprintf(stderr, "ERROR: unable to find the SDL_SetVideoMode symbol.\n");
		return 0;
	}
	if (!flip) {
		fprintf(stderr, "ERROR: unable to find the SDL_Flip symbol.\n");
		return 0;
	}
	if (!freesurface) {
		fprintf(stderr, "ERROR: unable to find the SDL_FreeSurface symbol.\n");
		return 0;
	}
	forgetShownPixels();
	dropFilmFrame();
	// A new mode ends the previous handed-out surface, as it ends a real screen.
	if (virtual_sf) {
		freesurface(virtual_sf);
		virtual_sf = 0;
	}
	freeDeviceScreen();
	// Before the first mode the video information holds the desktop's size.
	const SDL_VideoInfo *info = g_displayRequest.fullscreen ? SDL_GetVideoInfo() : 0;
	g_screenPlacement = placeScreen(g_displayRequest, info ? info->current_w : 0, info ? info->current_h : 0);
	real = setvideomode(g_screenPlacement.realW, g_screenPlacement.realH, kRealScreenDepth,
		SDL_HWSURFACE | (g_displayRequest.fullscreen ? SDL_FULLSCREEN : 0));
	if (!real) {
		return 0;
	}
	// A full screen may come in another size than the one asked for.
	if (real->w != g_screenPlacement.realW || real->h != g_screenPlacement.realH) {
		const DisplayRequest fit = { 1, true };
		g_screenPlacement = placeScreen(fit, real->w, real->h);
	}
	if (!makeDeviceScreen()) {
		return 0;
	}
	virtual_sf = SDL_CreateRGBSurface(0, width, height, bpp, 0, 0, 0, 0);
	offerFilmScreen();
	return virtual_sf;
}

int SDL_Flip(SDL_Surface *s) {
	lookupSymbols();
	const bool noted = s && g_flipNote.surface == s && g_flipNote.changes.known;
	g_flipNote.surface = 0;
	if (!flip || !s || !realScreenAlive()) {
		// What the real screen shows no longer follows the surface's flips.
		forgetShownPixels();
		return -1;
	}
	if (flipFilmFrame(s)) {
		return flip(real);
	}
	SDL_Surface *screen = deviceScreen();
	SDL_Rect dst;
	dst.x = (Sint16)((screen->w - s->w) / 2);
	dst.y = (Sint16)((screen->h - s->h) / 2);
	dst.w = 0;
	dst.h = 0;
	if (!tracksChanges(s, dst)) {
		// Something else on the real screen: the next flip of the handed-out
		// surface cannot rely on what the screen shows.
		forgetShownPixels();
		blitToScreen(s, 0, screen, &dst);
		scaleRows(0, kDeviceScreenH);
	} else if (shown && noted) {
		blitNoted(s, dst, g_flipNote.changes);
	} else if (shown) {
		blitChanges(s, dst);
	} else {
		blitToScreen(s, 0, screen, &dst);
		scaleRows(0, kDeviceScreenH);
		shown = (uint8_t *)malloc((size_t)s->w * s->h * 4);
		for (int y = 0; shown && y < s->h; ++y) {
			memcpy(shown + y * s->w * 4, (const uint8_t *)s->pixels + y * s->pitch, s->w * 4);
		}
	}
	return flip(real);
}

void SDL_FreeSurface(SDL_Surface *s) {
	lookupSymbols();
	if (!freesurface) {
		fprintf(stderr, "ERROR: unable to find the SDL_FreeSurface symbol.\n");
		return;
	}
	freesurface(s);
	if (s && s == virtual_sf) {
		virtual_sf = 0;
		forgetShownPixels();
		freeDeviceScreen();
		if (realScreenAlive()) {
			freesurface(real);
		}
	}
}

// --- Film frames drawn straight into the 400x240 screen ---
// A film frame skips the handed-out surface and its 32-to-16-bit blit: the
// back end's film decoder writes the screen's own pixels, and only the rows
// its blocks reached are repeated onto a scaled real screen.

static SDL_Surface *filmScreen;
static int filmTop;
// A film frame waits for the next flip of the handed-out surface, which
// repeats its rows filmRowsFrom..filmRowsTo - 1 of the 400x240 screen.
static bool filmFramePending;
static int filmRowsFrom, filmRowsTo;

static bool lockFilmArea(SDL_Surface *s, int x, int y, int w, int h, FilmPixels *out) {
	if (!s || s != virtual_sf || !realScreenAlive() || filmScreen) {
		return false;
	}
	SDL_Surface *screen = deviceScreen();
	const int atX = (screen->w - s->w) / 2 + x;
	const int atY = (screen->h - s->h) / 2 + y;
	if (screen->format->BytesPerPixel != 2 || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > s->w ||
		y + h > s->h || atX < 0 || atY < 0 || atX + w > screen->w || atY + h > screen->h) {
		return false;
	}
	if (!out) {
		return true;
	}
	if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) {
		return false;
	}
	// The next flip of the handed-out surface cannot rely on what the screen shows.
	forgetShownPixels();
	filmScreen = screen;
	filmTop = atY;
	const SDL_PixelFormat *f = screen->format;
	out->pixels = (uint8 *)screen->pixels + atY * screen->pitch + atX * 2;
	out->pitch = screen->pitch;
	out->format.rLoss = f->Rloss;
	out->format.rShift = f->Rshift;
	out->format.gLoss = f->Gloss;
	out->format.gShift = f->Gshift;
	out->format.bLoss = f->Bloss;
	out->format.bShift = f->Bshift;
	out->format.alpha = (uint16)f->Amask;
	return true;
}

static void showFilmRows(int y1, int y2) {
	if (!filmScreen) {
		return;
	}
	if (SDL_MUSTLOCK(filmScreen)) {
		SDL_UnlockSurface(filmScreen);
	}
	filmScreen = 0;
	filmFramePending = true;
	filmRowsFrom = filmTop + y1;
	filmRowsTo = filmTop + y2;
}

static void dropFilmFrame() {
	filmFramePending = false;
}

// True when the flip of s is a film frame's, now shown.
static bool flipFilmFrame(SDL_Surface *s) {
	if (!filmFramePending || s != virtual_sf) {
		return false;
	}
	filmFramePending = false;
	scaleRows(filmRowsFrom, filmRowsTo);
	return true;
}

static void offerFilmScreen() {
	g_filmScreen.lock = lockFilmArea;
	g_filmScreen.show = showFilmRows;
}
