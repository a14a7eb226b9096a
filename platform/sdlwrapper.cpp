// The handheld's real screen is 400x240 at 16 bits, but the display back end
// wants a 320x240 32-bit screen. The executable defines SDL's own three
// video-mode functions and exports them, so every call in the process (SDL's
// internal ones included) lands here; the real ones are found behind ours.
// The back end draws into an ordinary surface in memory, and each flip
// converts it into the middle of the real screen.
#include <SDL.h>
#include <dlfcn.h>
#include <cstdio>

typedef SDL_Surface *(*SetVideoModeProc)(int width, int height, int bpp, Uint32 flags);
typedef int (*FlipProc)(SDL_Surface *screen);
typedef void (*FreeSurfaceProc)(SDL_Surface *surface);

static SetVideoModeProc setvideomode;
static FlipProc flip;
static FreeSurfaceProc freesurface;
// The real screen, and the surface handed out in its place.
static SDL_Surface *real;
static SDL_Surface *virtual_sf;

enum {
	kRealScreenW = 400,
	kRealScreenH = 240,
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
	// A new mode ends the previous handed-out surface, as it ends a real screen.
	if (virtual_sf) {
		freesurface(virtual_sf);
		virtual_sf = 0;
	}
	real = setvideomode(kRealScreenW, kRealScreenH, kRealScreenDepth, SDL_HWSURFACE);
	if (!real) {
		return 0;
	}
	virtual_sf = SDL_CreateRGBSurface(0, width, height, bpp, 0, 0, 0, 0);
	return virtual_sf;
}

int SDL_Flip(SDL_Surface *s) {
	lookupSymbols();
	if (!flip || !s || !realScreenAlive()) {
		return -1;
	}
	SDL_Rect dst;
	dst.x = (Sint16)((real->w - s->w) / 2);
	dst.y = (Sint16)((real->h - s->h) / 2);
	dst.w = 0;
	dst.h = 0;
	SDL_UpperBlit(s, 0, real, &dst);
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
		if (realScreenAlive()) {
			freesurface(real);
		}
	}
}
