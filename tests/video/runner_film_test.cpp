// qxrun with a film: the sample game's data with an opening film made by
// "qxkit film". Film frames are ticks: they are screenshot, take input and
// end the run like the game's own, their time passes on the virtual clock,
// and the film's sound reaches --audio.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include "kit/kit.h"
#include "support/child_process.h"
#include "video_fixtures.h"

namespace {

const int kFilmFrames = 15;  // one second at 15 frames a second
const int kPeriod = 1000 / 15;
const size_t kFrameBytes = 320 * 200 * 3;

std::string textOf(const std::string &path) {
	const Bytes b = kit::readFileBytes(path);
	return std::string(b.begin(), b.end());
}

long frameAt(long ms) {
	return ms * 22050 / 1000;
}

class RunnerFilmTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		film = new TempDir;
		const std::string cmd = "cd '" + film->path() + "' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25"
			" -f lavfi -i sine=frequency=330:sample_rate=48000 -t 1 -c:v ffv1 -c:a flac source.mkv && " +
			programCommand(kQxkitProgram) + " film source.mkv LOGO.AVI && ffmpeg -nostdin -v error -y -i LOGO.AVI"
			" -f rawvideo -pix_fmt rgb24 decoded.rgb";
		ASSERT_EQ(0, runShell(cmd)) << "ffmpeg (scripts/install-deps.sh installs it) or qxkit film failed";
	}
	static void TearDownTestSuite() {
		delete film;
		film = nullptr;
	}

	void SetUp() override {
		// The sample game, opening with this film alone: the game's own
		// opening film, which would follow it, is left out.
		const std::string cmd = "cp -r '" QX_BINARY_DIR "/game/data' '" + work.path() + "/data' && mkdir -p '" +
			work.path() + "/data/DATA' && rm -f '" + work.path() + "/data/DATA/INTRO.AVI' && cp '" + film->path() +
			"/LOGO.AVI' '" + work.path() + "/data/DATA/'";
		ASSERT_EQ(0, runShell(cmd));
	}

	ChildResult runGame(std::vector<std::string> extra) {
		std::vector<std::string> argv = { kQxrunProgram, "--datapath=" + work.path() + "/data", "--savepath=" + work.path(),
			"--summary=" + work.path() + "/summary.txt" };
		argv.insert(argv.end(), extra.begin(), extra.end());
		return runChild(argv);
	}
	std::string summary() {
		return textOf(work.path() + "/summary.txt");
	}

	static TempDir *film;
	TempDir work;
};

TempDir *RunnerFilmTest::film = nullptr;

// Tick 1 is the screen cleared for the film; ticks 2 to 16 its frames. The
// run's end at tick 15 stops the film at its next frame and ends the game.
TEST_F(RunnerFilmTest, FilmFramesAreTicksScreenshotAsFfmpegDecodesThem) {
	const ChildResult r = runGame({ "--ticks=15", "--screenshots=1,2,9,15", "--screenshot-dir=" + work.path() + "/shots" });
	ASSERT_EQ(0, r.status) << r.err;
	EXPECT_EQ("tick 15", summaryLine(summary(), "tick "));
	EXPECT_EQ("film frame 14", summaryLine(summary(), "film frame "));
	EXPECT_EQ("time " + std::to_string(13 * kPeriod), summaryLine(summary(), "time "));

	const Bytes decoded = kit::readFileBytes(film->path() + "/decoded.rgb");
	ASSERT_EQ(kFilmFrames * kFrameBytes, decoded.size());
	RgbImage shot;
	ASSERT_TRUE(readPng(work.path() + "/shots/tick-0001.png", &shot));
	EXPECT_EQ(RgbImage(320, 240).rgb, shot.rgb) << "the screen is cleared before the film";
	for (int tick : { 2, 9, 15 }) {
		const int filmFrame = tick - 2;
		ASSERT_TRUE(readPng(work.path() + "/shots/tick-" + std::string(tick < 10 ? "000" : "00") + std::to_string(tick) + ".png",
			&shot)) << tick;
		// The film is shown centred: 20 rows of the cleared screen above and below.
		RgbImage expected(320, 240);
		std::copy(decoded.begin() + filmFrame * kFrameBytes, decoded.begin() + (filmFrame + 1) * kFrameBytes,
			expected.rgb.begin() + 20 * 320 * 3);
		std::string report;
		EXPECT_TRUE(compareImages(expected, shot, "runner-film-tick" + std::to_string(tick), &report)) << report;
	}

	// At full size each pixel of the device screen is a 2x2 square.
	const ChildResult full = runGame({ "--ticks=9", "--screenshots=9", "--full-size", "--screenshot-dir=" + work.path() + "/full" });
	ASSERT_EQ(0, full.status) << full.err;
	RgbImage small, big;
	ASSERT_TRUE(readPng(work.path() + "/shots/tick-0009.png", &small));
	ASSERT_TRUE(readPng(work.path() + "/full/tick-0009.png", &big));
	RgbImage doubled(640, 480);
	for (int y = 0; y < 480; ++y) {
		for (int x = 0; x < 640; ++x) {
			doubled.setPixel(x, y, small.pixel(x / 2, y / 2));
		}
	}
	std::string report;
	EXPECT_TRUE(compareImages(doubled, big, "runner-film-full-size", &report)) << report;
}

TEST_F(RunnerFilmTest, TheFilmsSoundIsHeardAndTheGameFollowsOnTheClock) {
	const ChildResult r = runGame({ "--ticks=17", "--audio=" + work.path() + "/out.wav" });
	ASSERT_EQ(0, r.status) << r.err;
	EXPECT_EQ("scene '_01.SCN' number 1", summaryLine(summary(), "scene ")) << "the game starts after the film";
	EXPECT_EQ("", summaryLine(summary(), "film frame "));
	EXPECT_EQ("time " + std::to_string(kFilmFrames * kPeriod), summaryLine(summary(), "time "));

	const Bytes wav = kit::readFileBytes(work.path() + "/out.wav");
	ASSERT_GT(wav.size(), 44u);
	std::vector<int16> left;
	for (size_t at = 44; at + 4 <= wav.size(); at += 4) {
		const int16 l = (int16)(wav[at] | (wav[at + 1] << 8)), rr = (int16)(wav[at + 2] | (wav[at + 3] << 8));
		ASSERT_EQ(l, rr) << "film sound is the same on both sides, frame " << (at - 44) / 4;
		left.push_back(l);
	}
	// The cleared screen is a 50 ms tick; the film then plays while it
	// waits, silent until four of its frames' sound are queued.
	const long filmStart = frameAt(50), soundStart = frameAt(50 + 3 * kPeriod), filmEnd = frameAt(50 + kFilmFrames * kPeriod);
	ASSERT_GE((long)left.size(), filmEnd);
	const auto chunks = kit::aviChunks(kit::readFileBytes(film->path() + "/LOGO.AVI"), "wb");
	const std::vector<int16> played = playedSamples(std::vector<Bytes>(chunks.begin(), chunks.end()));
	std::vector<int16> expected(soundStart - filmStart, 0);
	expected.insert(expected.end(), played.begin(), played.begin() + (filmEnd - soundStart));
	EXPECT_TRUE(std::equal(expected.begin(), expected.end(), left.begin() + filmStart)) << "the film's sound, in order";
}

TEST_F(RunnerFilmTest, AKeyPressedDuringTheFilmSkipsItAtTheNextFrame) {
	const std::string input = work.path() + "/input.txt";
	const std::string text = "at 4 tap lalt\n";
	ASSERT_TRUE(kit::saveBytes(input, Bytes(text.begin(), text.end())));
	const ChildResult r = runGame({ "--ticks=5", "--input=" + input });
	ASSERT_EQ(0, r.status) << r.err;
	EXPECT_EQ("", summaryLine(summary(), "film frame ")) << "tick 5 is the game's";
	EXPECT_EQ("scene '_01.SCN' number 1", summaryLine(summary(), "scene "));
	EXPECT_EQ("time " + std::to_string(3 * kPeriod), summaryLine(summary(), "time ")) << "three frames were shown";
}

} // namespace
