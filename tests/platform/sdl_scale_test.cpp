// A desktop window larger than the handheld's screen: the 400x240 screen at
// a whole scale, each of its pixels a square of real pixels, and pointer
// positions taken back into the 400x240 screen's. This program exports the
// video-mode wrapper like the game does.
#include "platform/screen_placement.h"
#include "sdl_fixture.h"

namespace {

TEST(ScreenPlacement, WindowsScaleWholeAndAFullScreenTakesTheLargestWholeScaleThatFits) {
	struct Case {
		const char *what;
		DisplayRequest request;
		int desktopW, desktopH;
		ScreenPlacement expected;
	} cases[] = {
		{ "the default", { 1, false }, 0, 0, { 1, 0, 0, 400, 240 } },
		{ "a window at 3", { 3, false }, 1920, 1080, { 3, 0, 0, 1200, 720 } },
		{ "a window at 4", { 4, false }, 0, 0, { 4, 0, 0, 1600, 960 } },
		{ "below 1", { 0, false }, 0, 0, { 1, 0, 0, 400, 240 } },
		{ "above 4", { 9, false }, 0, 0, { 4, 0, 0, 1600, 960 } },
		{ "full screen 1920x1080", { 1, true }, 1920, 1080, { 4, 160, 60, 1920, 1080 } },
		{ "full screen 1024x768: the width decides", { 1, true }, 1024, 768, { 2, 112, 144, 1024, 768 } },
		{ "full screen 800x480", { 3, true }, 800, 480, { 2, 0, 0, 800, 480 } },
		{ "full screen smaller than the screen", { 1, true }, 320, 200, { 1, 0, 0, 400, 240 } },
		{ "full screen of unknown size", { 2, true }, 0, 0, { 2, 0, 0, 800, 480 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ScreenPlacement p = placeScreen(c.request, c.desktopW, c.desktopH);
		EXPECT_EQ(p.scale, c.expected.scale);
		EXPECT_EQ(p.x, c.expected.x);
		EXPECT_EQ(p.y, c.expected.y);
		EXPECT_EQ(p.realW, c.expected.realW);
		EXPECT_EQ(p.realH, c.expected.realH);
	}
}

TEST(ScreenPlacement, RealPositionsComeBackOnTheScreenAndTheBlackAroundItFallsOutside) {
	const ScreenPlacement full = placeScreen({ 1, true }, 1920, 1080);
	struct Case {
		int x, y, sx, sy;
	} cases[] = {
		{ 160, 60, 0, 0 }, { 163, 63, 0, 0 }, { 164, 64, 1, 1 }, { 1759, 1019, 399, 239 },
		{ 159, 60, -1, 0 }, { 0, 0, -40, -15 }, { 1760, 1020, 400, 240 },
	};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		realToDeviceScreen(full, &x, &y);
		EXPECT_EQ(x, c.sx) << c.x << "," << c.y;
		EXPECT_EQ(y, c.sy) << c.x << "," << c.y;
	}
}

// What the real screen's 16-bit pixels make of a colour.
uint32 shown(uint32 rgb) {
	SDL_Surface *real = SDL_GetVideoSurface();
	uint8 r, g, b;
	SDL_GetRGB(SDL_MapRGB(real->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), real->format, &r, &g, &b);
	return (r << 16) | (g << 8) | b;
}

class ScaledWindow : public SdlStubTest, public ::testing::WithParamInterface<int> {
protected:
	void SetUp() override {
		g_displayRequest = { GetParam(), false };
		SdlStubTest::SetUp();
		// The desktop's pointer is SDL's own, drawn into the real screen on
		// the dummy driver: these tests look at the screen's pixels alone.
		SDL_ShowCursor(SDL_DISABLE);
	}
	void TearDown() override {
		SDL_ShowCursor(SDL_ENABLE);
		SdlStubTest::TearDown();
		g_displayRequest = { 1, false };
	}

	// The real screen as the 400x240 screen would look at scale 1, each
	// pixel made a square.
	void expectScaledScreen(const RgbImage &device) {
		const int n = GetParam();
		RgbImage expected(400 * n, 240 * n);
		for (int y = 0; y < expected.h; ++y) {
			for (int x = 0; x < expected.w; ++x) {
				expected.setPixel(x, y, device.pixel(x / n, y / n));
			}
		}
		expectImage(expected, surfaceImage(SDL_GetVideoSurface()), "real");
	}
};

TEST_P(ScaledWindow, ShowsTheScreenInWholePixelsAndFollowsEachChange) {
	const int n = GetParam();
	SDL_Surface *real = SDL_GetVideoSurface();
	ASSERT_NE(nullptr, real);
	EXPECT_EQ(real->w, 400 * n);
	EXPECT_EQ(real->h, 240 * n);
	std::vector<uint8> pal(256 * 4, 0);
	setPaletteEntry(pal, 1, 0xF8, 0, 0);
	setPaletteEntry(pal, 2, 0, 0xFC, 0);
	setPaletteEntry(pal, 3, 0, 0, 0xF8);
	setPaletteEntry(pal, 4, 0xF8, 0xFC, 0xF8);
	setPalette(pal);
	_stub.fillRect(0, 0, 640, 480, 3);
	_stub.fillRect(0, 0, 320, 240, 1);
	_stub.fillRect(320, 240, 320, 240, 2);
	_stub.updateScreen();
	// The picture at half size from x = 40, black at the sides.
	RgbImage device(400, 240);
	for (int y = 0; y < 240; ++y) {
		for (int x = 40; x < 360; ++x) {
			const int px = 2 * (x - 40), py = 2 * y;
			device.setPixel(x, y, shown(px < 320 && py < 240 ? 0xF80000 : px >= 320 && py >= 240 ? 0x00FC00 : 0x0000F8));
		}
	}
	expectScaledScreen(device);
	// A small change later: only its rows move on, and still in squares.
	_stub.fillRect(100, 100, 20, 10, 4);
	_stub.updateScreen();
	for (int y = 50; y < 55; ++y) {
		for (int x = 90; x < 100; ++x) {
			device.setPixel(x, y, shown(0xF8FCF8));
		}
	}
	expectScaledScreen(device);
}

// The window's position is the 400x240 screen's first, whatever the scale;
// the record then holds it in the picture's coordinates, as at scale 1.
TEST_P(ScaledWindow, PointerPositionsAreTheScreensWhateverTheScale) {
	const int n = GetParam();
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_MOUSEMOTION;
	ev.motion.x = (Uint16)(150 * n + n - 1);
	ev.motion.y = (Uint16)(50 * n);
	SDL_PushEvent(&ev);
	_stub.processEvents();
	EXPECT_EQ(_stub._pi.mouseX, (150 - 40) * 2);
	EXPECT_EQ(_stub._pi.mouseY, 50 * 2);
	// The screen's last pixel of the picture, at its bottom right.
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_MOUSEBUTTONDOWN;
	ev.button.button = 1;
	ev.button.x = (Uint16)(359 * n + n - 1);
	ev.button.y = (Uint16)(239 * n);
	SDL_PushEvent(&ev);
	_stub.processEvents();
	EXPECT_TRUE(_stub._pi.leftMouseButton);
	EXPECT_EQ(_stub._pi.mouseX, (359 - 40) * 2);
	EXPECT_EQ(_stub._pi.mouseY, 239 * 2);
	// One screen pixel further right is the bar: no click.
	_stub.updateScreen();
	ev.type = SDL_MOUSEBUTTONUP;
	SDL_PushEvent(&ev);
	_stub.processEvents();
	ASSERT_FALSE(_stub._pi.leftMouseButton);
	ev.type = SDL_MOUSEBUTTONDOWN;
	ev.button.x = (Uint16)(360 * n);
	SDL_PushEvent(&ev);
	_stub.processEvents();
	EXPECT_FALSE(_stub._pi.leftMouseButton);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindow, ::testing::Values(1, 2, 3, 4));

// On SDL's dummy driver the desktop has no size: the full screen keeps the
// requested scale, and the placement is the screen's.
TEST(FullScreen, TheRealScreenHoldsThePlacedScreen) {
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	g_displayRequest = { 2, true };
	SystemStub_SDL stub;
	ASSERT_TRUE(stub.init("Corvane Velmorth", 640, 480));
	SDL_Surface *real = SDL_GetVideoSurface();
	ASSERT_NE(nullptr, real);
	EXPECT_EQ(real->w, g_screenPlacement.realW);
	EXPECT_EQ(real->h, g_screenPlacement.realH);
	EXPECT_GE(real->w, g_screenPlacement.x + 400 * g_screenPlacement.scale);
	EXPECT_GE(real->h, g_screenPlacement.y + 240 * g_screenPlacement.scale);
	stub.updateScreen();
	stub.destroy();
	g_displayRequest = { 1, false };
}

} // namespace
