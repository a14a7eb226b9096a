// The sample game's conversation with the owl, played by the headless
// runner from an input script. The runs start in the owl's scene, _03.SCN:
// a copy of the sample data names it "-01.SCN", the start-up scene that
// wins over the garden's "_01.SCN".
//
// The hero starts at (60, 380) and walks 4 pixels a tick from frame 3 while
// Right is held; at x 272 he stands by the owl (x 300). Every screen update
// of the dialogue screen counts as a frame of the runner. Each line would
// end with its voice, a second or more; Enter cuts it short well before.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include "support/child_process.h"
#include "support/opening.h"
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSources = QX_SOURCE_DIR "/game";

// Colours of the palette of the owl's lawn that the conversation shows.
const uint32 kFrameWood = 0x5A3C28;
const uint32 kHeroPortraitSky = 0xA3C8EB;
const uint32 kOwlPortraitNight = 0x50506E;
const uint32 kHeartRed = 0xDC323C;
// The palette entries nearest the two text colours: an almost white for the
// chosen answer, an orange for the others.
const uint32 kSelectedText = 0xFFFFE6;
const uint32 kUnselectedText = 0xFAB258;
// The owl's eyes, which its back does not show.
const uint32 kOwlEye = 0xFAD23C;

// Walks up to the owl and asks it to talk: the conversation starts after frame 59.
const char *const kWalkToTheOwl =
	"at 1 press right\n"
	"at 55 release right\n"
	"at 58 tap lalt\n"
	// The hero's greeting, cut short, then the owl's question.
	"at 64 tap lalt\n"
	"at 68 tap lalt\n";

class SampleDialogue : public testing::Test {
protected:
	std::string dir;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxowl-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		dir = templ;
		fs::copy(kSampleData, dir + "/data", fs::copy_options::recursive);
		fs::copy_file(dir + "/data/SCN/_03.SCN", dir + "/data/SCN/-01.SCN");
	}
	void TearDown() override {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	std::string play(const std::string &input, int ticks, const std::vector<int> &shots) {
		std::ofstream(dir + "/input.txt") << kSkipTheOpeningFilm << input;
		std::ostringstream cmd;
		cmd << programCommand(kQxrunProgram) << " --datapath=" << dir << "/data --savepath=" << dir << " --musicpath=" << dir << " --ticks=" << ticks
			<< " --input=" << dir << "/input.txt --screenshot-dir=" << dir << " --full-size --screenshots=";
		for (size_t i = 0; i < shots.size(); ++i) {
			cmd << (i ? "," : "") << shots[i];
		}
		cmd << " > " << dir << "/summary.txt 2> " << dir << "/stderr.txt";
		EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
		std::ifstream err(dir + "/stderr.txt");
		const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
		EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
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

// Pixels of one colour in the rows y0 to y1 of the text area.
int countColour(const RgbImage &img, uint32 colour, int y0, int y1) {
	int n = 0;
	for (int y = y0; y <= y1; ++y) {
		for (int x = 0; x < img.w; ++x) {
			n += img.pixel(x, y) == colour;
		}
	}
	return n;
}

std::string objectLine(const std::string &summary, const std::string &name) {
	const size_t at = summary.find("'" + name + "'");
	if (at == std::string::npos) {
		return "";
	}
	const size_t start = summary.rfind('\n', at) + 1;
	return summary.substr(start, summary.find('\n', at) - start);
}

TEST_F(SampleDialogue, TheHerosGreetingShowsHisPortraitOnTheLeftOverTheDarkenedGarden) {
	play(kWalkToTheOwl, 62, { 57, 61 });
	const RgbImage before = shot(57);
	const RgbImage talk = shot(61);
	if (talk.empty() || before.empty()) {
		return;
	}
	// The garden behind at half brightness.
	for (int x : { 300, 600 }) {
		const uint32 p = before.pixel(x, 20);
		const uint32 half = (((p >> 16) & 0xFF) / 2) << 16 | (((p >> 8) & 0xFF) / 2) << 8 | ((p & 0xFF) / 2);
		EXPECT_EQ(talk.pixel(x, 20), half) << x;
	}
	// The 100 x 116 frame at x 13, centred in height; the portrait inside it.
	EXPECT_EQ(talk.pixel(13, 182), kFrameWood);
	EXPECT_EQ(talk.pixel(23, 192), kHeroPortraitSky);
	// The greeting in the highlighted colour, to the right of the frame.
	EXPECT_GT(countColour(talk, kSelectedText, 10, 41), 100);
	EXPECT_EQ(countColour(talk, kUnselectedText, 10, 41), 0);
	int leftmost = talk.w;
	for (int y = 10; y < 42; ++y) {
		for (int x = 0; x < talk.w; ++x) {
			if (talk.pixel(x, y) == kSelectedText) {
				leftmost = std::min(leftmost, x);
			}
		}
	}
	EXPECT_GE(leftmost, 123);
	EXPECT_LT(leftmost, 130);
}

TEST_F(SampleDialogue, ACurtAnswerEndsWithResultTwoAndTheOwlTurnsItsBack) {
	const std::string summary = play(std::string(kWalkToTheOwl) +
		"at 72 tap down\n"
		"at 76 tap lalt\n"
		"at 80 tap lalt\n", 90, { 57, 66, 70, 74, 90 });
	// The owl asks from the right.
	const RgbImage owl = shot(66);
	if (!owl.empty()) {
		EXPECT_EQ(owl.pixel(627 - 100 + 10, 192), kOwlPortraitNight);
	}
	// The hero's two answers: the first, two lines long, highlighted, then the second after Down.
	const RgbImage first = shot(70);
	const RgbImage second = shot(74);
	if (!first.empty() && !second.empty()) {
		EXPECT_GT(countColour(first, kSelectedText, 10, 73), 100);
		EXPECT_EQ(countColour(first, kSelectedText, 74, 105), 0);
		EXPECT_GT(countColour(first, kUnselectedText, 74, 105), 100);
		EXPECT_EQ(countColour(second, kSelectedText, 10, 73), 0);
		EXPECT_GT(countColour(second, kUnselectedText, 10, 73), 100);
		EXPECT_GT(countColour(second, kSelectedText, 74, 105), 100);
	}
	const std::string owlState = objectLine(summary, "OWL");
	EXPECT_NE(owlState.find("state 1 "), std::string::npos) << owlState;
	// Its face before the talk, its back after: the owl sits at (300, 399),
	// 52 x 60.
	auto eyes = [](const RgbImage &img) {
		int n = 0;
		for (int y = 399; y < 459; ++y) {
			for (int x = 300; x < 352; ++x) {
				n += img.pixel(x, y) == kOwlEye;
			}
		}
		return n;
	};
	const RgbImage facing = shot(57);
	const RgbImage turned = shot(90);
	if (!facing.empty() && !turned.empty()) {
		EXPECT_GT(eyes(facing), 0) << "the owl does not face the hero before the talk";
		EXPECT_EQ(eyes(turned), 0) << "the owl still shows its face (see " << saveFailureImage(turned, "owl-turned") << ")";
	}
}

TEST_F(SampleDialogue, AFriendlyAnswerPlaysTheClosingHeartsAndTheOwlFliesOff) {
	const std::string summary = play(std::string(kWalkToTheOwl) +
		"at 72 tap lalt\n"
		"at 76 tap lalt\n"
		"at 80 tap lalt\n"
		"at 84 tap lalt\n", 170, { 86 });
	// The hearts, centred on the screen, without any text.
	const RgbImage hearts = shot(86);
	if (!hearts.empty()) {
		EXPECT_EQ(hearts.pixel(320, 238), kHeartRed);
		EXPECT_EQ(hearts.pixel(270, 182), kFrameWood);
		EXPECT_EQ(countColour(hearts, kSelectedText, 10, 170), 0);
		EXPECT_EQ(countColour(hearts, kUnselectedText, 10, 170), 0);
	}
	// Flown off, three seconds on it is out of sight and gone.
	const std::string owlState = objectLine(summary, "OWL");
	EXPECT_NE(owlState.find("state 0 "), std::string::npos) << owlState;
}

} // namespace
