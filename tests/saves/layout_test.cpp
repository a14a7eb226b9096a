// The bytes of a slot file.
#include "slot_fixtures.h"

namespace {

// Words are stored low byte first: the bytes 0x36 0x01 read as 310. at() throws past the end, so a
// short file fails the test instead of being read beyond its end.
uint16_t wordAt(const std::vector<uint8_t> &b, size_t at) {
	return (uint16_t)(b.at(at) | (b.at(at + 1) << 8));
}

uint32_t longAt(const std::vector<uint8_t> &b, size_t at) {
	return wordAt(b, at) | ((uint32_t)wordAt(b, at + 2) << 16);
}

std::string textAt(const std::vector<uint8_t> &b, size_t at, size_t len) {
	return std::string(b.begin() + at, b.begin() + at + len);
}

// Where the bag section begins for a scene name of nameLen characters and
// `objects` objects: everything before it has a fixed size.
size_t bagSectionOffset(size_t nameLen, size_t objects) {
	// A 2-byte count stands before each table: 310 variables, the name with its zero, objects of
	// 106 bytes, 20 box counts, 200 boxes of 15, the variables again and 200 statuses of 12. Three
	// words follow, the last of them the bag selection. For GARDEN.SCN and 3 objects this comes to
	// 7029.
	return 2 + 310 * 2 + 2 + nameLen + 1 + 2 + objects * 106 + 2 + 20 * 2 + 2 + 200 * 15 + 2 + 310 * 2 + 2 + 200 * 12 + 3 * 2;
}

TEST_F(SaveTest, TheFileIsTheSlotLayoutByteForByte) {
	fillState(g);
	g->saveState(1);
	const std::vector<uint8_t> file = readBytes(slotPath(1));
	EXPECT_EQ(file, slotBytes(contentsOf(g)));

	const size_t bag = bagSectionOffset(strlen("GARDEN.SCN"), 3);
	ASSERT_EQ(file.size(), bag + 2 + 160 + 2 + 2 * 22 + 2 + 8 + 2 + strlen("..\\midi\\caves.mid"));
	EXPECT_EQ(wordAt(file, 0), 310);
	EXPECT_EQ((int16_t)wordAt(file, 2), -1000) << "the variables at the scene's entry come first";
	// The variables take 2 + 310 * 2 bytes, which puts this count at 622, the name at 624 and, 11
	// bytes on, the object count at 635.
	EXPECT_EQ(wordAt(file, 622), 11) << "the scene name's count takes in its zero";
	EXPECT_EQ(textAt(file, 624, 11), std::string("GARDEN.SCN", 11));
	EXPECT_EQ(wordAt(file, 635), 3);
	// Two bag objects of 100 and 60 bytes: the total, the icons, the count, then offsets and names.
	EXPECT_EQ(wordAt(file, bag), 160);
	EXPECT_EQ(file[bag + 2], 1) << "the first icon's first byte";
	EXPECT_EQ(file[bag + 2 + 100], 2) << "the second icon follows the first";
	const size_t entries = bag + 2 + 160;
	EXPECT_EQ(wordAt(file, entries), 2);
	EXPECT_EQ(wordAt(file, entries + 2), 0);
	EXPECT_EQ(textAt(file, entries + 4, 20), std::string("KEY\0zzzzzzzzzzzzzzzz", 20)) << "names are stored whole";
	// An entry is a 2-byte offset and a 20-byte name, so the second starts 22 bytes after the
	// first. Its offset equals the first icon's size, as the icons lie end to end.
	EXPECT_EQ(wordAt(file, entries + 24), 100);
	EXPECT_EQ(textAt(file, entries + 26, 5), std::string("ROPE\0", 5));
	const size_t tail = entries + 2 + 2 * 22;
	EXPECT_EQ(wordAt(file, tail), 3) << "the bag action";
	EXPECT_EQ(longAt(file, tail + 2), 7u) << "the music track, twice";
	EXPECT_EQ(longAt(file, tail + 6), 7u);
	EXPECT_EQ(wordAt(file, tail + 10), strlen("..\\midi\\caves.mid")) << "the music name's count leaves out its zero";
	EXPECT_EQ(textAt(file, tail + 12, file.size() - tail - 12), "..\\midi\\caves.mid");
}

TEST_F(SaveTest, AnEmptyBagIsTwoZeroWordsAndLoadsBackEmpty) {
	fillState(g);
	emptyBag(g);
	g->_currentBagObject = 0;
	g->_currentBagAction = 2;
	g->saveState(1);
	const std::vector<uint8_t> file = readBytes(slotPath(1));
	EXPECT_EQ(file, slotBytes(contentsOf(g)));
	const size_t bag = bagSectionOffset(strlen("GARDEN.SCN"), 3);
	EXPECT_EQ(wordAt(file, bag), 0);
	EXPECT_EQ(wordAt(file, bag + 2), 0);
	EXPECT_EQ(wordAt(file, bag + 4), 2) << "the action follows the bag";

	// The game is filled again first, so the empty bag checked below must come from the file.
	fillState(g, 1);
	g->loadState(1, false);
	EXPECT_EQ(g->_bagObjectsCount, 0);
	for (const BagObject &bo : g->_bagObjectsTable) {
		EXPECT_EQ(bo.data, nullptr);
		EXPECT_EQ(bo.dataSize, 0u);
		EXPECT_EQ(bo.name[0], 0);
	}
	EXPECT_EQ(g->_currentBagAction, 2);
}

// The counted texts must load back into buffers of the same size, zero included.
TEST_F(SaveTest, NamesThatFillTheirBuffersAreStoredWholeAndLoadBack) {
	fillState(g);
	const std::string scene(127, 'S');
	const std::string music(39, 'm');
	strcpy(g->_currentSceneScn, scene.c_str());
	strcpy(g->_musicName, music.c_str());
	g->saveState(1);
	const std::vector<uint8_t> file = readBytes(slotPath(1));
	EXPECT_EQ(file, slotBytes(contentsOf(g)));
	EXPECT_EQ(wordAt(file, 622), 128);
	EXPECT_EQ(file[624 + 127], 0);
	// The file ends with a 2-byte count and 39 characters, so the count starts 41 bytes before the
	// end.
	EXPECT_EQ(wordAt(file, file.size() - 41), 39);

	g->restart();
	g->loadState(1, false);
	// The name was saved from _currentSceneScn but comes back in _tempTextBuffer, which names the
	// scene of the pending switch.
	EXPECT_EQ(std::string(g->_tempTextBuffer), scene);
	EXPECT_EQ(std::string(g->_musicName), music);
}

} // namespace
