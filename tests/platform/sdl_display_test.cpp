// The SDL back end's picture: palette conversion, the rectangle operations
// with their clipping, the dirty-rectangle limit and the half-size screen.
#include "sdl_fixture.h"
#include "support/headless_stub.h"

namespace {

// Fills the rectangle of a 320x240 expected screen.
void fillExpected(RgbImage &image, int x, int y, int w, int h, uint32 colour) {
	// Coordinates are in pixels of whichever image is passed, so 640x480 picture images work too.
	// The ranges are half-open, and nothing is clipped here.
	for (int j = y; j < y + h; ++j) {
		for (int i = x; i < x + w; ++i) {
			image.setPixel(i, j, colour);
		}
	}
}

TEST_F(SdlStubTest, PictureIsAFixedBufferOfDisplayPixelsClearedToBlack) {
	// The size is in bytes: 640 * 480 pixels of 4 bytes each make 1228800.
	EXPECT_EQ(1228800, _stub._picture._offscreenSize);
	EXPECT_EQ(640, _stub._picture._screenW);
	EXPECT_EQ(480, _stub._picture._screenH);
	EXPECT_EQ(320, _stub._screen->w);
	EXPECT_EQ(240, _stub._screen->h);
	EXPECT_EQ(32, _stub._screen->format->BitsPerPixel);
	expectImage(RgbImage(640, 480), picture(), "picture");
	// The first update presents everything, painting over what was on screen.
	SDL_FillRect(_stub._screen, 0, SDL_MapRGB(_stub._fmt, 9, 9, 9));
	_stub.updateScreen();
	expectImage(RgbImage(320, 240), screen());
}

class PaletteSizeTest : public SdlStubTest, public ::testing::WithParamInterface<int> {
};

// The distinct palette goes in first, so that entries from n upwards have a recognisable old value
// to keep. With n = 2, entry 1 turns white, entry 2 stays 0x02FD06, and entry 0 is black although
// both palettes give it another colour.
TEST_P(PaletteSizeTest, EntryZeroStaysBlackAndLaterEntriesKeepTheirValues) {
	const int n = GetParam();
	setPalette(distinctPalette());
	std::vector<uint8> white(256 * 4, 0xFF);
	_stub.setPalette(white.data(), n);
	EXPECT_EQ(0u, _stub._picture._pal[0]);
	for (int i = 1; i < 256; ++i) {
		const uint32 expected = i < n ? 0xFFFFFFu : distinctColour(i);
		ASSERT_EQ(expected, _stub._picture._pal[i]) << "entry " << i;
	}
	_stub.fillRect(0, 0, 640, 480, 0);
	_stub.updateScreen();
	expectImage(RgbImage(320, 240), screen());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaletteSizeTest, ::testing::Values(0, 1, 2, 255, 256));

// Pixels hold the colour looked up when they were drawn, not the palette index. The first square
// therefore stays 0x05FA0F after entry 5 becomes 0x00C800, and just the second one takes the new
// colour.
TEST_F(SdlStubTest, PaletteChangeAfterDrawingKeepsOldColoursAndPresentsEverything) {
	setPalette(distinctPalette());
	presentAll();
	_stub.fillRect(10, 10, 4, 4, 5);
	// Empties the list of changed rectangles, so a full repaint afterwards has to be caused by the
	// palette change.
	_stub.updateScreen();

	std::vector<uint8> pal = distinctPalette();
	setPaletteEntry(pal, 5, 0, 200, 0);
	_stub.setPalette(pal.data(), 256);
	_stub.fillRect(20, 20, 4, 4, 5);
	// Only a whole-picture presentation paints over this stray screen pixel.
	((uint32 *)_stub._screen->pixels)[100 * 320 + 100] = 0x00ABCDEF;
	_stub.updateScreen();

	RgbImage expected(320, 240);
	fillExpected(expected, 5, 5, 2, 2, distinctColour(5));
	fillExpected(expected, 10, 10, 2, 2, 0x00C800);
	expectImage(expected, screen());
}

// x to h are the arguments of the fill, cx to ch the rectangle expected in the list. When recorded
// is false the last four are not read.
struct ClipCase {
	int x, y, w, h;
	bool recorded;
	int cx, cy, cw, ch;
};

class ClipTest : public SdlStubTest, public ::testing::WithParamInterface<ClipCase> {
};

// A negative x or y moves to 0 while the size stays: x = -10 with width 100 gives columns 0 to 99,
// not 0 to 89. The right and bottom edges do cut, so x = 600 with width 100 leaves 40 columns.
TEST_P(ClipTest, RectangleIsClippedToThePictureWithoutShrinkingOnTheLeftOrTop) {
	const ClipCase &c = GetParam();
	setPalette(distinctPalette());
	presentAll();
	_stub.fillRect(c.x, c.y, c.w, c.h, 7);
	if (!c.recorded) {
		EXPECT_EQ(0, _stub._picture._blitRectsCount);
		expectImage(RgbImage(640, 480), picture(), "picture");
		return;
	}
	ASSERT_EQ(1, _stub._picture._blitRectsCount);
	const DirtyRect &r = _stub._picture._blitRects[0];
	EXPECT_EQ(c.cx, r.x);
	EXPECT_EQ(c.cy, r.y);
	EXPECT_EQ(c.cw, r.w);
	EXPECT_EQ(c.ch, r.h);
	RgbImage expected(640, 480);
	fillExpected(expected, c.cx, c.cy, c.cw, c.ch, distinctColour(7));
	expectImage(expected, picture(), "picture");
}

// A rectangle wholly left of the picture, x = -20 with width 10, is still recorded at column 0.
// The rejected cases start at column 640 or row 480, or have a size of zero or less.
INSTANTIATE_TEST_SUITE_P(Cases, ClipTest, ::testing::Values(
	ClipCase{ 100, 50, 20, 10, true, 100, 50, 20, 10 },
	ClipCase{ -10, 5, 100, 20, true, 0, 5, 100, 20 },
	ClipCase{ -20, 0, 10, 10, true, 0, 0, 10, 10 },
	ClipCase{ 600, 0, 100, 10, true, 600, 0, 40, 10 },
	ClipCase{ 0, -5, 10, 20, true, 0, 0, 10, 20 },
	ClipCase{ 0, 470, 10, 20, true, 0, 470, 10, 10 },
	ClipCase{ -50, -50, 800, 600, true, 0, 0, 640, 480 },
	ClipCase{ 640, 0, 10, 10, false, 0, 0, 0, 0 },
	ClipCase{ 0, 480, 10, 10, false, 0, 0, 0, 0 },
	ClipCase{ 5, 5, 0, 4, false, 0, 0, 0, 0 },
	ClipCase{ 5, 5, 4, -3, false, 0, 0, 0, 0 }));

// A 100x4 source whose byte at (column j, stored row r) is 1 + j + r.
std::vector<uint8> numberedSource(int w, int h) {
	// Rows are packed without padding, so callers pass w as the pitch. Column 2 of stored row 3
	// holds 6. With the sizes used here values stay between 1 and 139, so none wraps and none is
	// index 0, the transparent one.
	std::vector<uint8> src(w * h);
	for (int r = 0; r < h; ++r) {
		for (int j = 0; j < w; ++j) {
			src[r * w + j] = (uint8)(1 + j + r);
		}
	}
	return src;
}

// Picture rows run from the last stored row to the first: row 100 shows stored row 3, so pixel (0,
// 100) has index 1 + 0 + 3 = 4.
TEST_F(SdlStubTest, CopyIsBottomUpAndClippingNeverShiftsTheSource) {
	setPalette(distinctPalette());
	const std::vector<uint8> src = numberedSource(100, 4);
	// Clipped on the left: columns 0..99 come from source columns 0..99.
	_stub.copyRect(-10, 100, 100, 4, src.data(), 100);
	// Clipped at the top: the rows still come from the last stored row up.
	_stub.copyRect(200, -2, 100, 4, src.data(), 100);
	// Clipped at the bottom: the two rows come from the first two stored rows.
	_stub.copyRect(400, 478, 100, 4, src.data(), 100);

	RgbImage expected(640, 480);
	for (int i = 0; i < 4; ++i) {
		for (int j = 0; j < 100; ++j) {
			const int storedRow = 3 - i;
			expected.setPixel(j, 100 + i, distinctColour(1 + j + storedRow));
			expected.setPixel(200 + j, i, distinctColour(1 + j + storedRow));
			// Just rows 478 and 479 exist for the third copy. Its height is cut to 2 before the
			// order is reversed, so they show stored rows 1 and 0; reversing the full height would
			// give rows 3 and 2.
			if (i < 2) {
				expected.setPixel(400 + j, 478 + i, distinctColour(1 + j + (1 - i)));
			}
		}
	}
	expectImage(expected, picture(), "picture");
}

TEST_F(SdlStubTest, TransparentCopyOfZerosChangesNothingButStillRecordsItsRectangle) {
	setPalette(distinctPalette());
	_stub.fillRect(0, 0, 640, 480, 9);
	// Takes the background fill off the list, so the single entry checked below belongs to the
	// transparent copy.
	presentAll();
	const std::vector<uint8> zeros(16 * 8, 0);
	_stub.copyRect(20, 30, 16, 8, zeros.data(), 16, true);
	ASSERT_EQ(1, _stub._picture._blitRectsCount);
	EXPECT_EQ(20, _stub._picture._blitRects[0].x);
	EXPECT_EQ(16, _stub._picture._blitRects[0].w);
	expectImage(RgbImage(640, 480, 9, 246, 27), picture(), "picture");

	// Without transparency the same source paints index 0, which is black.
	_stub.copyRect(20, 30, 16, 8, zeros.data(), 16, false);
	RgbImage expected(640, 480, 9, 246, 27);
	fillExpected(expected, 20, 30, 16, 8, 0);
	expectImage(expected, picture(), "opaque");
}

// 255 becomes 127, 128 becomes 64 and 1 becomes 0, which makes 0x7F4000. Shifting the packed pixel
// as a whole pushes the lowest red bit into green, so the result also shows that this bit is
// masked away.
TEST_F(SdlStubTest, DarkenHalvesEachChannelRoundingDown) {
	std::vector<uint8> pal(256 * 4, 0);
	setPaletteEntry(pal, 1, 255, 128, 1);
	_stub.setPalette(pal.data(), 256);
	_stub.fillRect(0, 0, 640, 480, 1);
	_stub.darkenRect(100, 100, 200, 100);
	EXPECT_EQ(0x7F4000u, _stub._picture._offscreen[150 * 640 + 150]);
	_stub.updateScreen();
	RgbImage expected(320, 240, 255, 128, 1);
	fillExpected(expected, 50, 50, 100, 50, 0x7F4000);
	expectImage(expected, screen());
}

TEST_F(SdlStubTest, OddColumnRectangleSamplesTheOddColumns) {
	setPalette(distinctPalette());
	presentAll();
	const std::vector<uint8> src = numberedSource(6, 4);
	_stub.copyRect(11, 21, 6, 4, src.data(), 6);
	_stub.updateScreen();
	// Screen column 5 + m takes picture column 11 + 2m; row 10 + k takes row 21 + 2k.
	RgbImage expected(320, 240);
	for (int k = 0; k < 2; ++k) {
		for (int m = 0; m < 3; ++m) {
			// Picture row 21 is the first row of the bottom-up copy, stored row 3, and row 23 is
			// stored row 1. Screen pixel (5, 10) thus has index 1 + 0 + 3 = 4, and (7, 11) has 1 +
			// 4 + 1 = 6.
			const int storedRow = 3 - 2 * k;
			expected.setPixel(5 + m, 10 + k, distinctColour(1 + 2 * m + storedRow));
		}
	}
	expectImage(expected, screen());
}

// Both fills are recorded, but a side of 1 halves to 0 screen pixels, so the update has nothing to
// paint for them.
TEST_F(SdlStubTest, RectangleOfWidthOrHeightOnePresentsNothing) {
	setPalette(distinctPalette());
	presentAll();
	_stub.fillRect(10, 10, 1, 40, 3);
	_stub.fillRect(30, 10, 40, 1, 3);
	EXPECT_EQ(2, _stub._picture._blitRectsCount);
	_stub.updateScreen();
	expectImage(RgbImage(320, 240), screen());
}

// The three operations share one limit; the two that warn name themselves.
struct LimitCase {
	const char *name;
	// Null means that the operation drops the rectangle without a message.
	const char *warning;
};

class DirtyLimitTest : public SdlStubTest, public ::testing::WithParamInterface<LimitCase> {
protected:
	// Places rectangle i on a grid of 25 per row, 24 pixels apart, so that no two touch. Even
	// positions and a 2x2 size make each one a single screen pixel. Rectangle 50, the first over
	// the limit, lands at (0, 48).
	void draw(const char *op, int i) {
		const uint8 src[4] = { 2, 2, 2, 2 };
		const int x = (i % 25) * 24;
		const int y = (i / 25) * 24;
		if (strcmp(op, "fillRect") == 0) {
			_stub.fillRect(x, y, 2, 2, 2);
		} else if (strcmp(op, "copyRect") == 0) {
			_stub.copyRect(x, y, 2, 2, src, 2);
		} else {
			_stub.darkenRect(x, y, 2, 2);
		}
	}
};

TEST_P(DirtyLimitTest, FiftyRectanglesArePresentedAndTheFiftyFirstIsDropped) {
	const LimitCase &c = GetParam();
	setPalette(distinctPalette());
	const bool darken = strcmp(c.name, "darkenRect") == 0;
	if (darken) {
		// Darkening black would show nothing, so this case starts from index 255, 0xFF00FD. The
		// update that follows clears the fill from the list, leaving all 50 places free.
		_stub.fillRect(0, 0, 640, 480, 255);
	}
	presentAll();
	::testing::internal::CaptureStderr();
	for (int i = 0; i < 51; ++i) {
		draw(c.name, i);
	}
	const std::string messages = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(50, _stub._picture._blitRectsCount);
	if (c.warning) {
		EXPECT_EQ(std::string("WARNING: ") + c.warning + "!\n", messages);
	} else {
		EXPECT_EQ("", messages);
	}
	_stub.updateScreen();

	const uint32 base = darken ? distinctColour(255) : 0;
	// 0xFF00FD shifted right is 0x7F807E; the mask removes the red bit that slipped into green and
	// leaves 0x7F007E.
	const uint32 drawn = darken ? ((distinctColour(255) >> 1) & 0x7F7F7F) : distinctColour(2);
	RgbImage expected(320, 240);
	fillExpected(expected, 0, 0, 320, 240, base);
	for (int i = 0; i < 50; ++i) {
		expected.setPixel((i % 25) * 12, (i / 25) * 12, drawn);
	}
	expectImage(expected, screen());
	// The dropped rectangle was not drawn into the picture either.
	EXPECT_EQ(base, _stub._picture._offscreen[48 * 640] & 0xFFFFFF);

	// The next frame has room again.
	draw(c.name, 50);
	EXPECT_EQ(1, _stub._picture._blitRectsCount);
}

INSTANTIATE_TEST_SUITE_P(Operations, DirtyLimitTest, ::testing::Values(
	LimitCase{ "fillRect", nullptr },
	LimitCase{ "copyRect", "SystemStub_SDL::copyRect() Too many blit rects, you may experience graphical glitches" },
	LimitCase{ "darkenRect", "SystemStub_SDL::darkenRect() Too many blit rects, you may experience graphical glitches" }),
	[](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

TEST_F(SdlStubTest, PaletteOfMoreThan256EntriesIsRefused) {
	std::vector<uint8> pal(257 * 4, 0xFF);
	::testing::internal::CaptureStderr();
	EXPECT_THROW(_stub.setPalette(pal.data(), 257), CheckFailure);
	EXPECT_EQ("ERROR: n <= 256!\n", ::testing::internal::GetCapturedStderr());
}

// Y 235 with neutral chroma is white in the studio range the converter uses.
void fillOverlay(uint8 *p, int pitch, int h, uint8 y) {
	// Chroma sits in the even bytes and brightness in the odd ones, two bytes per pixel.
	for (int row = 0; row < h; ++row) {
		for (int i = 0; i < pitch; ++i) {
			p[row * pitch + i] = (i & 1) ? y : 128;
		}
	}
}

struct OverlayCase {
	int w, h;
	int x, y, dw, dh;
};

class OverlayTest : public SdlStubTest, public ::testing::WithParamInterface<OverlayCase> {
};

// 160x60 doubles to 320x120 and is centred at row (240 - 120) / 2 = 60. 200x120 would double to
// 400x240, wider than the screen, so it keeps its own size with margins of 60 on each side.
TEST_P(OverlayTest, OverlayIsShownCentredAndDoubledWhenTheDoubleFits) {
	const OverlayCase &c = GetParam();
	presentAll();
	_stub.setYUV(true, c.w, c.h);
	int pitch = 0;
	uint8 *p = _stub.lockYUV(&pitch);
	ASSERT_NE(nullptr, p);
	EXPECT_EQ(c.w * 2, pitch);
	fillOverlay(p, pitch, c.h, 235);
	_stub.unlockYUV();

	RgbImage shown = screen();
	// Compare brightness only: the converter's exact white is its own business.
	RgbImage expected(320, 240);
	RgbImage actual(320, 240);
	fillExpected(expected, c.x, c.y, c.dw, c.dh, 0xFFFFFF);
	for (int y = 0; y < 240; ++y) {
		for (int x = 0; x < 320; ++x) {
			actual.setPixel(x, y, shown.at(x, y)[1] > 200 ? 0xFFFFFF : 0);
		}
	}
	expectImage(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayTest, ::testing::Values(
	OverlayCase{ 320, 200, 0, 20, 320, 200 },
	OverlayCase{ 160, 100, 0, 20, 320, 200 },
	OverlayCase{ 160, 60, 0, 60, 320, 120 },
	OverlayCase{ 200, 120, 60, 60, 200, 120 },
	// Larger than the screen: clipped to it instead of written past its pixels.
	OverlayCase{ 320, 241, 0, 0, 320, 240 },
	OverlayCase{ 322, 200, 0, 20, 320, 200 }));

// The pitch pointer may be null, and a refused lock leaves the caller's pitch untouched, shown by
// the -1. Switching the overlay off clears _yuv, after which locking fails as it did at the start.
TEST_F(SdlStubTest, OverlayLockIsRefusedWithoutAnOverlayOrWhenHeld) {
	EXPECT_EQ(nullptr, _stub.lockYUV(nullptr));
	_stub.setYUV(true, 320, 200);
	ASSERT_NE(nullptr, _stub.lockYUV(nullptr));
	int pitch = -1;
	EXPECT_EQ(nullptr, _stub.lockYUV(&pitch));
	EXPECT_EQ(-1, pitch);
	_stub.unlockYUV();
	EXPECT_NE(nullptr, _stub.lockYUV(&pitch));
	_stub.unlockYUV();
	_stub.setYUV(false, 0, 0);
	EXPECT_EQ(nullptr, _stub._yuv);
	EXPECT_EQ(nullptr, _stub.lockYUV(&pitch));
}

TEST_F(SdlStubTest, UnlockWithoutLockShowsNothing) {
	presentAll();
	_stub.setYUV(true, 320, 200);
	uint8 *p = _stub.lockYUV(nullptr);
	ASSERT_NE(nullptr, p);
	fillOverlay(p, 640, 200, 235);
	_stub.unlockYUV();
	// Blackening the screen wipes the first showing, so white found at the end would come from the
	// second unlock.
	SDL_FillRect(_stub._screen, 0, 0);
	// Already unlocked: no second showing.
	_stub.unlockYUV();
	expectImage(RgbImage(320, 240), screen());
}

// TearDown switches the overlay off and calls destroy once more, so those calls also run on a back
// end that is already gone.
TEST_F(SdlStubTest, DestroyTwiceIsHarmless) {
	_stub.destroy();
	EXPECT_EQ(nullptr, _stub._picture._offscreen);
	EXPECT_EQ(nullptr, _stub._screen);
	_stub.destroy();
	// Drawing after the end does nothing rather than touch freed memory.
	_stub.fillRect(0, 0, 10, 10, 1);
	_stub.updateScreen();
}

// After either init error every call is a no-op instead of a crash.
struct InitFailureCase {
	const char *name;
	const char *videoDriver;
	int w, h;
	const char *message;
	// The line after it: SDL's own reason, when SDL gave one.
	const char *detail;
};

// Built directly on the library's test class, since the SetUp of SdlStubTest expects init to
// succeed.
class InitFailureTest : public ::testing::TestWithParam<InitFailureCase> {
};

TEST_P(InitFailureTest, ErrorIsReportedAndLeavesEveryCallHarmless) {
	const InitFailureCase &c = GetParam();
	setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	SystemStub_SDL stub;
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(stub.init("Corvane Velmorth", c.w, c.h));
	EXPECT_EQ(std::string("ERROR: ") + c.message + "!\n" + c.detail, ::testing::internal::GetCapturedStderr());
	EXPECT_EQ(nullptr, stub._screen);
	EXPECT_EQ(nullptr, stub._picture._offscreen);

	std::vector<uint8> pal = distinctPalette();
	const uint8 src[4] = { 1, 2, 3, 4 };
	stub.setPalette(pal.data(), 256);
	stub.fillRect(0, 0, 640, 480, 1);
	stub.copyRect(0, 0, 2, 2, src, 2);
	stub.darkenRect(0, 0, 640, 480);
	stub.updateScreen();
	stub.setYUV(true, 320, 200);
	EXPECT_EQ(nullptr, stub.lockYUV(nullptr));
	stub.unlockYUV();
	stub.setYUV(false, 0, 0);
	stub.processEvents();
	EXPECT_EQ(0, stub._picture._blitRectsCount);
	stub.destroy();
	stub.destroy();
	// SdlStubTest sets this variable without overwriting, so a bad driver name left behind would
	// make later tests in the same process fail.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
}

INSTANTIATE_TEST_SUITE_P(Errors, InitFailureTest, ::testing::Values(
	InitFailureCase{ "NoVideoMode", "no-such-driver", 640, 480, "SystemStub_SDL::init() Unable to allocate _screen buffer",
		"SDL: No available video device\n" },
	// The buffer has room for 640x480 pixels only.
	InitFailureCase{ "PictureTooLarge", "dummy", 640, 481, "SystemStub_SDL::init() Unable to allocate offscreen buffer", "" }),
	[](const ::testing::TestParamInfo<InitFailureCase> &info) { return std::string(info.param.name); });

// The same frames drawn on both platforms; the tests of the engine see the
// picture of the headless one, the player the SDL one.
void drawSampleFrames(SystemStub &stub) {
	// The first frame mixes clipping at all four edges, a transparent copy and a darkened area of
	// odd size. The second asks for 60 fills, ten over the limit, so both platforms must drop the
	// same ones.
	const std::vector<uint8> pal = distinctPalette();
	stub.setPalette(pal.data(), 256);
	const std::vector<uint8> src = numberedSource(100, 40);
	stub.fillRect(0, 0, 640, 480, 200);
	stub.copyRect(-10, -5, 100, 40, src.data(), 100);
	stub.copyRect(590, 460, 100, 40, src.data(), 100, true);
	stub.darkenRect(300, 200, 101, 51);
	stub.updateScreen();
	for (int i = 0; i < 60; ++i) {
		stub.fillRect(i * 10 + 1, 300 + i, 7, 3, (uint8)i);
	}
	stub.updateScreen();
}

TEST_F(SdlStubTest, HeadlessPlatformShowsWhatTheSdlBackEndShows) {
	drawSampleFrames(_stub);
	HeadlessStub headless;
	headless.init("Corvane Velmorth", 640, 480);
	drawSampleFrames(headless);
	// Comparing the full picture as well as the half-size screen tells a difference in drawing
	// from one in presenting.
	expectImage(picture(), headless.presentedPicture(), "picture");
	expectImage(screen(), headless.deviceImage(), "screen");
}

} // namespace
