// A real SDL back end on SDL's dummy drivers, with the pixels read back from
// the surfaces it draws into.
#ifndef QX_TEST_SDL_FIXTURE_H
#define QX_TEST_SDL_FIXTURE_H

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/systemstub_sdl.h"
#include "startup/util.h"
#include "support/png_image.h"

// The engine's palette layout: blue, green, red, reserved.
inline void setPaletteEntry(std::vector<uint8> &pal, int i, uint8 r, uint8 g, uint8 b) {
	pal[i * 4] = b;
	pal[i * 4 + 1] = g;
	pal[i * 4 + 2] = r;
	pal[i * 4 + 3] = 0;
}

// Entry i is (i, 255 - i, 3 * i), so every index has its own colour.
inline std::vector<uint8> distinctPalette() {
	std::vector<uint8> pal(256 * 4, 0);
	for (int i = 0; i < 256; ++i) {
		setPaletteEntry(pal, i, (uint8)i, (uint8)(255 - i), (uint8)(3 * i));
	}
	return pal;
}

inline uint32 distinctColour(int i) {
	return (i << 16) | ((255 - i) << 8) | (uint8)(3 * i);
}

// Reads any 16- or 32-bit surface as RGB through its own format.
inline RgbImage surfaceImage(SDL_Surface *s) {
	RgbImage image(s->w, s->h);
	SDL_LockSurface(s);
	for (int y = 0; y < s->h; ++y) {
		const uint8 *row = (const uint8 *)s->pixels + y * s->pitch;
		for (int x = 0; x < s->w; ++x) {
			uint32 p;
			if (s->format->BytesPerPixel == 2) {
				p = ((const uint16 *)row)[x];
			} else {
				p = ((const uint32 *)row)[x];
			}
			uint8 r, g, b;
			SDL_GetRGB(p, s->format, &r, &g, &b);
			image.setPixel(x, y, (r << 16) | (g << 8) | b);
		}
	}
	SDL_UnlockSurface(s);
	return image;
}

// The raw pixel value at (x, y) of a 16- or 32-bit surface.
inline uint32 surfacePixel(SDL_Surface *s, int x, int y) {
	const uint8 *row = (const uint8 *)s->pixels + y * s->pitch;
	if (s->format->BytesPerPixel == 2) {
		return ((const uint16 *)row)[x];
	}
	return ((const uint32 *)row)[x];
}

// Leaves PNGs named after the test (and `what`) when the images differ.
inline void expectImage(const RgbImage &expected, const RgbImage &actual, const char *what = "screen") {
	const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + what;
	for (char &c : name) {
		if (c == '/') {
			c = '_';
		}
	}
	std::string report;
	EXPECT_TRUE(compareImages(expected, actual, name, &report)) << report;
}

// Real events into SDL's queue, as a driver puts them there; the pointer's
// position is the screen's.
inline void pushKey(SDLKey sym, bool pressed) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
	ev.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = sym;
	ASSERT_EQ(0, SDL_PushEvent(&ev));
}

inline void pushButton(int button, bool pressed, int x, int y) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	ev.button.button = (Uint8)button;
	ev.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
	ev.button.x = (Uint16)x;
	ev.button.y = (Uint16)y;
	ASSERT_EQ(0, SDL_PushEvent(&ev));
}

inline void pushMotion(int x, int y) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_MOUSEMOTION;
	ev.motion.x = (Uint16)x;
	ev.motion.y = (Uint16)y;
	ASSERT_EQ(0, SDL_PushEvent(&ev));
}

class SdlStubTest : public ::testing::Test {
protected:
	SystemStub_SDL _stub;

	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		EXPECT_TRUE(_stub.init("Corvane Velmorth", 640, 480));
		ASSERT_NE(nullptr, _stub._screen);
		// Whatever SDL queued while setting the mode is not part of a test.
		_stub.processEvents();
		memset(&_stub._pi, 0, sizeof(_stub._pi));
	}

	void TearDown() override {
		_stub.setYUV(false, 0, 0);
		_stub.destroy();
	}

	void setPalette(const std::vector<uint8> &pal) {
		_stub.setPalette(pal.data(), 256);
	}

	// Presents the initial whole-picture redraw so that a test starts from an
	// empty list of changed rectangles.
	void presentAll() {
		_stub.updateScreen();
	}

	RgbImage screen() {
		return surfaceImage(_stub._screen);
	}

	RgbImage picture() {
		_stub._picture.settle();
		RgbImage image(640, 480);
		for (int y = 0; y < 480; ++y) {
			for (int x = 0; x < 640; ++x) {
				image.setPixel(x, y, _stub._picture._offscreen[y * 640 + x] & 0xFFFFFF);
			}
		}
		return image;
	}
};

#endif // QX_TEST_SDL_FIXTURE_H
