/*
 * Drives a Game on a stub platform through its films and the demo's title pictures, then checks
 * the screen, the overlay, the mixer and the clock. Films are written into a temporary data
 * directory before the game plays them, and the stub records each shown frame with the sound
 * pulled meanwhile. The film tests rest on a handover: the mixer gives up the audio output while a
 * film plays and takes it back after, even when the film is damaged. The title tests schedule
 * input on the stub's clock and record every presented screen with its time.
 */
#include <memory>
#include <gtest/gtest.h>
#include "audio/mixer.h"
#include "engine/game.h"
#include "kit/kit.h"
#include "platform/input_map.h"
#include "startup/util.h"
#include "video_fixtures.h"

namespace {

// One wait of 100 ms at 22050 Hz: 22050 * 100 / 1000 = 2205 output frames.
const int kFramesPerWait = 2205;

// A Game over a data directory of its own, on the film platform, with its
// work buffers and its mixer open as the main loop leaves them before a film.
class GameVideoTest : public ::testing::Test {
protected:
	TempDir data;
	FilmStub stub;
	std::unique_ptr<Game> g;

	void SetUp() override {
		data.write("SCN/_01.SCN", Bytes{ 'E', 'n', 'd', '\r', '\n' });
	}
	void TearDown() override {
		// The game was given a pointer to the stub, so it has to go before the stub is destroyed.
		// It is null in a test that never called start().
		if (g) {
			g->deallocateTables();
			g.reset();
		}
		stub.destroy();
	}
	// Not called from SetUp, so a test can put its films in place first. Opening the mixer here is
	// the first audio start that the tests count.
	Game &start() {
		g.reset(new Game(&stub, data.path().c_str(), "/nonexistent-saves", "/nonexistent-music"));
		g->allocateTables();
		g->_mixer->open();
		return *g;
	}
	void writeFilm(const std::string &name, const AviSpec &spec) {
		data.write(name, writeAvi(spec));
	}
	// A screen of palette entry 5, presented.
	void drawSomething() {
		std::vector<uint8> pal(256 * 4, 0);
		// Entries take four bytes each, so this sets byte 22. The screen must not be black, or a
		// film that clears it could not be told from one that leaves it alone.
		pal[5 * 4 + 2] = 200;
		stub.setPalette(pal.data(), 256);
		stub.fillRect(0, 0, 640, 480, 5);
		stub.updateScreen();
	}
};

AviSpec bandsFilm() {
	std::vector<Bytes> sounds;
	for (int i = 0; i < 6; ++i) {
		// The player uses every second byte, so 4410 bytes last exactly one wait of 2205 frames.
		sounds.push_back(soundChunk(4410, i));
	}
	return filmSpec(movingBandsFilm().frames, sounds);
}

bool sameImage(const RgbImage &a, const RgbImage &b) {
	return a.w == b.w && a.h == b.h && a.rgb == b.rgb;
}

TEST_F(GameVideoTest, AMissingFilmLeavesTheScreenAndTheMixerUntouched) {
	Game &game = start();
	drawSomething();
	const int updates = stub.updateCount();
	const RgbImage before = stub.currentPicture();
	game.playVideo("DATA/LOGO.AVI");
	EXPECT_EQ(updates, stub.updateCount());
	EXPECT_TRUE(sameImage(before, stub.currentPicture()));
	EXPECT_TRUE(game._mixer->_open);
	// The one start is the mixer's own in start(); closing and reopening it would raise the count.
	EXPECT_EQ(1, stub.audioStarts) << "the mixer was closed and opened again";
	EXPECT_EQ(0, stub.overlaysCreated);
}

TEST_F(GameVideoTest, AFilmPlaysOnACleanScreenWithTheMixerClosedAndReopenedAfter) {
	writeFilm("DATA/LOGO.AVI", bandsFilm());
	Game &game = start();
	drawSomething();
	const int updates = stub.updateCount();
	std::vector<bool> mixerOpenDuring;
	// Samples the mixer's state at the moment each frame is shown, since after playVideo it is
	// open again.
	stub.onShow = [&] { mixerOpenDuring.push_back(game._mixer->_open); };
	game.playVideo("DATA/LOGO.AVI");

	// The one extra update presents the cleared screen. Film frames go to the overlay and are
	// found in stub.shown, not in this count.
	EXPECT_EQ(updates + 1, stub.updateCount());
	std::string report;
	EXPECT_TRUE(compareImages(RgbImage(640, 480), stub.presentedPicture(), "film-cleared-screen", &report)) << report;
	ASSERT_EQ(6u, stub.shown.size());
	for (size_t i = 0; i < stub.shown.size(); ++i) {
		expectOverlayShows(movingBandsFilm().pictures[i], stub.shown[i].overlay, 2, "frame" + std::to_string(i));
	}
	EXPECT_EQ(std::vector<bool>(6, false), mixerOpenDuring);
	// The film's own callback fed the output while it played.
	ASSERT_EQ(6u * kFramesPerWait, stub.sound.size());
	// Sound starts once four chunks are queued, so the first three waits are silent and the
	// fourth, values 6615 to 8819, holds chunk 0.
	EXPECT_EQ(playedSamples({ soundChunk(4410, 0) }),
		std::vector<int16>(stub.sound.begin() + 3 * kFramesPerWait, stub.sound.begin() + 4 * kFramesPerWait));
	EXPECT_TRUE(game._mixer->_open);
	EXPECT_TRUE(stub.isAudioRunning());
	// Three starts: the mixer in start(), the film, and the mixer again afterwards.
	EXPECT_EQ(3, stub.audioStarts);
	EXPECT_FALSE(stub.hasOverlay());
}

TEST_F(GameVideoTest, ADamagedFilmIsReportedAndTheGameGoesOnWithTheNextFilm) {
	AviSpec damaged = bandsFilm();
	// The header now promises 8 frames over 6 records, so reading fails at frame 7.
	damaged.frames = 8;
	writeFilm("DATA/LOGO.AVI", damaged);
	writeFilm("DATA/INTRO.AVI", bandsFilm());
	Game &game = start();
	::testing::internal::CaptureStderr();
	game.playVideo("DATA/LOGO.AVI");
	// The film's name and the frame number are put in front of the player's own description of the
	// damage.
	EXPECT_EQ("ERROR: Unexpected end of film!\nDATA/LOGO.AVI: frame 7 of 8: the file ends before the 8 frames its header gives: it is cut short\n",
		::testing::internal::GetCapturedStderr());
	EXPECT_TRUE(game._mixer->_open);
	EXPECT_TRUE(stub.isAudioRunning());
	EXPECT_FALSE(stub.hasOverlay());
	// Drops the frames of the damaged film, so the count below is the second film's alone.
	stub.shown.clear();
	game.playVideo("DATA/INTRO.AVI");
	EXPECT_EQ(6u, stub.shown.size());
}

TEST_F(GameVideoTest, AFilmRefusedByItsHeaderIsNamedWithTheHeaderAsThePlace) {
	AviSpec odd = bandsFilm();
	odd.junkSize = 7;
	writeFilm("DATA/LOGO.AVI", odd);
	Game &game = start();
	::testing::internal::CaptureStderr();
	game.playVideo("DATA/LOGO.AVI");
	EXPECT_EQ("ERROR: (len & 1) == 0!\nDATA/LOGO.AVI: its header: the film's header holds a chunk 'JUNK' of 7 bytes: the engine reads header "
		"chunks of even lengths, as qxkit build writes them\n",
		::testing::internal::GetCapturedStderr());
	EXPECT_EQ(0u, stub.shown.size());
}

TEST_F(GameVideoTest, AStartUpFilmWithoutAMainHeaderIsSkippedAndTheNextFilmPlays) {
	// A well-formed container with no header list: the outer size 16 covers the form type and a
	// list of 12 bytes, whose own size 4 covers just its type.
	data.write("DATA/LOGO.AVI", Bytes{ 'R', 'I', 'F', 'F', 16, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T', 4, 0, 0, 0, 'm', 'o', 'v', 'i' });
	writeFilm("DATA/INTRO.AVI", bandsFilm());
	Game &game = start();
	game.playVideo("DATA/LOGO.AVI");
	EXPECT_EQ(0u, stub.shown.size());
	EXPECT_TRUE(game._mixer->_open);
	game.playVideo("DATA/INTRO.AVI");
	EXPECT_EQ(6u, stub.shown.size());
}

// --- The demo's title pictures ---

const char *const kTitles[3] = { "..\\wgp\\title.bmp", "..\\wgp\\title1.bmp", "..\\wgp\\title2.bmp" };

// Picture k: squares of 32 pixels in palette entries 1 to 200, each entry a
// colour of its own that differs from one picture to the next.
kit::Picture titlePicture(int k) {
	kit::Picture pic;
	pic.w = 640;
	pic.h = 480;
	for (int i = 0; i < 256; ++i) {
		pic.palette[i].r = (uint8)i;
		pic.palette[i].g = (uint8)(255 - i);
		// The product wraps at 256: entry 100 of picture 2 gets 400 - 256 = 144.
		pic.palette[i].b = (uint8)(i * (k + 2));
	}
	pic.pixels.resize(640 * 480);
	for (int y = 0; y < 480; ++y) {
		for (int x = 0; x < 640; ++x) {
			// For picture 1 the pixel at (40, 70) gets 1 + (1 + 2 * 2 + 7) % 200 = 13. The term 7
			// * k shifts the pattern, so the pictures differ in their pixels as well as their
			// palettes.
			pic.pixels[y * 640 + x] = (uint8)(1 + (x / 32 + 2 * (y / 32) + 7 * k) % 200);
		}
	}
	return pic;
}

RgbImage expectedScreen(const kit::Picture &pic) {
	RgbImage img(pic.w, pic.h);
	for (int y = 0; y < pic.h; ++y) {
		for (int x = 0; x < pic.w; ++x) {
			const kit::Color &c = pic.palette[pic.at(x, y)];
			img.setPixel(x, y, ((uint32)c.r << 16) | (c.g << 8) | c.b);
		}
	}
	return img;
}

class TitleSequenceTest : public GameVideoTest {
protected:
	struct Presented {
		RgbImage picture;
		uint32 at;
	};
	std::vector<Presented> presented;

	void SetUp() override {
		GameVideoTest::SetUp();
		for (int k = 0; k < 3; ++k) {
			data.write(fixName(kTitles[k]), kit::writeBmp(titlePicture(k)));
		}
		// Keeps a copy of every presented screen, because the next update replaces it. The hook is
		// set before start(), so no update is missed.
		stub.setUpdateHook([this](HeadlessStub &s, int) { presented.push_back({ s.presentedPicture(), s.getTimeStamp() }); });
	}
	static std::string fixName(const std::string &gameName) {
		return kit::dataPath("", gameName).substr(1);
	}
};

TEST_F(TitleSequenceTest, EachTitlePictureStaysUntilEnter) {
	for (int k = 1; k <= 3; ++k) {
		// Presses come at 1000, 2000 and 3000 ms, each released 5 ms later so that the next one
		// counts as a new press.
		stub.scheduleKey(1000 * k, kKeyLAlt, true);
		stub.scheduleKey(1000 * k + 5, kKeyLAlt, false);
	}
	start().playBitmapSequenceDemo();
	ASSERT_EQ(3u, presented.size());
	for (int k = 0; k < 3; ++k) {
		std::string report;
		EXPECT_TRUE(compareImages(expectedScreen(titlePicture(k)), presented[k].picture,
			"title-sequence-picture" + std::to_string(k), &report)) << report;
		// Picture 0 appears at time 0, and each later one at the moment the key ends the picture
		// before it.
		EXPECT_EQ(1000u * k, presented[k].at);
	}
	EXPECT_EQ(3000u, stub.getTimeStamp());
	// The clock stands at 3000 and the release is due at 3005, so the flag is false because the
	// sequence consumed it, not because the key came up.
	EXPECT_FALSE(stub._pi.enter);
}

TEST_F(TitleSequenceTest, AQuitDuringTheFirstPictureSkipsTheOthers) {
	stub.scheduleQuit(500);
	start().playBitmapSequenceDemo();
	ASSERT_EQ(1u, presented.size());
	std::string report;
	EXPECT_TRUE(compareImages(expectedScreen(titlePicture(0)), presented[0].picture, "title-sequence-quit", &report))
		<< report;
	// The wait ends at the quit itself, and the flag stays set for the caller.
	EXPECT_EQ(500u, stub.getTimeStamp());
	EXPECT_TRUE(stub._quit);
}

// The titles are 640x480; a picture of another shape is copied only as far
// as its own rows go, never from past the end of the picture buffer.
TEST_F(TitleSequenceTest, AWideTitlePictureIsCopiedOnlyAsFarAsItsOwnRows) {
	kit::Picture wide = titlePicture(0);
	wide.w = 1000;
	wide.h = 100;
	// The buffer holds 100000 pixels while a full screen needs 307200, and its rows are 1000
	// apart, not 640.
	wide.pixels.assign(1000 * 100, 0);
	for (int y = 0; y < 100; ++y) {
		for (int x = 0; x < 1000; ++x) {
			wide.pixels[y * 1000 + x] = (uint8)(1 + (x + y) % 250);
		}
	}
	data.write(fixName(kTitles[0]), kit::writeBmp(wide));
	stub.scheduleQuit(100);
	start().playBitmapSequenceDemo();
	ASSERT_EQ(1u, presented.size());
	// Starts black: rows 100 to 479 have no source pixels and must stay so, and source columns
	// from 640 on are cut off.
	RgbImage expected(640, 480);
	const RgbImage left = expectedScreen(wide);
	for (int y = 0; y < 100; ++y) {
		for (int x = 0; x < 640; ++x) {
			expected.setPixel(x, y, left.pixel(x, y));
		}
	}
	std::string report;
	EXPECT_TRUE(compareImages(expected, presented[0].picture, "title-sequence-wide", &report)) << report;
}

} // namespace
