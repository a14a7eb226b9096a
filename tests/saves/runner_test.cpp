// Saving and restoring on the sample game, through the headless runner's keys.
#include <fstream>
#include <regex>
#include "slot_fixtures.h"
#include "support/opening.h"

namespace {

const std::string kSampleData = QX_BINARY_DIR "/game/data";

// The bird drifts right while Right is held: 2 pixels a tick from x 250.
const char *kMoveSaveMoveLoad =
	"at 1 press right\n"
	"at 11 release right\n"
	"at 12 tap backspace\n"
	"at 13 press right\n"
	"at 23 release right\n"
	"at 25 tap tab\n";

int birdX(const std::string &summary) {
	std::smatch m;
	const std::regex bird("object \\d+ 'BIRD' class '\\w+' state \\d+ x (-?\\d+) ");
	return std::regex_search(summary, m, bird) ? std::stoi(m[1]) : -1;
}

class SampleGameSlots : public testing::Test {
protected:
	TempDir work;

	// The input's frames are the game's ticks; the opening film is skipped.
	ChildResult run(const std::string &input, int ticks) {
		work.write("input.txt", kSkipTheOpeningFilm + shiftedInput(input, kOpeningFrames));
		return runChild({ kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + work.path(), "--savepath=" + work.path(),
			"--input=" + work.file("input.txt"), "--ticks=" + std::to_string(ticks + kOpeningFrames), "--debug=info" });
	}
};

TEST_F(SampleGameSlots, TheLoadKeyBringsTheSceneBackToTheSavedTick) {
	const ChildResult saved = run(kMoveSaveMoveLoad, 12);
	ASSERT_EQ(saved.status, 0) << saved.err;
	const int xAtSave = birdX(saved.out);
	EXPECT_EQ(xAtSave, 270);

	const ChildResult r = run(kMoveSaveMoveLoad, 30);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("Saved state to slot 1\n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("Loaded state from slot 1 scene '_01.SCN'\n"), std::string::npos) << r.out;
	EXPECT_EQ(birdX(r.out), xAtSave) << "not where the second move took it, nor where the scene places it";
	EXPECT_FALSE(readBytes(work.file("corvane.001")).empty());
}

TEST_F(SampleGameSlots, TheLoadKeyWithoutASlotLeavesTheGameRunning) {
	const ChildResult r = run("at 1 press right\nat 5 tap tab\nat 11 release right\n", 12);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("WARNING: Unable to load game state to file '" + work.file("corvane.001") + "'!"), std::string::npos)
		<< r.err;
	EXPECT_EQ(birdX(r.out), 270) << "the bird kept moving";
}

} // namespace
