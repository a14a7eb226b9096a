#include <gtest/gtest.h>
#include <cstdlib>
#include "../video/video_fixtures.h"
#include "files/file.h"
#include "platform/screen_placement.h"
#include "platform/systemstub_sdl.h"
#include "video/avi_player.h"

namespace {

enum {
	kFilmW = 320,
	kFilmH = 200,
	// Where a 320x200 film lies on the 400x240 screen: centred on the
	// 320x240 picture, which lies from x = 40.
	kFilmX = 40,
	kFilmY = 20
};

// The SDL back end with a copy of the real screen each time a film frame
// drawn straight into it is shown, and a count of the overlay locks.
class ScreenRecordingStub : public SystemStub_SDL {
public:
	std::vector<std::vector<uint32>> screens;
	std::vector<std::pair<int, int>> shownRows;
	int overlayLocks = 0;

	uint8 *lockYUV(int *pitch) override {
		++overlayLocks;
		return SystemStub_SDL::lockYUV(pitch);
	}
	void unlockFilmPixels(int y1, int y2) override {
		SystemStub_SDL::unlockFilmPixels(y1, y2);
		shownRows.push_back(std::make_pair(y1, y2));
		screens.push_back(realScreen());
	}
	static std::vector<uint32> realScreen() {
		SDL_Surface *s = SDL_GetVideoSurface();
		std::vector<uint32> pixels;
		SDL_LockSurface(s);
		for (int y = 0; y < s->h; ++y) {
			const uint8 *row = (const uint8 *)s->pixels + y * s->pitch;
			for (int x = 0; x < s->w; ++x) {
				pixels.push_back(s->format->BytesPerPixel == 2 ? ((const uint16 *)row)[x] : ((const uint32 *)row)[x]);
			}
		}
		SDL_UnlockSurface(s);
		return pixels;
	}
};

CvidVector entry(int i, int salt) {
	// Every luminance and chroma somewhere, odd negative chroma (halved
	// toward zero) and channels driven past 0 and 255 included.
	const int k = i * 37 + salt * 101;
	return CvidVector{ { (uint8)k, (uint8)(k * 3 + 1), (uint8)(255 - k), (uint8)(k * 7 + 5) }, (int8_t)(k * 5 + 3),
		(int8_t)(k * 11 - 7) };
}

std::vector<CvidVector> codebook(int salt) {
	std::vector<CvidVector> v;
	for (int i = 0; i < 256; ++i) {
		v.push_back(entry(i, salt));
	}
	return v;
}

// A key frame of 256-entry codebooks whose blocks mix V1 and V4 blocks
// over every entry.
CvidStrip keyStrip(int salt) {
	Bytes blocks;
	int n = 0;
	for (int word = 0; word < 2000 / 32 + 1; ++word) {
		const uint32 flags = 0x9A5C3E61u * (uint32)(word + salt);
		appendLong(blocks, flags);
		for (int bit = 31; bit >= 0; --bit, ++n) {
			if (flags & (1u << bit)) {
				blocks.insert(blocks.end(), { (uint8)n, (uint8)(n * 3), (uint8)(n * 5 + 1), (uint8)(n * 7 + 2) });
			} else {
				blocks.push_back((uint8)(n * 11));
			}
		}
	}
	CvidStrip s;
	s.chunks = { { 0x2200, cvidVectors(codebook(salt)) }, { 0x2000, cvidVectors(codebook(salt + 1)) }, { 0x3000, blocks } };
	return s;
}

// An inter frame that changes two V1 blocks: the top-left one in strip 1,
// and one in strip 2 after 800 kept blocks, at (0, 40), since strip 2 goes on
// from the row where strip 1 stopped.
Bytes interFrame() {
	Bytes top;
	appendLong(top, 0x80000000u);
	top.push_back(9);
	Bytes bottom;
	for (int i = 0; i < 25; ++i) {
		appendLong(bottom, 0);
	}
	appendLong(bottom, 0x80000000u);
	bottom.push_back(200);
	CvidStrip s1, s2;
	s1.chunks = { { 0x3100, top } };
	s2.chunks = { { 0x3100, bottom } };
	return cvidFrame({ s1, s2 });
}

class FilmPixelsTest : public ::testing::TestWithParam<int> {
protected:
	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		g_displayRequest.scale = GetParam();
		g_displayRequest.fullscreen = false;
	}
	void TearDown() override {
		g_displayRequest.scale = 1;
	}
};

// The real screen shows each frame as the overlay's bytes of the same frame
// would look in Cinepak's own colours, put into the screen's pixel format;
// the rest of the screen stays as the picture left it. At a scale of 2 the
// real screen shows the 400x240 one doubled, so rows the decoder failed to
// report as changed would show the previous frame there.
TEST_P(FilmPixelsTest, AFrameDrawnStraightIntoTheScreenIsCinepaksOwnConversionOfTheOverlay) {
	const int scale = GetParam();
	std::vector<Bytes> frames = { cvidFrame({ keyStrip(1), keyStrip(4) }, 1), interFrame() };
	const std::vector<Bytes> &bands = movingBandsFilm().frames;
	frames.insert(frames.end(), bands.begin(), bands.end());
	TempDir dir;
	const std::string path = dir.write("film.avi", writeAvi(filmSpec(frames)));

	ScreenRecordingStub stub;
	ASSERT_TRUE(stub.init("films", 640, 480));
	// A grey picture behind the film, which the film must leave as it is.
	std::vector<uint8> pal(256 * 4, 0);
	pal[4 * 7] = pal[4 * 7 + 1] = pal[4 * 7 + 2] = 0x84;
	stub.setPalette(pal.data(), 256);
	stub.fillRect(0, 0, 640, 480, 7);
	stub.updateScreen();
	const std::vector<uint32> before = ScreenRecordingStub::realScreen();
	SDL_Surface *real = SDL_GetVideoSurface();
	ASSERT_EQ(400 * scale, real->w);
	ASSERT_EQ(2, real->format->BytesPerPixel);
	const int realW = real->w;
	const SDL_PixelFormat format = *real->format;
	File f;
	ASSERT_TRUE(f.open(path.c_str(), "rb"));
	{
		AVI_Player player(&stub);
		player.play(&f);
	}
	EXPECT_EQ(0, stub.overlayLocks) << "the film went through the overlay";
	ASSERT_EQ(frames.size(), stub.screens.size());
	EXPECT_EQ(std::make_pair(0, 44), stub.shownRows[1]) << "the inter frame's rows";

	Cinepak_Decoder reference;
	Bytes overlay(kFilmW * 2 * kFilmH, 0);
	reference._yuvFrame = overlay.data();
	reference._yuvPitch = kFilmW * 2;
	for (size_t i = 0; i < frames.size(); ++i) {
		reference.decode(frames[i].data(), (uint32)frames[i].size());
		const RgbImage film = overlayToRgb(overlay, kFilmW, kFilmH);
		const std::vector<uint32> &shown = stub.screens[i];
		int wrong = 0, firstX = -1, firstY = -1;
		for (int y = 0; y < 240 * scale; ++y) {
			for (int x = 0; x < realW; ++x) {
				const int dx = x / scale - kFilmX, dy = y / scale - kFilmY;
				uint32 expected = before[y * realW + x];
				if (dx >= 0 && dx < kFilmW && dy >= 0 && dy < kFilmH) {
					const uint32 rgb = film.pixel(dx, dy);
					expected = SDL_MapRGB((SDL_PixelFormat *)&format, (uint8)(rgb >> 16), (uint8)(rgb >> 8), (uint8)rgb);
				}
				if (shown[y * realW + x] != expected && wrong++ == 0) {
					firstX = x;
					firstY = y;
				}
			}
		}
		EXPECT_EQ(0, wrong) << "frame " << i << ": first at (" << firstX << ", " << firstY << ") of the real screen";
	}

	// After the film the picture behind it comes back whole, though it did not change.
	stub.setYUV(false, 0, 0);
	stub.updateScreen();
	EXPECT_TRUE(before == ScreenRecordingStub::realScreen()) << "the last film frame stayed on the screen";
	stub.destroy();
}

INSTANTIATE_TEST_SUITE_P(Scale, FilmPixelsTest, ::testing::Values(1, 2));

// A film shown doubled (it would fit twice as large) keeps the overlay.
TEST(FilmPixels, AFilmShownDoubledGoesThroughTheOverlay) {
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	g_displayRequest.scale = 1;
	SystemStub_SDL stub;
	ASSERT_TRUE(stub.init("films", 640, 480));
	stub.setYUV(true, 160, 100);
	FilmPixels pixels;
	EXPECT_FALSE(stub.lockFilmPixels(&pixels));
	int pitch = 0;
	EXPECT_NE(nullptr, stub.lockYUV(&pitch));
	stub.unlockYUV();
	stub.setYUV(false, 0, 0);
	stub.setYUV(true, 320, 200);
	ASSERT_TRUE(stub.lockFilmPixels(&pixels));
	EXPECT_FALSE(stub.lockFilmPixels(&pixels)) << "locked twice";
	EXPECT_EQ(nullptr, stub.lockYUV(&pitch)) << "the overlay while the screen is lent";
	stub.unlockFilmPixels(0, 0);
	stub.setYUV(false, 0, 0);
	EXPECT_FALSE(stub.lockFilmPixels(&pixels)) << "after the film";
	stub.destroy();
}

} // namespace
