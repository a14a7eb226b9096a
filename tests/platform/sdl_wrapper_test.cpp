// This program exports the video-mode wrapper like the game does, so every
// SDL_SetVideoMode, SDL_Flip and SDL_FreeSurface here goes through it. The
// real screen is read back from SDL_GetVideoSurface().
#include "sdl_fixture.h"
#include "support/reference_picture.h"

namespace {

const uint32 kMarker = 0xFF00FF;

// Paints the whole real screen so that untouched pixels can be told apart.
void markRealScreen() {
	SDL_Surface *real = SDL_GetVideoSurface();
	SDL_FillRect(real, 0, SDL_MapRGB(real->format, 0xFF, 0x00, 0xFF));
}

// What a 16-bit screen makes of a colour.
uint32 onRealScreen(uint32 rgb) {
	SDL_Surface *real = SDL_GetVideoSurface();
	uint8 r, g, b;
	SDL_GetRGB(SDL_MapRGB(real->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), real->format, &r, &g, &b);
	return (r << 16) | (g << 8) | b;
}

uint32 cellColour(int x, int y) {
	return (((x / 10) * 5) << 16) | (((y / 10) * 8) << 8);
}

RgbImage realScreen() {
	return surfaceImage(SDL_GetVideoSurface());
}

TEST_F(SdlStubTest, RealModeIs400x240At16BitsBehindA320x240Surface) {
	SDL_Surface *real = SDL_GetVideoSurface();
	ASSERT_NE(nullptr, real);
	EXPECT_EQ(400, real->w);
	EXPECT_EQ(240, real->h);
	EXPECT_EQ(16, real->format->BitsPerPixel);
	EXPECT_NE(real, _stub._screen);
	EXPECT_EQ(320, _stub._screen->w);
	EXPECT_EQ(240, _stub._screen->h);
	EXPECT_EQ(32, _stub._screen->format->BitsPerPixel);
	EXPECT_EQ(0xFF0000u, _stub._screen->format->Rmask);
	EXPECT_EQ(0x00FF00u, _stub._screen->format->Gmask);
	EXPECT_EQ(0x0000FFu, _stub._screen->format->Bmask);
}

TEST_F(SdlStubTest, FlipPlacesThePictureAt40AndLeavesTheSideColumns) {
	std::vector<uint8> pal(256 * 4, 0);
	setPaletteEntry(pal, 1, 255, 0, 0);
	setPaletteEntry(pal, 2, 0, 255, 0);
	setPaletteEntry(pal, 3, 0, 0, 255);
	_stub.setPalette(pal.data(), 256);
	_stub.fillRect(0, 0, 640, 480, 3);
	_stub.fillRect(0, 0, 2, 2, 1);
	_stub.fillRect(638, 478, 2, 2, 2);
	markRealScreen();
	_stub.updateScreen();

	RgbImage expected(400, 240);
	for (int y = 0; y < 240; ++y) {
		for (int x = 0; x < 400; ++x) {
			expected.setPixel(x, y, (x < 40 || x >= 360) ? onRealScreen(kMarker) : onRealScreen(0x0000FF));
		}
	}
	expected.setPixel(40, 0, onRealScreen(0xFF0000));
	expected.setPixel(359, 239, onRealScreen(0x00FF00));
	expectImage(expected, realScreen(), "real");
}

TEST(SdlWrapper, SettingTheModeAnnouncesItselfAndHandsOutTheRequestedSurface) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
	::testing::internal::CaptureStdout();
	SDL_Surface *s = SDL_SetVideoMode(320, 240, 32, SDL_HWSURFACE | SDL_FULLSCREEN);
	EXPECT_EQ("Wrapper SDL_SetVideoMode!\n", ::testing::internal::GetCapturedStdout());
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(320, s->w);
	EXPECT_EQ(240, s->h);
	EXPECT_EQ(32, s->format->BitsPerPixel);
	// The flags are not passed on: the handed-out surface lives in memory.
	EXPECT_EQ(0u, s->flags & SDL_HWSURFACE);
	EXPECT_NE(s, SDL_GetVideoSurface());
	SDL_Quit();
}

TEST(SdlWrapper, LargerRequestLandsAtANegativePositionAndIsClipped) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
	SDL_Surface *s = SDL_SetVideoMode(480, 300, 32, 0);
	ASSERT_NE(nullptr, s);
	// Each 10x10 cell of the surface gets its own colour from its position.
	for (int y = 0; y < s->h; ++y) {
		for (int x = 0; x < s->w; ++x) {
			((uint32 *)((uint8 *)s->pixels + y * s->pitch))[x] = cellColour(x, y);
		}
	}
	markRealScreen();
	EXPECT_EQ(0, SDL_Flip(s));
	// At (-40, -30): the real screen shows the surface from (40, 30) on, edge to edge.
	RgbImage expected(400, 240);
	for (int y = 0; y < 240; ++y) {
		for (int x = 0; x < 400; ++x) {
			expected.setPixel(x, y, onRealScreen(cellColour(x + 40, y + 30)));
		}
	}
	expectImage(expected, realScreen(), "real");
	SDL_Quit();
}

TEST(SdlWrapper, AnySurfaceFlippedIsCopiedCentred) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
	SDL_Surface *handedOut = SDL_SetVideoMode(320, 240, 32, 0);
	ASSERT_NE(nullptr, handedOut);
	SDL_Surface *other = SDL_CreateRGBSurface(0, 100, 50, 32, 0, 0, 0, 0);
	ASSERT_NE(nullptr, other);
	SDL_FillRect(other, 0, 0x00FF00);
	markRealScreen();
	EXPECT_EQ(0, SDL_Flip(other));

	RgbImage expected(400, 240);
	for (int y = 0; y < 240; ++y) {
		for (int x = 0; x < 400; ++x) {
			expected.setPixel(x, y, onRealScreen(kMarker));
		}
	}
	for (int y = 95; y < 145; ++y) {
		for (int x = 150; x < 250; ++x) {
			expected.setPixel(x, y, onRealScreen(0x00FF00));
		}
	}
	expectImage(expected, realScreen(), "other");

	// Freeing the handed-out surface keeps the real screen for other surfaces.
	SDL_FreeSurface(handedOut);
	ASSERT_NE(nullptr, SDL_GetVideoSurface());
	SDL_FillRect(other, 0, 0x0000FF);
	EXPECT_EQ(0, SDL_Flip(other));
	EXPECT_EQ(onRealScreen(0x0000FF), realScreen().pixel(150, 95));
	SDL_FreeSurface(other);
	SDL_Quit();
}

TEST(SdlWrapper, FlipWithoutAVideoModeFailsInsteadOfCrashing) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	SDL_Surface *s = SDL_CreateRGBSurface(0, 8, 8, 32, 0, 0, 0, 0);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(-1, SDL_Flip(s));
	// After the mode has been set and SDL shut down again, the old screen is gone.
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
	ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 32, 0));
	SDL_Quit();
	EXPECT_EQ(-1, SDL_Flip(s));
	SDL_FreeSurface(s);
}

TEST(SdlWrapper, SettingTheModeAgainReplacesTheHandedOutSurface) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
	SDL_Surface *first = SDL_SetVideoMode(320, 240, 32, 0);
	ASSERT_NE(nullptr, first);
	SDL_Surface *second = SDL_SetVideoMode(160, 120, 32, 0);
	ASSERT_NE(nullptr, second);
	EXPECT_EQ(160, second->w);
	SDL_FillRect(second, 0, 0xFFFFFF);
	markRealScreen();
	EXPECT_EQ(0, SDL_Flip(second));
	EXPECT_EQ(onRealScreen(0xFFFFFF), realScreen().pixel(120, 60));
	EXPECT_EQ(onRealScreen(kMarker), realScreen().pixel(119, 60));
	SDL_Quit();
}

} // namespace

namespace {

// The real screen as a flip of the whole surface would leave it.
class WholeFlip {
public:
	explicit WholeFlip(SDL_Surface *real) {
		_s = SDL_CreateRGBSurface(0, real->w, real->h, 16, real->format->Rmask, real->format->Gmask, real->format->Bmask, 0);
		SDL_BlitSurface(real, 0, _s, 0);
	}
	~WholeFlip() { SDL_FreeSurface(_s); }
	void flip(SDL_Surface *shown) {
		SDL_Rect at = { 40, 0, 0, 0 };
		SDL_UpperBlit(shown, 0, _s, &at);
	}
	SDL_Surface *surface() const { return _s; }

private:
	SDL_Surface *_s;
};

// Pixels of the handed-out surface written directly, each change a patch of
// its own size somewhere on it.
void paintPatch(SDL_Surface *s, int x, int y, int w, int h, uint32 seed) {
	for (int j = y; j < y + h && j < s->h; ++j) {
		uint32 *row = (uint32 *)((uint8 *)s->pixels + j * s->pitch);
		for (int i = x; i < x + w && i < s->w; ++i) {
			row[i] = (seed * 2654435761u + i * 40503u + j * 977u) & 0xFFFFFF;
		}
	}
}

} // namespace

// A flip converts only what changed since the previous one, yet every flip
// must leave the real screen exactly as converting the whole surface would:
// single pixels at both ends of a row, patches, rows, the whole surface, a
// change undone, and a film's overlay.
TEST_F(SdlStubTest, EveryFlipLeavesTheRealScreenAsAWholeConversionWould) {
	SDL_Surface *real = SDL_GetVideoSurface();
	SDL_Surface *s = _stub._screen;
	markRealScreen();
	WholeFlip whole(real);
	struct Patch {
		int x, y, w, h;
	};
	const std::vector<std::vector<Patch>> steps = {
		{ { 0, 0, 320, 240 } },
		{},
		{ { 0, 0, 1, 1 } },
		{ { 319, 239, 1, 1 }, { 0, 239, 1, 1 } },
		{ { 7, 3, 1, 1 }, { 300, 3, 2, 1 } },
		{ { 100, 50, 37, 90 }, { 10, 60, 5, 5 }, { 200, 200, 120, 40 } },
		{ { 0, 120, 320, 1 } },
		{ { 33, 0, 9, 240 } },
	};
	uint32 seed = 1;
	for (size_t n = 0; n < steps.size(); ++n) {
		for (const Patch &p : steps[n]) {
			paintPatch(s, p.x, p.y, p.w, p.h, seed++);
		}
		ASSERT_EQ(0, SDL_Flip(s));
		whole.flip(s);
		expectImage(surfaceImage(whole.surface()), surfaceImage(real), ("flip-step-" + std::to_string(n)).c_str());
	}
	// A pixel changed and changed back between two flips is one the screen already shows.
	uint32 *pixel = (uint32 *)s->pixels + 5;
	const uint32 kept = *pixel;
	*pixel ^= 0x00FF00;
	*pixel = kept;
	SDL_Flip(s);
	whole.flip(s);
	expectImage(surfaceImage(whole.surface()), surfaceImage(real), "flip-undone");

	// A film draws through the overlay into the handed-out surface.
	_stub.setYUV(true, 160, 100);
	int pitch = 0;
	uint8 *yuv = _stub.lockYUV(&pitch);
	ASSERT_NE(nullptr, yuv);
	for (int y = 0; y < 100; ++y) {
		for (int x = 0; x < 2 * 160; ++x) {
			yuv[y * pitch + x] = (uint8)(x * 3 + y);
		}
	}
	_stub.unlockYUV();
	whole.flip(s);
	expectImage(surfaceImage(whole.surface()), surfaceImage(real), "flip-overlay");
	_stub.setYUV(false, 0, 0);
	// And the engine's picture over it again, through the back end's own presentation.
	_stub.setPalette(distinctPalette().data(), 256);
	_stub.fillRect(100, 100, 64, 64, 77);
	_stub.updateScreen();
	whole.flip(s);
	expectImage(surfaceImage(whole.surface()), surfaceImage(real), "flip-after-overlay");
}

namespace {

uint32 mapTestColour(const void *format, uint8 r, uint8 g, uint8 b) {
	return SDL_MapRGB((const SDL_PixelFormat *)format, r, g, b);
}

// Draws on the back end and on the straightforward reference alike.
class TwoPictures {
public:
	explicit TwoPictures(SystemStub_SDL &stub) : _stub(stub) {
		const SDL_PixelFormat *f = stub._fmt;
		_reference.create(640, 480, f->Rmask | f->Bmask, f->Gmask);
	}
	void setPalette(const std::vector<uint8> &pal) {
		_stub.setPalette(pal.data(), 256);
		_reference.setPalette(pal.data(), 256, mapTestColour, _stub._fmt);
	}
	void copyRect(int x, int y, int w, int h, const std::vector<uint8> &buf, int pitch, bool transparent = false) {
		_stub.copyRect(x, y, w, h, buf.data(), pitch, transparent);
		_reference.copyRect(x, y, w, h, buf.data(), pitch, transparent);
	}
	void fillRect(int x, int y, int w, int h, uint8 color) {
		_stub.fillRect(x, y, w, h, color);
		_reference.fillRect(x, y, w, h, color);
	}
	void darkenRect(int x, int y, int w, int h) {
		_stub.darkenRect(x, y, w, h);
		_reference.darkenRect(x, y, w, h);
	}
	void updateScreen() {
		_stub.updateScreen();
		_reference.present();
	}
	// The real screen the reference's frames would give: the 320x240 screen
	// at (40, 0), the marked side columns untouched.
	RgbImage expectedRealScreen() const {
		RgbImage image(400, 240);
		for (int y = 0; y < 240; ++y) {
			for (int x = 0; x < 400; ++x) {
				const bool inside = x >= 40 && x < 360;
				image.setPixel(x, y, inside ? onRealScreen(_reference.screen()[y * 320 + x - 40] & 0xFFFFFF) : onRealScreen(kMarker));
			}
		}
		return image;
	}

private:
	SystemStub_SDL &_stub;
	ReferencePicture _reference;
};

// The engine's whole composed picture, bottom-up, index (x + 3y) % 251 + 1
// with the given pixels (top-down coordinates) changed to `index`.
struct Pixel {
	int x, y;
	uint8 index;
};

std::vector<uint8> composedPicture(const std::vector<Pixel> &changes) {
	std::vector<uint8> buf(640 * 480);
	for (int y = 0; y < 480; ++y) {
		for (int x = 0; x < 640; ++x) {
			buf[(479 - y) * 640 + x] = (uint8)((x + 3 * y) % 251 + 1);
		}
	}
	for (const Pixel &p : changes) {
		buf[(479 - p.y) * 640 + p.x] = p.index;
	}
	return buf;
}

} // namespace

// A tick copies the whole picture though only a few pixels of it changed:
// the back end then writes and converts only those, and the real screen must
// still show exactly what presenting the whole picture gives, whatever came
// between (a film, a partial frame, a darkening, a palette change).
TEST_F(SdlStubTest, WholePictureFramesWithFewChangesShowExactlyTheWholePicture) {
	markRealScreen();
	TwoPictures pictures(_stub);
	pictures.setPalette(distinctPalette());
	// Changes at both ends of rows and columns, at odd places only (which the
	// half-size screen never shows), and more separate bands than a flip note holds.
	std::vector<Pixel> many;
	for (int i = 0; i < 40; ++i) {
		many.push_back({ (i * 97) % 640, i * 12, (uint8)(200 + i % 50) });
	}
	const std::vector<std::vector<Pixel>> ticks = {
		{},
		{},
		{ { 0, 0, 7 } },
		{ { 639, 479, 9 }, { 638, 478, 9 }, { 0, 478, 3 } },
		{ { 1, 1, 5 }, { 3, 7, 5 } },
		{ { 100, 200, 1 }, { 101, 200, 1 }, { 102, 200, 1 }, { 100, 202, 2 }, { 400, 10, 4 } },
		many,
		{},
	};
	for (size_t n = 0; n < ticks.size(); ++n) {
		pictures.copyRect(0, 0, 640, 480, composedPicture(ticks[n]), 640);
		pictures.updateScreen();
		expectImage(pictures.expectedRealScreen(), realScreen(), ("tick-" + std::to_string(n)).c_str());
	}

	// A film frame over the screen, then the scene again.
	_stub.setYUV(true, 160, 100);
	int pitch = 0;
	uint8 *yuv = _stub.lockYUV(&pitch);
	ASSERT_NE(nullptr, yuv);
	memset(yuv, 0x80, pitch * 100);
	_stub.unlockYUV();
	_stub.setYUV(false, 0, 0);
	pictures.copyRect(0, 0, 640, 480, composedPicture({}), 640);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "after-film");

	// A frame of a few rectangles, at odd places too, then a whole one.
	const std::vector<uint8> patch(9 * 9, 33);
	pictures.copyRect(3, 5, 9, 9, patch, 9);
	pictures.copyRect(200, 100, 9, 9, patch, 9, true);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "partial");
	pictures.copyRect(0, 0, 640, 480, composedPicture({ { 50, 50, 50 } }), 640);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "after-partial");

	// The dialogue's way: the whole picture darkened, then the scene back.
	pictures.copyRect(0, 0, 640, 480, composedPicture({}), 640);
	pictures.darkenRect(0, 0, 640, 480);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "darkened");
	pictures.copyRect(0, 0, 640, 480, composedPicture({}), 640);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "undarkened");

	// A new palette recolours only what is drawn after it.
	std::vector<uint8> other = distinctPalette();
	for (int i = 1; i < 256; ++i) {
		setPaletteEntry(other, i, (uint8)(255 - i), (uint8)(i / 2), (uint8)(7 * i));
	}
	pictures.setPalette(other);
	pictures.copyRect(0, 0, 640, 480, composedPicture({ { 320, 240, 77 }, { 10, 400, 78 } }), 640);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "new-palette");

	// Another palette over a picture drawn whole under the previous one and
	// not drawn again yet: what is drawn over parts of its rows must leave
	// the rest of them in the previous palette's colours.
	pictures.setPalette(distinctPalette());
	pictures.fillRect(100, 100, 50, 50, 9);
	pictures.darkenRect(300, 300, 40, 41);
	pictures.copyRect(500, 20, 9, 9, patch, 9, true);
	pictures.copyRect(0, 470, 640, 1, composedPicture({}), 640);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "parts-after-palette");
	pictures.copyRect(0, 0, 640, 480, composedPicture({}), 640);
	pictures.updateScreen();
	expectImage(pictures.expectedRealScreen(), realScreen(), "whole-after-palette");
}
