// Shared pieces of the save-slot tests: a Game whose save directory is a
// throw-away directory, a state in which every saved field has a value of
// its own, and the slot layout written out by the tests themselves, so that
// the engine's files can be compared with it byte for byte.
#ifndef QX_TEST_SLOT_FIXTURES_H
#define QX_TEST_SLOT_FIXTURES_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "loop_fixtures.h"

typedef std::array<char, 20> Name20;

Name20 name20(const std::string &text, char filler = 0);

struct BagEntry {
	int offset;
	Name20 name;
};

// A slot as the tests write it: every count is the size of what follows it,
// so a slot with too many entries makes a file that is whole but too large
// for the tables.
struct SlotContents {
	std::vector<int16_t> defaultVars;
	// The scene name's field as stored after its count: the name and its zero.
	std::vector<uint8_t> sceneField;
	std::vector<SceneObject> objects;
	std::vector<int> boxCounts;
	// Ten a set, set 0 first.
	std::vector<Box> boxes;
	std::vector<int16_t> vars;
	std::vector<SceneObjectStatus> statuses;
	int bagPosX = 0, bagPosY = 0, currentBagObject = 0;
	std::vector<uint8_t> bagData;
	std::vector<BagEntry> bag;
	int currentBagAction = 0;
	uint32_t musicTrackFirst = 0, musicTrack = 0;
	std::string musicName;
	std::vector<uint8_t> trailing;

	void setSceneName(const std::string &name);
	std::string sceneName() const;
};

// The slot the game's state would make, read straight from its tables.
SlotContents contentsOf(const Game *g);
// The file's bytes, in the order and encoding of the slot layout.
std::vector<uint8_t> slotBytes(const SlotContents &slot);

// Gives every field a slot holds a value of its own (negative values,
// names with bytes after their zero, a bag of two icons of 100 and 60 bytes,
// scene "GARDEN.SCN" with three objects). Another variant changes every one
// of those values (scene "CAVE.SCN" with more objects).
void fillState(Game *g, int variant = 0);
// Empties the bag, freeing its icons.
void emptyBag(Game *g);
// Puts an icon of `size` bytes of `seed`-derived values at the end of the bag.
void addBagObject(Game *g, const std::string &name, size_t size, int seed);

// The object's bytes, to compare states and to check that nothing changed.
std::vector<uint8_t> gameBytes(const Game *g);
// Names the fields of the two slots that differ.
std::string slotDifferences(const SlotContents &expected, const SlotContents &actual);

std::vector<uint8_t> readBytes(const std::string &path);

class SaveTest : public testing::Test {
protected:
	TempDir data;
	TempDir saves;
	std::unique_ptr<GameRig> rig;
	Game *g = nullptr;

	void SetUp() override;
	// "corvane.007" for slot 7.
	static std::string slotName(int slot);
	std::string slotPath(int slot) const;
	void writeSlot(int slot, const std::vector<uint8_t> &bytes) const;
};

// A good slot 1 made from another state, which failed saves must keep, and
// the state to save over it.
class SaveFailure : public SaveTest {
protected:
	std::vector<uint8_t> previous;

	void SetUp() override;
	void expectPreviousSlotKept(const std::string &err);
};

#endif // QX_TEST_SLOT_FIXTURES_H
