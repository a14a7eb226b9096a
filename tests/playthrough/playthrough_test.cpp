// A player's walks through the sample game, played by the headless runner
// from an input script: what the screen shows on the way and what the last
// tick leaves.
//
// The hero starts in the garden at (60, 420), 20x40 pixels, and walks 4
// pixels a tick sideways, 2 up or down. A key pressed "at T" is seen from
// frame T + 1, whose change of motion to the walk cycle puts him back where
// the tick began: he moves from frame T + 2 on. A scene switch costs one
// frame: the tick that chooses the exit shows nothing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;

const std::string kRunner = QX_BINARY_DIR "/tools/runner/qxrun";
const std::string kSampleData = QX_BINARY_DIR "/game/data";

// Colours of the sample's pictures and sprites.
const uint32 kShirt = 0xAA3C32;
const uint32 kEye = 0x141414;
const uint32 kSkin = 0xE6D7B4;
const uint32 kKeyGold = 0xFAD23C;
const uint32 kGardenSky = 0x4682C8;
const uint32 kRoomWall = 0xE1CDAA;
const uint32 kRoomFloor = 0x96643C;
const uint32 kDoorOpenSky = 0x96BEE6;
const uint32 kDoorShut = 0x785032;
const uint32 kChestLid = 0x5A3C28;

class Playthrough : public testing::Test {
protected:
	std::string dir;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxplay-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		dir = templ;
	}
	void TearDown() override {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	// Plays the input script for `ticks` frames with screenshots of the given
	// frames (full size unless `device`); returns the last frame's summary.
	std::string play(const std::string &input, int ticks, const std::vector<int> &shots, bool device = false) {
		std::ofstream(dir + "/input.txt") << input;
		std::ostringstream cmd;
		cmd << kRunner << " --datapath=" << kSampleData << " --savepath=" << dir << " --musicpath=" << dir
			<< " --ticks=" << ticks << " --input=" << dir << "/input.txt --screenshot-dir=" << dir
			<< (device ? "" : " --full-size") << " --screenshots=";
		for (size_t i = 0; i < shots.size(); ++i) {
			cmd << (i ? "," : "") << shots[i];
		}
		cmd << " > " << dir << "/summary.txt 2> " << dir << "/stderr.txt";
		EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
		std::ifstream err(dir + "/stderr.txt");
		const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
		EXPECT_EQ(errors, "");
		std::ifstream in(dir + "/summary.txt");
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	RgbImage shot(int frame) {
		char name[32];
		snprintf(name, sizeof(name), "/tick-%04d.png", frame);
		RgbImage image;
		EXPECT_TRUE(readPng(dir + name, &image)) << name;
		return image;
	}
};

std::string summaryLine(const std::string &summary, const std::string &start) {
	const size_t at = summary.find("\n" + start);
	if (at == std::string::npos) {
		return "";
	}
	return summary.substr(at + 1, summary.find('\n', at + 1) - at - 1);
}

// The state, position and motion of a named object in a summary.
std::string objectState(const std::string &summary, const std::string &name) {
	const std::regex line("object \\d+ '" + name + "' class '\\w+' (state -?\\d+ x -?\\d+ y -?\\d+) .* (mode \\d+)");
	std::smatch m;
	for (std::sregex_iterator it(summary.begin(), summary.end(), line), end; it != end; ++it) {
		return (*it)[1].str() + " " + (*it)[2].str();
	}
	return "no object " + name;
}

// The pixel, named in the failure together with the saved screenshot.
struct Look {
	RgbImage image;
	std::string name;

	uint32 at(int x, int y) const { return image.pixel(x, y); }
	std::string where() const { return " (see " + saveFailureImage(image, name) + ")"; }
};

// Through the garden to the key, into the house, where the key in the bag
// opens the chest, and back out to the garden, whose scene description
// keeps the key away once global 20 says it was taken.
TEST_F(Playthrough, TheKeyFromTheGardenOpensTheChestInTheHouse) {
	const std::string input =
		"at 2 press right\n"  // frames 4 to 107: 104 steps right, to x 476; the key at 300 is picked up
		"at 107 release right\n"
		"at 107 press up\n"   // up to the doorstep, where Up goes in: frame 150 chooses the house
		"at 152 release up\n"
		"at 152 press down\n" // off the doorstep, down to y 378
		"at 175 release down\n"
		"at 175 press left\n" // a turn, then left until his feet reach the chest at frame 258
		"at 262 release left\n"
		"at 262 press down\n" // down and out at the bottom of the room, back on the garden's doorstep
		"at 300 release down\n";
	const std::string summary = play(input, 310, { 2, 58, 60, 151, 175, 257, 258, 310 });

	const Look start{ shot(2), "playthrough-start" };
	EXPECT_EQ(start.at(10, 10), kGardenSky) << start.where();
	EXPECT_EQ(start.at(70, 440), kShirt) << start.where();
	EXPECT_EQ(start.at(68, 426), kEye) << start.where();
	EXPECT_EQ(start.at(301, 452), kKeyGold) << start.where();

	const Look beforeKey{ shot(58), "playthrough-before-key" };
	EXPECT_EQ(beforeKey.at(290, 440), kShirt) << "the hero is not at x 280" << beforeKey.where();
	EXPECT_EQ(beforeKey.at(301, 452), kKeyGold) << beforeKey.where();
	const Look afterKey{ shot(60), "playthrough-after-key" };
	EXPECT_NE(afterKey.at(301, 452), kKeyGold) << "the key is still in the garden" << afterKey.where();

	// He stands where he stood in the garden, on the doorstep it carried over,
	// so the door behind him is open; a few steps down it shuts.
	const Look inside{ shot(151), "playthrough-inside" };
	EXPECT_EQ(inside.at(10, 10), kRoomWall) << inside.where();
	EXPECT_EQ(inside.at(486, 354), kShirt) << inside.where();
	EXPECT_EQ(inside.at(500, 310), kDoorOpenSky) << "the door is shut" << inside.where();
	const Look offTheStep{ shot(175), "playthrough-off-the-step" };
	EXPECT_EQ(offTheStep.at(500, 310), kDoorShut) << "the door stayed open" << offTheStep.where();

	const Look shut{ shot(257), "playthrough-chest-shut" };
	EXPECT_EQ(shut.at(145, 393), kRoomFloor) << shut.where();
	const Look open{ shot(258), "playthrough-chest-open" };
	EXPECT_EQ(open.at(145, 393), kChestLid) << "the chest did not open" << open.where();

	const Look back{ shot(310), "playthrough-back" };
	EXPECT_EQ(back.at(10, 10), kGardenSky) << back.where();
	EXPECT_NE(back.at(301, 452), kKeyGold) << "the key came back" << back.where();

	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	// Placed on the doorstep at y 334, then a few steps down while Down was still held.
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 470 y 348 mode 1");
	EXPECT_EQ(objectState(summary, "KEY"), "state 0 x 300 y 452 mode 0");
}

// Around the key, along the top of the lawn, the hero reaches the chest
// with nothing to open it: it stays shut.
TEST_F(Playthrough, WithoutTheKeyTheChestStaysShut) {
	const std::string input =
		"at 2 press up\n"      // to the top of the lawn, y 362, above the key
		"at 40 release up\n"
		"at 40 press right\n"  // to x 476
		"at 145 release right\n"
		"at 145 press up\n"    // onto the doorstep and in
		"at 175 release up\n"
		"at 175 press down\n"
		"at 198 release down\n"
		"at 198 press left\n"  // over the chest and past it
		"at 290 release left\n";
	const std::string summary = play(input, 300, { 300 });
	const Look chest{ shot(300), "playthrough-no-key" };
	EXPECT_EQ(chest.at(10, 10), kRoomWall) << chest.where();
	EXPECT_EQ(chest.at(145, 393), kRoomFloor) << "the chest opened" << chest.where();
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_02.SCN' number 2");
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 116 y 378 mode 1");
}

// Standing still for two seconds, the hero starts to look around at random
// moments: his eye leaves its place for a few frames. Before that he never
// does, so the first frames are always the same.
TEST_F(Playthrough, StandingStillTheHeroLooksAroundNowAndThen) {
	std::vector<int> frames;
	for (int t = 4; t <= 600; t += 4) {
		frames.push_back(t);
	}
	play("", 600, frames, true);
	int looking = 0;
	for (int t : frames) {
		char name[32];
		snprintf(name, sizeof(name), "playthrough-idle-%d", t);
		// The device shows the picture's even pixels at half size.
		const Look look{ shot(t), name };
		ASSERT_EQ(look.at(35, 220), kShirt) << "the hero moved" << look.where();
		const uint32 eye = look.at(34, 213);
		ASSERT_TRUE(eye == kEye || eye == kSkin) << look.where();
		if (t <= 40) {
			ASSERT_EQ(eye, kEye) << "he looked around before standing still two seconds" << look.where();
		}
		looking += eye == kSkin;
	}
	EXPECT_GT(looking, 0);
}

} // namespace
