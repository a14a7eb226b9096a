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

// In tick 148 the hero steps through the door: the house is asked for in
// the same tick as the slot's garden.
TEST_F(SampleGameSlots, ALoadInTheTickTheHeroGoesIndoorsRestoresTheSavedGarden) {
	const char *toTheDoor = "at 0 tap backspace\n"
		"at 1 press right\n"
		"at 106 release right\n"
		"at 106 press up\n";
	const ChildResult saved = run(toTheDoor, 1);
	ASSERT_EQ(saved.status, 0) << saved.err;
	const int xAtSave = birdX(saved.out);
	for (int tick : { 147, 148, 149 }) {
		SCOPED_TRACE("load at tick " + std::to_string(tick));
		const ChildResult r = run(std::string(toTheDoor) + "at " + std::to_string(tick) + " tap tab\n", 160);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
		EXPECT_NE(r.out.find("Loaded state from slot 1 scene '_01.SCN'\n"), std::string::npos) << r.out;
		EXPECT_NE(r.out.find("scene '_01.SCN' number 1"), std::string::npos) << r.out;
		EXPECT_EQ(birdX(r.out), xAtSave);
	}
}

TEST_F(SampleGameSlots, ASaveInTheTickOfALoadIsRefusedAndTheSlotStaysAsItWas) {
	const char *saveAndMove = "at 0 tap backspace\n"
		"at 1 press right\n"
		"at 11 release right\n";
	const ChildResult saved = run(saveAndMove, 1);
	ASSERT_EQ(saved.status, 0) << saved.err;
	const int xAtSave = birdX(saved.out);
	const std::vector<uint8_t> slot = readBytes(work.file("corvane.001"));
	ASSERT_FALSE(slot.empty());

	const ChildResult r = run(std::string(saveAndMove) + "at 20 tap tab\nat 20 tap backspace\n", 30);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("WARNING: Game state not saved: slot 1 is being loaded!"), std::string::npos) << r.err;
	EXPECT_EQ(birdX(r.out), xAtSave) << "restored from a slot written during the load";
	EXPECT_EQ(readBytes(work.file("corvane.001")), slot);
}

TEST_F(SampleGameSlots, TheLoadKeyWithoutASlotLeavesTheGameRunning) {
	const ChildResult r = run("at 1 press right\nat 5 tap tab\nat 11 release right\n", 12);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("WARNING: Unable to load game state to file '" + work.file("corvane.001") + "'!"), std::string::npos)
		<< r.err;
	EXPECT_EQ(birdX(r.out), 270) << "the bird kept moving";
}

// A damaged slot is refused whole, with the game as it was, or it restores
// a game that plays on: it never ends the game. Every byte of the scene's
// name is damaged in turn, then bytes of the rest of the file.
TEST_F(SampleGameSlots, ADamagedSlotNeverEndsTheGame) {
	ASSERT_EQ(run("at 1 press right\nat 11 release right\nat 12 tap backspace\n", 13).status, 0);
	const std::vector<uint8_t> good = readBytes(work.file("corvane.001"));
	// After the 311 words of the variables, the name's count and the name.
	const size_t nameAt = 2 + 2 * Game::NUM_VARS + 2;
	ASSERT_GT(good.size(), nameAt + 8);
	const size_t nameLength = good[nameAt - 2] | (good[nameAt - 1] << 8);
	std::vector<size_t> positions;
	for (size_t i = 0; i < nameLength; ++i) {
		positions.push_back(nameAt + i);
	}
	uint32_t rnd = 12345;
	for (int i = 0; i < 24; ++i) {
		rnd = rnd * 1664525u + 1013904223u;
		positions.push_back(nameAt + nameLength + (rnd >> 8) % 1200);
	}
	for (size_t pos : positions) {
		SCOPED_TRACE("byte " + std::to_string(pos));
		std::vector<uint8_t> damaged = good;
		damaged[pos] ^= (uint8_t)(1 + pos % 255);
		work.write("corvane.001", damaged);
		const ChildResult r = run("at 2 tap tab\nat 3 press left\nat 20 release left\n", 30);
		EXPECT_EQ(r.status, 0) << r.err;
		// The only faults reported are those of a refused slot's scene.
		if (r.err.find("ERROR: ") != std::string::npos) {
			EXPECT_NE(r.err.find("WARNING: Refusing game state file"), std::string::npos) << r.err;
		}
	}
}

} // namespace
