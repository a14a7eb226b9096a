// Pictures whose index 0 is not black, and frames drawn in the colours of
// the picture they are shown on.
#include <filesystem>
#include <gtest/gtest.h>

#include "kit_fixtures.h"

namespace {

// Builds a picture from just the palette entries that matter, given as index and colour; the
// others stay at the default black. The caller has to pass w * h pixels, top row first, since the
// count is not checked here.
kit::Picture picture(int w, int h, const std::vector<std::pair<int, kit::Color>> &entries, const std::vector<uint8_t> &pixels) {
	kit::Picture pic;
	pic.w = w;
	pic.h = h;
	for (const auto &e : entries) {
		pic.palette[e.first] = e.second;
	}
	pic.pixels = pixels;
	return pic;
}

const kit::Color kRed = { 200, 0, 0 }, kWhite = { 255, 255, 255 }, kBlue = { 0, 0, 255 }, kPink = { 250, 100, 120 };

// The room has red at 7, white at 9 and blue at 200; its own pixels use them all.
kit::Picture room() {
	return picture(3, 1, { { 7, kRed }, { 9, kWhite }, { 200, kBlue } }, { 7, 9, 200 });
}

std::vector<uint8_t> framePixels(const std::string &spr) {
	// Reads the first frame of the first motion. The checked at() throws if the set has no such
	// frame, which fails the test.
	const Bytes b = kit::readFileBytes(spr);
	return kit::spriteSetOf(kit::readSprFile(b.data(), b.size())).motions.at(0).frames.at(0).image.pixels;
}

// Colours are matched by value and not by index: red is 1 in the frame's palette and 7 in the
// room's, so pixel 1 has to become 7. Index 0 stands for transparent and stays 0 whatever colour
// either palette gives it.
TEST(FramePalette, AFrameIsDrawnInThePicturesColoursWithItsTransparencyKept) {
	TempDir dir;
	kit::writePng(dir.file("room.png"), room());
	// Red and white at 1 and 2 of its own palette, pink (which the room lacks) at 3, transparent 0.
	kit::writePng(dir.file("guy.png"), picture(5, 1, { { 1, kRed }, { 2, kWhite }, { 3, kPink } }, { 0, 1, 2, 3, 1 }));
	// Already in the room's colours: nothing to map.
	kit::writePng(dir.file("same.png"), picture(2, 1, { { 7, kRed }, { 9, kWhite } }, { 9, 7 }));
	ASSERT_TRUE(kit::saveBytes(dir.file("guy.spr.txt"), bytesOf("motion\nframe guy.png 0 0\nmotion\nframe same.png 0 0\n")));

	const RunResult r = runQxkit("spr guy.spr.txt guy.spr --palette room.png", dir.path);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "qxkit spr: warning: guy.spr.txt:2: 'guy.png' is drawn in the palette of 'room.png': 3 colours of its own palette "
		"mapped to the picture's, 1 of them to the nearest it has\n");
	const Bytes b = kit::readFileBytes(dir.file("guy.spr"));
	const kit::SpriteSet set = kit::spriteSetOf(kit::readSprFile(b.data(), b.size()));
	// In squared distance pink (250,100,120) is 2500 + 10000 + 14400 = 26900 from red and 25 +
	// 24025 + 18225 = 42275 from white, so pixel 3 becomes 7 like the red ones.
	EXPECT_EQ(set.motions.at(0).frames.at(0).image.pixels, std::vector<uint8_t>({ 0, 7, 9, 7, 7 })) << "pink comes nearest to red";
	EXPECT_EQ(set.motions.at(1).frames.at(0).image.pixels, std::vector<uint8_t>({ 9, 7 }));

	const RunResult plain = runQxkit("spr guy.spr.txt plain.spr", dir.path);
	ASSERT_EQ(plain.status, 0) << plain.err;
	EXPECT_EQ(plain.err, "");
	// The same source without the option keeps the frame's own indexes, so the mapping above came
	// from --palette and not from reading the PNG.
	EXPECT_EQ(framePixels(dir.file("plain.spr")), std::vector<uint8_t>({ 0, 1, 2, 3, 1 })) << "without --palette the indexes stay";
}

TEST(FramePalette, TheNearestColourIsTheLowestIndexOfTheLeastDistanceAndNeverTransparent) {
	// All 256 entries start out black, and the test then overwrites those it needs.
	kit::Color palette[256];
	palette[5] = { 10, 10, 10 };
	palette[6] = { 10, 10, 10 };
	// Entries 0 to 4 all match black exactly. Skipping 0 and taking the lowest of the rest gives
	// 1.
	EXPECT_EQ(kit::nearestColor(palette, { 0, 0, 0 }), 1) << "black entries 1 to 4 come first; index 0 is never chosen";
	// White in 1 to 4 and 7 to 255 leaves 5 and 6 as the close ones. They are equal, each 4 + 1 +
	// 0 = 5 away in squares from (12,9,10), so the tie has to go to 5.
	palette[1] = palette[2] = palette[3] = palette[4] = { 255, 255, 255 };
	for (int i = 7; i < 256; ++i) {
		palette[i] = { 255, 255, 255 };
	}
	EXPECT_EQ(kit::nearestColor(palette, { 12, 9, 10 }), 5);
}

TEST(PicturePalette, IndexZeroThatIsNotBlackIsWarnedOf) {
	TempDir dir;
	// The two pictures differ in entry 0 alone, (9,9,9) against the default black, so the warning
	// can only depend on that entry.
	kit::writePng(dir.file("grey0.png"), picture(2, 1, { { 0, { 9, 9, 9 } }, { 1, kRed } }, { 0, 1 }));
	kit::writePng(dir.file("black0.png"), picture(2, 1, { { 1, kRed } }, { 0, 1 }));
	for (const char *cmd : { "wgp", "bmp" }) {
		const RunResult grey = runQxkit(std::string(cmd) + " grey0.png out", dir.path);
		// The warning does not turn into a failure: the status stays 0.
		EXPECT_EQ(grey.status, 0) << grey.err;
		EXPECT_EQ(grey.err, std::string("qxkit ") + cmd +
			": warning: 'grey0.png': palette index 0 is (9,9,9), but the engine always shows index 0 as black\n");
		// This overwrites the output of the run before, which is fine because only the status and
		// the messages are checked.
		const RunResult black = runQxkit(std::string(cmd) + " black0.png out", dir.path);
		EXPECT_EQ(black.status, 0) << black.err;
		EXPECT_EQ(black.err, "");
	}
	// A game's build passes the warning on, and still builds the picture.
	std::filesystem::create_directories(dir.file("src/pictures"));
	kit::writePng(dir.file("src/pictures/grey0.png"), picture(2, 1, { { 0, { 9, 9, 9 } }, { 1, kRed } }, { 0, 1 }));
	kit::writePng(dir.file("src/pictures/black0.png"), picture(2, 1, { { 1, kRed } }, { 0, 1 }));
	// The arguments name the source, data and music directories. The test creates just the first,
	// and the picture comes out under data/wgp.
	const RunResult built = runQxkit("build src data music", dir.path);
	EXPECT_EQ(built.status, 0) << built.err;
	// The warning is searched for within the output, so other messages of the build do not matter
	// here. The path in it is relative to the directory the command ran in.
	EXPECT_NE(built.err.find("qxkit build: warning: 'src/pictures/grey0.png': palette index 0 is (9,9,9), but the engine "
		"always shows index 0 as black\n"), std::string::npos) << built.err;
	EXPECT_EQ(built.err.find("black0.png"), std::string::npos) << built.err;
	EXPECT_TRUE(std::filesystem::exists(dir.file("data/wgp/grey0.wgp")));
}

} // namespace
