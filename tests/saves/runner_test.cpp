// Saving and restoring on the sample game, through the headless runner's keys.
#include <fstream>
#include <functional>
#include <utility>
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

// Where the tables of a slot begin, from the counts stored before them.
struct SlotPlaces {
	size_t boxes, vars, statuses, bagPos;

	explicit SlotPlaces(const std::vector<uint8_t> &slot) {
		auto word = [&](size_t at) { return (size_t)(slot.at(at) | (slot.at(at + 1) << 8)); };
		size_t at = 2 + 2 * Game::NUM_VARS;
		at += 2 + word(at);
		at += 2 + sizeof(SceneObject) * word(at);
		at += 2 + 2 * Game::NUM_BOXES;
		boxes = at + 2;
		at = boxes + 15 * word(at);
		vars = at + 2;
		at = vars + 2 * word(at);
		statuses = at + 2;
		bagPos = statuses + 12 * word(at);
	}
};

void putWord(std::vector<uint8_t> &slot, size_t at, int value) {
	slot.at(at) = (uint8_t)(value & 0xFF);
	slot.at(at + 1) = (uint8_t)((value >> 8) & 0xFF);
}

// The bird's placement as the garden gave it: mirror, motion and frame.
std::string birdInit(const std::string &summary) {
	std::smatch m;
	const std::regex bird("object \\d+ 'BIRD' class '\\w+' state \\d+ .* init (-?\\d+ -?\\d+) depth (-?\\d+) mirror (-?\\d+) move (-?\\d+) cel (-?\\d+) ");
	return std::regex_search(summary, m, bird)
		? "init " + m[1].str() + " depth " + m[2].str() + " mirror " + m[3].str() + " move " + m[4].str() + " cel " + m[5].str()
		: "no bird";
}

// The garden restores the bird's pose from status 1 when global 300 is set.
// A slot saved in the house, then damaged in exactly one field, is loaded
// and the hero walks down out of the house into the garden: a status that
// does not fit the garden is left out with a warning there, and the bird
// starts as the scene says; boxes and a bag position out of range are
// refused at the load key, and the game goes on in the garden it was in.
TEST_F(SampleGameSlots, DamagedStatusesBoxesAndBagPositionsNeverEndTheGameInALaterScene) {
	const char *toTheHouse = "at 1 press right\n"
		"at 106 release right\n"
		"at 106 press up\n"
		"at 160 release up\n"
		"at 161 tap backspace\n";
	const ChildResult saved = run(toTheHouse, 162);
	ASSERT_EQ(saved.status, 0) << saved.err;
	ASSERT_NE(saved.out.find("scene '_02.SCN'"), std::string::npos) << saved.out;
	const std::vector<uint8_t> house = readBytes(work.file("corvane.001"));
	const SlotPlaces at(house);
	// The bird as the garden places it without a status.
	const std::string asTheSceneSays = "init 250 150 depth 20 mirror 0 move 1 cel 0";
	const struct {
		const char *what;
		std::function<void(std::vector<uint8_t> &)> damage;
		const char *said;
		const char *bird;
	} cases[] = {
		{ "a status that fits: the sun's pose, mirrored",
			[&](std::vector<uint8_t> &s) {
				putWord(s, at.statuses + 6, 0);
				putWord(s, at.statuses + 10, 2);
			}, nullptr,
			"init 250 150 depth 20 mirror 2 move 0 cel 0" },
		{ "a status whose motion is not in the garden", [&](std::vector<uint8_t> &s) { putWord(s, at.statuses + 6, 99); },
			"WARNING: Object status 1 ignored for object 'BIRD': its motion is not in this scene!\n_01.SCN:", nullptr },
		{ "a status whose frame is not in its motion", [&](std::vector<uint8_t> &s) { putWord(s, at.statuses + 8, -1); },
			"WARNING: Object status 1 ignored for object 'BIRD': its frame is not in this scene!\n_01.SCN:", nullptr },
		{ "a box in play with its corners swapped", [&](std::vector<uint8_t> &s) {
			 // Group 2's first box (set 1, box 0): x1 then x2.
			 const size_t box = at.boxes + 15 * 10;
			 std::swap(s[box], s[box + 2]);
			 std::swap(s[box + 1], s[box + 3]);
		 }, "ERROR: a stored box has x1 <= x2 && y1 <= y2", nullptr },
		{ "a bag position off the screen", [&](std::vector<uint8_t> &s) { putWord(s, at.bagPos, 1700); },
			"ERROR: a stored bag position within a screen of the screen", nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<uint8_t> slot = house;
		putWord(slot, at.vars + 2 * 300, 1);
		c.damage(slot);
		work.write("corvane.001", slot);
		const ChildResult r = run("at 2 tap tab\nat 5 press down\n", 80);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_NE(r.out.find("scene '_01.SCN'"), std::string::npos) << r.out;
		if (c.bird) {
			EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
			EXPECT_EQ(birdInit(r.out), c.bird);
			continue;
		}
		EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
		EXPECT_EQ(birdInit(r.out), asTheSceneSays);
		if (std::string(c.said).find("ERROR") == 0) {
			EXPECT_NE(r.err.find("WARNING: Refusing damaged game state file '" + work.file("corvane.001") + "'!"), std::string::npos)
				<< r.err;
			EXPECT_EQ(r.out.find("Loaded state"), std::string::npos) << r.out;
		} else {
			EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
		}
	}
}

} // namespace
