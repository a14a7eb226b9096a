// The wrapper converts the handed-out surface onto the 16-bit screen itself;
// whatever it converts, whole or in bands at any column, the real screen must
// hold exactly what SDL's own blit makes of the same pixels.
#include "sdl_fixture.h"
#include "platform/flip_note.h"
#include "platform/screen_placement.h"

namespace {

// A fixed sequence of pseudo-random 24-bit colours.
class ColourSequence {
public:
	explicit ColourSequence(uint32 seed) : _state(seed) {}
	uint32 next() {
		_state = _state * 1103515245u + 12345u;
		return (_state >> 4) & 0xFFFFFF;
	}

private:
	uint32 _state;
};

// Red, green and blue each run through all 256 values in the first rows, the
// other channels random; random colours after them, and random bits outside the channels.
void fillWithEveryChannelValue(SDL_Surface *s, ColourSequence &colours) {
	const SDL_PixelFormat *f = s->format;
	const int shifts[3] = { f->Rshift, f->Gshift, f->Bshift };
	const uint32 unused = ~(f->Rmask | f->Gmask | f->Bmask);
	for (int y = 0; y < s->h; ++y) {
		uint32 *row = (uint32 *)((uint8 *)s->pixels + y * s->pitch);
		for (int x = 0; x < s->w; ++x) {
			const int i = y * s->w + x;
			const uint32 c = colours.next();
			uint32 r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
			if (i < 256) {
				r = i;
			} else if (i < 512) {
				g = i - 256;
			} else if (i < 768) {
				b = i - 512;
			}
			const uint32 spare = (colours.next() * 0x01010101u) & unused;
			row[x] = spare | (r << shifts[0]) | (g << shifts[1]) | (b << shifts[2]);
		}
	}
}

// SDL's own blit of a whole surface, or of the rectangle r of it, onto a
// copy of the 400x240 screen.
void sdlBlit(SDL_Surface *s, SDL_Rect *r, SDL_Surface *onto) {
	SDL_Rect at;
	at.x = (Sint16)((onto->w - s->w) / 2 + (r ? r->x : 0));
	at.y = (Sint16)((onto->h - s->h) / 2 + (r ? r->y : 0));
	at.w = 0;
	at.h = 0;
	ASSERT_EQ(0, SDL_UpperBlit(s, r, onto, &at));
}

// The 400x240 screen as it is shown on a real screen at scale n, with its
// top-left corner at (x0, y0).
void expectSamePixels(SDL_Surface *expected, SDL_Surface *real, int n, int x0, int y0, const char *what) {
	ASSERT_EQ(2, real->format->BytesPerPixel);
	int differing = 0;
	for (int y = 0; y < expected->h * n; ++y) {
		for (int x = 0; x < expected->w * n; ++x) {
			const uint32 want = surfacePixel(expected, x / n, y / n);
			const uint32 got = surfacePixel(real, x0 + x, y0 + y);
			if (want != got && differing++ < 5) {
				ADD_FAILURE() << what << ": at (" << x << ", " << y << ") the screen holds " << std::hex << got
							  << ", SDL's blit makes " << want;
			}
		}
	}
	EXPECT_EQ(0, differing) << what;
}

struct Band {
	int x, y, w, h;
};

std::string bandName(const char *what, const Band &b) {
	return std::string(what) + " at " + std::to_string(b.x) + ", " + std::to_string(b.y) + ", width " + std::to_string(b.w);
}

// Odd and even columns and widths, single pixels, whole rows and the corners.
const Band kBands[] = {
	{ 1, 1, 1, 1 }, { 0, 0, 1, 1 }, { 319, 239, 1, 1 }, { 3, 5, 7, 3 }, { 2, 9, 2, 4 }, { 4, 20, 5, 2 },
	{ 0, 30, 320, 1 }, { 1, 40, 319, 3 }, { 0, 50, 319, 2 }, { 17, 100, 301, 13 }, { 150, 200, 2, 39 },
	{ 0, 0, 320, 240 },
};

class ScreenConversion : public ::testing::TestWithParam<int> {
protected:
	void SetUp() override {
		g_displayRequest = { GetParam(), false };
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
		SDL_ShowCursor(SDL_DISABLE);
		_s = SDL_SetVideoMode(320, 240, 32, 0);
		ASSERT_NE(nullptr, _s);
		SDL_Surface *real = SDL_GetVideoSurface();
		const SDL_PixelFormat *f = real->format;
		_expected = SDL_CreateRGBSurface(0, 400, 240, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
		ASSERT_NE(nullptr, _expected);
		SDL_FillRect(_expected, 0, 0);
	}
	void TearDown() override {
		if (_expected) {
			SDL_FreeSurface(_expected);
		}
		SDL_Quit();
		g_displayRequest = { 1, false };
	}
	void expectScreen(const char *what) {
		const ScreenPlacement &p = g_screenPlacement;
		expectSamePixels(_expected, SDL_GetVideoSurface(), p.scale, p.x, p.y, what);
	}
	// The handed-out surface filled and flipped whole, and SDL's blit of it.
	void flipEveryChannelValue(ColourSequence &colours) {
		fillWithEveryChannelValue(_s, colours);
		sdlBlit(_s, 0, _expected);
		ASSERT_EQ(0, SDL_Flip(_s));
	}
	// New colours in band b of the handed-out surface, and SDL's blit of them.
	void repaint(const Band &b, ColourSequence &colours) {
		for (int y = b.y; y < b.y + b.h; ++y) {
			uint32 *row = (uint32 *)((uint8 *)_s->pixels + y * _s->pitch);
			for (int x = b.x; x < b.x + b.w; ++x) {
				row[x] = colours.next() | 0xA5000000u;
			}
		}
		SDL_Rect r = { (Sint16)b.x, (Sint16)b.y, (Uint16)b.w, (Uint16)b.h };
		sdlBlit(_s, &r, _expected);
	}

	SDL_Surface *_s = nullptr;
	SDL_Surface *_expected = nullptr;
};

TEST_P(ScreenConversion, AWholeFlipHoldsSdlsOwnBlitOfEveryChannelValue) {
	ColourSequence colours(1);
	flipEveryChannelValue(colours);
	expectScreen("whole flip");
}

TEST_P(ScreenConversion, ComparedBandsAtAnyColumnHoldSdlsOwnBlit) {
	ColourSequence colours(2);
	flipEveryChannelValue(colours);
	for (const Band &b : kBands) {
		repaint(b, colours);
		ASSERT_EQ(0, SDL_Flip(_s));
		expectScreen(bandName("band", b).c_str());
	}
}

TEST_P(ScreenConversion, NotedBandsAtAnyColumnHoldSdlsOwnBlit) {
	ColourSequence colours(3);
	flipEveryChannelValue(colours);
	for (const Band &b : kBands) {
		repaint(b, colours);
		g_flipNote.surface = _s;
		g_flipNote.changes.known = true;
		g_flipNote.changes.count = 1;
		g_flipNote.changes.bands[0] = { (int16)b.x, (int16)b.y, (uint16)b.w, (uint16)b.h };
		ASSERT_EQ(0, SDL_Flip(_s));
		expectScreen(bandName("noted band", b).c_str());
	}
}

// Any other 32-bit surface is converted whole, through its own channel order.
TEST_P(ScreenConversion, ASurfaceOfAnotherChannelOrderHoldsSdlsOwnBlit) {
	const uint32 masks[][3] = { { 0x0000FF, 0x00FF00, 0xFF0000 }, { 0xFF000000, 0x00FF0000, 0x0000FF00 },
		{ 0x00FF00, 0xFF000000, 0x0000FF } };
	ColourSequence colours(4);
	for (const auto &m : masks) {
		SDL_Surface *other = SDL_CreateRGBSurface(0, 301, 239, 32, m[0], m[1], m[2], 0);
		ASSERT_NE(nullptr, other);
		fillWithEveryChannelValue(other, colours);
		sdlBlit(other, 0, _expected);
		EXPECT_EQ(0, SDL_Flip(other));
		expectScreen("another channel order");
		SDL_FreeSurface(other);
	}
}

INSTANTIATE_TEST_SUITE_P(Scales, ScreenConversion, ::testing::Values(1, 2));

} // namespace
