// The sample game's bag and status display, played by the headless runner:
// the hero takes the garden's key and walks into the house, whose scene adds
// the map to the bag; Space shows the life bar, Return opens the bag. The
// expected pictures are composed from the sample's own sources.
#include <fstream>
#include <sstream>
#include "bag_rig.h"
#include "support/opening.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSources = QX_SOURCE_DIR "/game";
const std::string kGenerated = QX_BINARY_DIR "/game/generated";

// The walk of the playthrough test: the key is picked up on the way right,
// and Up on the doorstep goes in; the room is shown from frame 151.
const char *kIntoTheHouse =
	"at 2 press right\n"
	"at 107 release right\n"
	"at 107 press up\n"
	"at 152 release up\n";

// Space after frame 155 shows the life bar from frame 156, one frame of its
// animation a frame. Return after frame 157 opens the bag: frames 158 to
// 167 are the panel's. Four times Right: actions 1 and 2 at frames 160 and
// 162, the key (object 0) at 164, the map at 166. Return after frame 167
// closes it, and frame 168 is the room again.
const char *kThroughTheBag =
	"at 155 tap space\n"
	"at 157 tap return\n"
	"at 159 tap right\n"
	"at 161 tap right\n"
	"at 163 tap right\n"
	"at 165 tap right\n"
	"at 167 tap return\n";

class SampleBag : public testing::Test {
protected:
	std::string dir;
	kit::CommonFiles common;
	kit::Picture house;
	kit::Image key, map;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxsamplebag-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		dir = templ;
		{
			// Some of the common images are drawn by the pictures' generator.
			const kit::SourceFolderFallback drawn(kSources + "/common", kGenerated + "/common");
			common = kit::loadCommonSource(kSources + "/common/common.txt");
		}
		house = kit::readPng(kSources + "/pictures/house.png");
		// The key's icon is its frame in the garden.
		key = kit::loadSpriteSource(kSources + "/animations/key.spr.txt").motions[0].frames[0].image;
		map = kit::imageOf(kit::readPng(kSources + "/bag/map.png"));
	}
	void TearDown() override {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	// The opening film is skipped; frame 1 is the screen it cleared.
	void play(const std::string &input, int ticks, const std::string &shots) {
		std::ofstream(dir + "/input.txt") << kSkipTheOpeningFilm << input;
		std::ostringstream cmd;
		cmd << programCommand(kQxrunProgram) << " --datapath=" << kSampleData << " --savepath=" << dir << " --musicpath=" << dir
			<< " --ticks=" << ticks << " --input=" << dir << "/input.txt --screenshot-dir=" << dir
			<< " --full-size --screenshots=" << shots << " > " << dir << "/summary.txt 2> " << dir << "/stderr.txt";
		ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
		std::ifstream err(dir + "/stderr.txt");
		EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()), "");
	}

	RgbImage shot(int frame) {
		char name[32];
		snprintf(name, sizeof(name), "/tick-%04d.png", frame);
		RgbImage image;
		EXPECT_TRUE(readPng(dir + name, &image)) << name;
		return image;
	}

	uint32 rgb(uint8 index) const {
		const kit::Color &c = house.palette[index];
		return (uint32)c.r << 16 | (uint32)c.g << 8 | c.b;
	}

	// `base` with the picture's pixels written over it at (x, y).
	RgbImage over(RgbImage base, const kit::Picture &pic, int x, int y) const {
		for (int j = 0; j < pic.h; ++j) {
			for (int i = 0; i < pic.w; ++i) {
				base.setPixel(x + i, y + j, rgb(pic.at(i, j)));
			}
		}
		return base;
	}

	// The panel with action `action` (or none), the life bar frame and the
	// slot highlight image over the selected object's slot.
	kit::Picture panel(int action, int lifeBarFrame, int selected, int highlight) const {
		const kit::CommonImages &im = common.images;
		kit::Picture pic = common.bagPicture;
		for (int i = 0; i < 4; ++i) {
			paste(&pic, im.bagObjectArea[0], 269 + 32 * i, 33);
		}
		paste(&pic, im.lifeBar[0][lifeBarFrame], 314, 52);
		const int anchors[3][2] = { { 121, 17 }, { 164, 26 }, { 222, 16 } };
		if (action >= 0) {
			paste(&pic, im.actionIcons[action], anchors[action][0], anchors[action][1] + 1);
		}
		paste(&pic, key, 261 + (32 - key.w) / 2, 4 + (40 - key.h) / 2);
		paste(&pic, map, 293 + (32 - map.w) / 2, 4 + (40 - map.h) / 2);
		paste(&pic, im.bagObjectArea[highlight], 269 + 32 * selected, 33);
		paste(&pic, im.bagWeaponArea[0], 87, 39);
		paste(&pic, im.bagWeaponArea[0], 87, 26);
		return pic;
	}

	void expectSame(const RgbImage &expected, const RgbImage &actual, const std::string &name) {
		std::string report;
		EXPECT_TRUE(compareImages(expected, actual, name, &report)) << report;
	}
};

TEST_F(SampleBag, ReturnOpensTheBagOverTheRoomWithTheKeyAndTheMap) {
	play(std::string(kIntoTheHouse) + kThroughTheBag, 170, "157,158,166,168");
	const RgbImage room = shot(157);
	ASSERT_EQ(room.w, 640);
	ASSERT_EQ(common.bagPicture.w, 400);
	ASSERT_EQ(common.bagPicture.h, 68);
	// (640 - 400) / 2 across, (480 - 68) / 4 down; the rest is the room as it
	// was last shown.
	const int x = 120, y = 103;
	expectSame(over(room, panel(0, 2, 0, 0), x, y), shot(158), "sample-bag-opened");
	// The map selected, its slot in the third image of the highlight.
	expectSame(over(room, panel(-1, 10, 1, 2), x, y), shot(166), "sample-bag-map");
}

TEST_F(SampleBag, TheStatusDisplayShowsTheLifeBarAndTheSelectedObject) {
	play(std::string(kIntoTheHouse) + kThroughTheBag, 170, "155,168");
	const kit::CommonImages &im = common.images;
	// The life-bar panel at (386, 19), its bar at (409, 37), in the frame of
	// the animation after twelve steps.
	kit::Picture lifeBar;
	lifeBar.w = im.lifeBarPanel.w;
	lifeBar.h = im.lifeBarPanel.h;
	lifeBar.pixels.assign((size_t)lifeBar.w * lifeBar.h, 0);
	paste(&lifeBar, im.lifeBarPanel, 0, 0);
	paste(&lifeBar, im.lifeBar[0][0], 409 - 386, 37 - 19);
	// The map centred in the icon background at (585, 23).
	kit::Picture selected;
	selected.w = im.iconBackground.w;
	selected.h = im.iconBackground.h;
	selected.pixels.assign((size_t)selected.w * selected.h, 0);
	paste(&selected, im.iconBackground, 0, 0);
	paste(&selected, map, (selected.w - map.w) / 2, (selected.h - map.h) / 2);

	const RgbImage before = shot(155), after = shot(168);
	expectSame(over(over(after, lifeBar, 386, 19), selected, 585, 23), after, "sample-status-display");
	// Before Space and the bag, neither is shown.
	EXPECT_NE(before.pixel(386, 19), rgb(im.lifeBarPanel.at(0, 0))) << saveFailureImage(before, "sample-status-before");
	EXPECT_NE(before.pixel(586, 24), rgb(im.iconBackground.at(1, 1))) << saveFailureImage(before, "sample-status-before");
}

} // namespace
