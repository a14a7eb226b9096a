// The sample game played by the headless runner from an input script, for
// the playthrough tests: the frames shown on the way and the last tick's
// summary.
//
// The hero starts in the garden at (60, 380), 40x80 pixels, and walks 4
// pixels a tick sideways, 2 up or down. A key pressed "at T" is seen from
// frame T + 1, whose change of motion to the walk cycle puts him back where
// the tick began: he moves from frame T + 2 on. A scene switch costs one
// frame: the tick that chooses the exit shows nothing.
#ifndef QX_TESTS_PLAYTHROUGH_H
#define QX_TESTS_PLAYTHROUGH_H

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "support/child_process.h"
#include "support/png_image.h"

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
const uint32 kDuskSky = 0x2A2350;
const uint32 kOrchardSky = 0x1E2446;

class Playthrough : public testing::Test {
protected:
	std::string dir;
	// Unless set, the opening film is skipped (Enter before the start) and
	// frame 1 is the screen it cleared; the game's first tick is frame 2.
	bool watchTheOpening = false;
	// The data directory played, when not the sample's own.
	std::string dataDir;

	void SetUp() override;
	void TearDown() override;

	// Plays the input script for `ticks` frames with screenshots of the given
	// frames (full size unless `device`) and any further runner options;
	// returns the last frame's summary.
	std::string play(const std::string &input, int ticks, const std::vector<int> &shots, bool device = false,
		const std::string &options = "");
	// The screenshot of a frame.
	RgbImage shot(int frame);
};

// The state, position and mode of a named object in a summary.
std::string objectState(const std::string &summary, const std::string &name);

// The pixel, named in the failure together with the saved screenshot.
struct Look {
	RgbImage image;
	std::string name;

	uint32 at(int x, int y) const { return image.pixel(x, y); }
	std::string where() const { return " (see " + saveFailureImage(image, name) + ")"; }
};

// How many of the opaque pixels of a w x h cell of a source picture,
// taken at (sx, sy), differ from the screen at (x, y); black is the
// transparent index 0.
int mismatches(const Look &look, const RgbImage &source, int sx, int sy, int w, int h, int x, int y);

// An image that the sample's pictures' generator drew, by its path in the
// generated sources ("animations/hint.png").
RgbImage generatedImage(const std::string &path);

#endif // QX_TESTS_PLAYTHROUGH_H
