// The sample game's garden as the headless runner shows it: every object
// where its frames' anchors put it, tick after tick, composed here from the
// sample's own sources.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <gtest/gtest.h>
#include "draw_fixtures.h"
#include "support/child_process.h"
#include "support/opening.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSources = QX_SOURCE_DIR "/game";
const std::string kGenerated = QX_BINARY_DIR "/game/generated";

// The fence mask of the scene description: box (0,373)-(341,400) at depth 30,
// colours 11 to 17 transparent; it covers the rows one above its box.
const struct {
	int x1, y1, x2, y2, z, first, last;
} kFenceMask = { 0, 372, 341, 399, 30, 11, 17 };

// The garden's animations, in the order its scene description lists them.
const char *const kGardenAnimations[] = { "hero", "garden", "key" };

// An object as the sample places it.
struct Placement {
	std::string name;
	int x, y, z;
	bool mirrored;
	int motion; // 0-based
	int set;    // its animation's sprite set, an index into kGardenAnimations
};

std::vector<Placement> samplePlacements(const kit::Animation &anim, int set) {
	std::vector<Placement> list;
	for (const kit::MovObject &o : anim.objects) {
		if (o.mode == 0) {
			continue; // inactive until a script shows it
		}
		Placement p;
		p.name = o.name;
		p.set = set;
		p.x = o.x.value_or(0);
		p.y = o.y.value_or(0);
		p.z = o.z.value_or(0);
		p.mirrored = o.flip.value_or(0) == 2;
		p.motion = o.motion.value_or(1) - 1;
		if (p.name == "BIRD") {
			// The scene description places the bird.
			p.x = 250;
			p.y = 150;
			p.z = 20;
		}
		list.push_back(p);
	}
	return list;
}

class SampleScene : public testing::Test {
protected:
	std::string dir;
	kit::Picture garden;
	std::vector<kit::SpriteSet> sprites;
	std::vector<Placement> placements;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxsample-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		dir = templ;
		garden = kit::readPng(kSources + "/pictures/garden.png");
		// Some frames are drawn by the pictures' generator.
		const kit::SourceFolderFallback drawn(kSources + "/animations", kGenerated + "/animations");
		for (const char *name : kGardenAnimations) {
			const std::string source = kSources + "/animations/" + name;
			sprites.push_back(kit::loadSpriteSource(source + ".spr.txt"));
			const std::vector<Placement> list = samplePlacements(kit::loadAnimationSource(source + ".mov.txt"), (int)sprites.size() - 1);
			placements.insert(placements.end(), list.begin(), list.end());
		}
	}
	void TearDown() override {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	// Runs the sample for `ticks` ticks, the opening film skipped, with
	// full-size screenshots of each (shotName); returns the summary of the
	// last tick.
	std::string run(int ticks) {
		std::ofstream(dir + "/input.txt") << kSkipTheOpeningFilm;
		std::ostringstream cmd;
		cmd << programCommand(kQxrunProgram) << " --datapath=" << kSampleData << " --savepath=" << dir << " --musicpath=" << dir
			<< " --input=" << dir << "/input.txt --ticks=" << ticks + kOpeningFrames << " --full-size --screenshot-dir=" << dir
			<< " --screenshots=";
		for (int t = 1; t <= ticks; ++t) {
			cmd << t + kOpeningFrames << (t < ticks ? "," : "");
		}
		cmd << " > " << dir << "/summary.txt 2> " << dir << "/stderr.txt";
		EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
		std::ifstream in(dir + "/summary.txt");
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	// The frame an object shows on tick t (1 for the first): the first frame
	// of its motion, then each frame's successor.
	int frameAt(const Placement &p, int tick) const {
		const kit::Motion &m = sprites.at(p.set).motions.at(p.motion);
		int f = 0;
		for (int t = 1; t < tick; ++t) {
			f = m.frames.at(f).nextFrame;
		}
		return f;
	}

	// What the garden should look like on tick t. A frame's anchor moves the
	// object by its difference from the first frame's; a mirrored object's
	// position names its right edge, where the anchors move its left edge
	// the other way.
	Canvas expectedAt(int tick) const {
		Canvas c;
		c.pixels = garden.pixels;
		const Canvas clean = c;
		std::vector<Placement> order = placements;
		std::stable_sort(order.begin(), order.end(), [](const Placement &a, const Placement &b) { return a.z > b.z; });
		bool maskPasted = false;
		for (const Placement &p : order) {
			if (!maskPasted && p.z < kFenceMask.z) {
				c.restore(clean, kFenceMask.x1, kFenceMask.y1, kFenceMask.x2, kFenceMask.y2, kFenceMask.first, kFenceMask.last);
				maskPasted = true;
			}
			const kit::Motion &m = sprites.at(p.set).motions.at(p.motion);
			const kit::Frame &first = m.frames.at(0);
			const kit::Frame &f = m.frames.at(frameAt(p, tick));
			const int y = p.y + f.yPos - first.yPos;
			int x;
			if (p.mirrored) {
				x = p.x + 1 - f.image.w - (f.xPos - first.xPos);
			} else {
				x = p.x + f.xPos - first.xPos;
			}
			c.paste(f.image, x, y, p.mirrored);
		}
		return c;
	}

	RgbImage rgbOf(const Canvas &c) const {
		RgbImage img(c.w, c.h);
		for (int y = 0; y < c.h; ++y) {
			for (int x = 0; x < c.w; ++x) {
				const uint8 i = c.at(x, y);
				// The platform keeps entry 0 black.
				const kit::Color col = i ? garden.palette[i] : kit::Color();
				img.setPixel(x, y, (uint32)(col.r << 16 | col.g << 8 | col.b));
			}
		}
		return img;
	}
};

TEST_F(SampleScene, EveryObjectIsWhereItsAnchorsPutItTickAfterTick) {
	ASSERT_FALSE(placements.empty());
	// Depths all differ, so the drawing order is plain.
	std::set<int> depths;
	for (const Placement &p : placements) {
		depths.insert(p.z);
	}
	ASSERT_EQ(depths.size(), placements.size());
	run(6);
	for (int t = 1; t <= 6; ++t) {
		char name[32];
		snprintf(name, sizeof(name), "tick-%04d.png", t + kOpeningFrames);
		RgbImage shot;
		ASSERT_TRUE(readPng(dir + "/" + name, &shot)) << name;
		std::string report;
		EXPECT_TRUE(compareImages(rgbOf(expectedAt(t)), shot, std::string("sample-garden-") + name, &report)) << report;
	}
}

// The summary gives the positions after the last tick's step.
std::map<std::string, std::pair<int, int>> positions(const std::string &summary) {
	std::map<std::string, std::pair<int, int>> result;
	const std::regex line("object \\d+ '(\\w+)' class '\\w+' state \\d+ x (-?\\d+) y (-?\\d+) ");
	for (std::sregex_iterator it(summary.begin(), summary.end(), line), end; it != end; ++it) {
		result[(*it)[1].str()] = { std::stoi((*it)[2].str()), std::stoi((*it)[3].str()) };
	}
	return result;
}

TEST_F(SampleScene, TheButterflysCycleEndsWhereItBegan) {
	// Four ticks step through the four frames and back to the first.
	EXPECT_EQ(positions(run(4))["BUTTERFLY"], std::make_pair(236, 300));
	EXPECT_EQ(positions(run(2))["BUTTERFLY"], std::make_pair(244, 300));
}

TEST_F(SampleScene, TheMirroredCaterpillarKeepsItsRightEdge) {
	// After tick t it is about to show frame t % 4; its widths are 20, 26, 32, 26.
	const int widths[] = { 20, 26, 32, 26 };
	for (int t = 1; t <= 4; ++t) {
		const auto pos = positions(run(t))["CATERPILLAR"];
		EXPECT_EQ(pos.first + widths[t % 4] - 1, 600) << "after tick " << t;
	}
}

} // namespace
