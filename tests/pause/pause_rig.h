// The sample game in the headless runner, for the pause panel's tests: input
// scripts in the game's own ticks (the opening film skipped), full-size
// screenshots, the summary and both output streams.
#ifndef QX_TEST_PAUSE_RIG_H
#define QX_TEST_PAUSE_RIG_H

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "loop_fixtures.h"
#include "support/child_process.h"
#include "support/png_image.h"

// Where the panel lies in the 640x480 picture, and what it holds.
const int kPanelX = 40, kPanelY = 40, kPanelW = 560, kPanelH = 400;
// The slot's picture, shown twice its 160x120 size.
const int kShownPictureX = kPanelX + 208, kShownPictureY = kPanelY + 60;
// The lines Resume, Save, Load, Quit: their top-left corners, 32 high.
inline int lineTop(int line) { return kPanelY + 40 + 56 * line; }
const int kLineLeft = kPanelX + 32;
// The arrows that step the slot.
const int kArrowsY = kPanelY + 20 + 16;
const int kLeftArrowX = kPanelX + 208 + 10, kRightArrowX = kPanelX + 208 + 320 - 10;

struct RunnerRun {
	int status = -1;
	std::string out;
	std::string err;
	std::string summary;
};

class PauseRig : public testing::Test {
protected:
	TempDir work;
	std::string saveDir;

	void SetUp() override;
	// Plays `input` (ticks of the game) for `ticks` frames after the
	// opening, with full-size screenshots of the given frames (also in the
	// game's ticks) into a folder of `tag`, and further options.
	RunnerRun play(const std::string &input, int ticks, const std::vector<int> &shots = {}, const std::string &tag = "a",
		const std::vector<std::string> &options = {});
	RgbImage shot(const std::string &tag, int tick);
};

// The summary without its clock lines ("tick", "time"), which a panel moves on.
std::string withoutClock(const std::string &summary);
// The lines of `text` that start with `start`.
std::vector<std::string> linesStartingWith(const std::string &text, const std::string &start);
// An input script with the panel opened after tick `at` and resumed a tick
// later by `resume` (an event: "tap lalt", "tap return", "click X Y"):
// every event after `at` comes one frame later, the panel's.
std::string withPanelAt(const std::string &input, int at, const std::string &resume = "tap lalt");
std::string readText(const std::string &path);

#endif // QX_TEST_PAUSE_RIG_H
