// The headless runner on the sample game and on small scenes.
#include <gtest/gtest.h>
#include <fstream>
#include <regex>
#include <string>
#include "loop_fixtures.h"

namespace {

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSampleMusic = QX_BINARY_DIR "/game/music";

std::string summaryLine(const std::string &out, const std::string &start) {
	const size_t at = out.find("\n" + start);
	if (at == std::string::npos) {
		return "";
	}
	const size_t end = out.find('\n', at + 1);
	return out.substr(at + 1, end - at - 1);
}

class Runner : public testing::Test {
protected:
	TempDir work;

	ChildResult runSample(std::vector<std::string> extra) {
		std::vector<std::string> argv = { kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + kSampleMusic,
			"--savepath=" + work.path() };
		argv.insert(argv.end(), extra.begin(), extra.end());
		return runChild(argv);
	}
};

// The device shows the top-left pixel of every 2x2 block of the picture. What
// the garden's picture holds, objects included, test_draw's SampleScene checks.
TEST_F(Runner, TheDeviceScreenshotIsTheFullSizePictureAtHalfSize) {
	TempDir full;
	ChildResult r = runSample({ "--ticks=2", "--screenshots=1,2", "--screenshot-dir=" + work.path() });
	ASSERT_EQ(r.status, 0) << r.err;
	r = runSample({ "--ticks=2", "--screenshots=1,2", "--full-size", "--screenshot-dir=" + full.path() });
	ASSERT_EQ(r.status, 0) << r.err;
	for (const char *name : { "tick-0001.png", "tick-0002.png" }) {
		RgbImage picture, shot;
		ASSERT_TRUE(readPng(full.file(name), &picture)) << name;
		ASSERT_TRUE(readPng(work.file(name), &shot)) << name;
		ASSERT_EQ(picture.w, 640);
		ASSERT_EQ(picture.h, 480);
		RgbImage expected(320, 240);
		for (int y = 0; y < 240; ++y) {
			for (int x = 0; x < 320; ++x) {
				expected.setPixel(x, y, picture.pixel(2 * x, 2 * y));
			}
		}
		std::string report;
		EXPECT_TRUE(compareImages(expected, shot, std::string("sample-scene-") + name, &report)) << report;
	}
}

TEST_F(Runner, TheSummaryShowsTheSampleObjectsAndTheirPlacement) {
	const ChildResult r = runSample({ "--ticks=3" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "tick "), "tick 3");
	EXPECT_EQ(summaryLine(r.out, "scene "), "scene '_01.SCN' number 1");
	EXPECT_EQ(summaryLine(r.out, "background "), "background '..\\wgp\\garden.wgp'");
	EXPECT_EQ(summaryLine(r.out, "objects "), "objects 9");
	const std::regex placement("object (\\d) '(\\w+)' class '(\\w+)' .* init (\\d+) (\\d+) depth (\\d+) .* mode (\\d+)");
	const char *expected[] = {
		"0 HERO PLAYER 60 420 22 1",
		"1 SUN SKY 40 30 90 1",
		"2 BIRD SKY 250 150 20 1", // placed by the scene description
		"3 CAT GARDEN 420 392 10 1",
		"4 BUTTERFLY SKY 236 300 25 1",
		"5 CATERPILLAR GARDEN 600 446 15 1", // mirrored: its right edge
		"6 FLOWER GARDEN 100 430 12 1",
		"7 RABBIT GARDEN 230 362 40 1",
		"8 KEY THING 300 452 18 1",
	};
	for (int i = 0; i < 9; ++i) {
		const std::string line = summaryLine(r.out, "object " + std::to_string(i) + " ");
		std::smatch m;
		ASSERT_TRUE(std::regex_match(line, m, placement)) << line;
		EXPECT_EQ(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str() + " " +
			m[6].str() + " " + m[7].str(), expected[i]);
	}
}

TEST_F(Runner, TicksFollowTheVirtualClock) {
	const ChildResult r = runSample({ "--ticks=7" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "time "), "time 300");
}

TEST_F(Runner, TheInputScriptPlaysTheButtons) {
	work.write("input.txt", "# Escape quits\nat 4 press escape\n");
	const ChildResult r = runSample({ "--ticks=50", "--input=" + work.file("input.txt") });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "tick "), "tick 4");
}

TEST_F(Runner, TheSummaryCanGoToAFile) {
	const ChildResult r = runSample({ "--ticks=1", "--summary=" + work.file("summary.txt") });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out.find("summary"), std::string::npos);
	std::ifstream in(work.file("summary.txt"));
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(summaryLine(text, "objects "), "objects 9");
}

TEST_F(Runner, TracesGoToStandardOutput) {
	const ChildResult r = runSample({ "--ticks=1", "--debug=game" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("switch to scene '_01.SCN'\n"), std::string::npos) << r.out;
}

struct BadScript {
	const char *text;
	const char *message;
};

TEST_F(Runner, ABadInputScriptIsRefusedWithItsLine) {
	const BadScript cases[] = {
		{ "at 1 press nokey\n", "line 1: expected 'press <key name>'" },
		{ "\n# fine\nat x quit\n", "line 3: expected 'at <tick> <event>'" },
		{ "at 2 click 10\n", "line 1: expected 'click <x> <y> [left|right]'" },
		{ "at 2 click 10 10 middle\n", "line 1: expected 'click <x> <y> [left|right]'" },
		{ "at 2 jump\n", "line 1: unknown event 'jump'" },
		{ "at -1 quit\n", "line 1: expected 'at <tick> <event>'" },
	};
	for (const BadScript &c : cases) {
		work.write("bad.txt", c.text);
		const ChildResult r = runSample({ "--input=" + work.file("bad.txt") });
		EXPECT_EQ(r.status, 2) << c.text;
		EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
	}
}

TEST_F(Runner, UnknownOptionsPrintTheUsage) {
	for (const char *arg : { "--tick=3", "--ticks=0", "--debug=loud", "--screenshots=a", "-x" }) {
		const ChildResult r = runSample({ arg });
		EXPECT_EQ(r.status, 2) << arg;
		EXPECT_NE(r.err.find("Usage: qxrun"), std::string::npos) << arg;
	}
}

TEST_F(Runner, AFatalFaultStillPrintsTheSummary) {
	TempDir empty;
	const ChildResult r = runChild({ kQxrunProgram, "--datapath=" + empty.path() });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(summaryLine(r.out, "no frame"), "no frame was shown");
}

} // namespace
