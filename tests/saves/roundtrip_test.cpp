// Saving a slot and restoring it in the game's two passes.
#include <cstring>
#include "slot_fixtures.h"
#include "audio/mixer.h"

namespace {

// What the second pass gives back. The variables at the scene's entry go to
// _varsTable and are overwritten by the current ones; the scene name goes
// to the pending switch, _tempTextBuffer.
SlotContents restoredPart(SlotContents s) {
	s.defaultVars.clear();
	s.sceneField.clear();
	return s;
}

std::vector<int16_t> vars(const Game *g) {
	return std::vector<int16_t>(g->_varsTable, g->_varsTable + Game::NUM_VARS);
}

struct ByteRange {
	const char *what;
	size_t begin, end;
};

template<typename T>
ByteRange fieldRange(const Game *g, const char *what, const T &field) {
	const size_t begin = (const uint8_t *)&field - (const uint8_t *)g;
	return ByteRange{ what, begin, begin + sizeof(field) };
}

// The first byte of the object that changed outside the given fields, or "" when none did.
std::string changedOutside(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after, const std::vector<ByteRange> &allowed) {
	for (size_t i = 0; i < before.size(); ++i) {
		if (before[i] == after[i]) {
			continue;
		}
		bool inside = false;
		for (const ByteRange &r : allowed) {
			inside = inside || (i >= r.begin && i < r.end);
		}
		if (!inside) {
			return "byte " + std::to_string(i);
		}
	}
	return "";
}

TEST_F(SaveTest, ASavedSlotLoadsBackEveryFieldItHolds) {
	fillState(g);
	const SlotContents saved = contentsOf(g);
	g->saveState(1);

	fillState(g, 1);
	g->_switchScene = false;
	g->loadState(1, true);
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "GARDEN.SCN");
	EXPECT_EQ(vars(g), saved.defaultVars) << "the scene is entered again with the variables it was entered with";

	g->loadState(1, false);
	EXPECT_EQ(slotDifferences(restoredPart(saved), restoredPart(contentsOf(g))), "");
	EXPECT_EQ(g->_previousBagObject, 1) << "the selection is also the previous one";
	EXPECT_EQ(g->_bagObjectsTable[0].dataSize, 100u);
	EXPECT_EQ(g->_bagObjectsTable[1].dataSize, 60u);
	EXPECT_STREQ(g->_tempTextBuffer, "GARDEN.SCN");
	EXPECT_EQ(g->_musicTrack, 7);
	EXPECT_STREQ(g->_musicName, "..\\midi\\caves.mid");
}

TEST_F(SaveTest, TheFirstPassChangesOnlyTheVariablesAndThePendingSwitch) {
	fillState(g);
	g->saveState(1);
	fillState(g, 1);
	for (int16 &v : g->_varsTable) {
		v = 5;
	}
	strcpy(g->_tempTextBuffer, "OTHER.SCN");
	g->_switchScene = false;
	const std::vector<uint8_t> before = gameBytes(g);

	g->loadState(1, true);
	EXPECT_EQ(changedOutside(before, gameBytes(g),
				  { fieldRange(g, "vars", g->_varsTable), fieldRange(g, "scene", g->_tempTextBuffer),
					  fieldRange(g, "switch", g->_switchScene) }),
		"");
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "GARDEN.SCN");
	EXPECT_EQ(g->_varsTable[0], -1000);
}

// Stored counts smaller than the tables replace only the entries they hold.
TEST_F(SaveTest, TheSecondPassLeavesTheEntriesPastTheStoredCountsAsTheSceneLoadedThem) {
	fillState(g);
	SlotContents slot = contentsOf(g);
	slot.defaultVars.resize(5);
	slot.objects.resize(2);
	slot.boxCounts.resize(3);
	slot.boxes.resize(10);
	slot.vars.resize(4);
	slot.statuses.resize(7);
	for (int16_t &v : slot.vars) {
		v = 77;
	}
	for (SceneObjectStatus &st : slot.statuses) {
		st.x = 99;
	}
	slot.boxes[9].x1 = 555;
	slot.boxCounts[2] = 10;
	writeSlot(1, slotBytes(slot));

	fillState(g, 1);
	const SlotContents scene = contentsOf(g);
	g->loadState(1, false);
	const SlotContents after = contentsOf(g);
	EXPECT_EQ(g->_sceneObjectsCount, 2);
	EXPECT_EQ(memcmp(&g->_sceneObjectsTable[2], &scene.objects[2], sizeof(SceneObject)), 0);
	for (int i = 0; i < Game::NUM_VARS; ++i) {
		ASSERT_EQ(after.vars[i], i < 4 ? 77 : i < 5 ? slot.defaultVars[i] : scene.vars[i]) << "variable " << i;
	}
	EXPECT_EQ(after.boxCounts[2], 10);
	EXPECT_EQ(after.boxCounts[3], scene.boxCounts[3]);
	EXPECT_EQ(after.boxes[9].x1, 555);
	EXPECT_EQ(after.boxes[10].x1, scene.boxes[10].x1);
	EXPECT_EQ(after.statuses[6].x, 99);
	EXPECT_EQ(after.statuses[7].x, scene.statuses[7].x);
}

// The layout stores these fields in 16 bits. Read back unsigned, "no bag
// object" (-1) would come back as 65535: the main loop would no longer
// select the first object picked up, and the bag screen would step from it.
TEST_F(SaveTest, NegativeBagSelectionAndPositionComeBackNegative) {
	fillState(g);
	emptyBag(g);
	g->_currentBagObject = -1;
	g->_currentBagAction = -1;
	g->_bagPosX = -20;
	g->_bagPosY = -3;
	g->saveState(1);
	const std::vector<uint8_t> file = readBytes(slotPath(1));
	EXPECT_EQ(file, slotBytes(contentsOf(g)));
	// Before the music name (17 bytes and its count), the track (twice), the action and the empty bag.
	const size_t selection = file.size() - 17 - 2 - 8 - 2 - 4 - 2;
	EXPECT_EQ(file[selection], 0xFF) << "stored as 65535";
	EXPECT_EQ(file[selection + 1], 0xFF);

	fillState(g, 1);
	g->loadState(1, false);
	EXPECT_EQ(g->_currentBagObject, -1);
	EXPECT_EQ(g->_previousBagObject, -1);
	EXPECT_EQ(g->_currentBagAction, -1);
	EXPECT_EQ(g->_bagPosX, -20);
	EXPECT_EQ(g->_bagPosY, -3);
}

TEST_F(SaveTest, SaveAndLoadWriteTheirTraceLines) {
	DebugMaskScope mask(DBG_INFO);
	fillState(g);
	testing::internal::CaptureStdout();
	g->saveState(3);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved state to slot 3\n");
	testing::internal::CaptureStdout();
	g->loadState(3, true);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	testing::internal::CaptureStdout();
	g->loadState(3, false);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loaded state from slot 3 scene 'GARDEN.SCN'\n");
}

class SaveMusicTest : public SaveTest {
protected:
	TempDir music;

	void SetUp() override {
		SaveTest::SetUp();
		const std::string track = music.file("track05.ogg");
		ASSERT_EQ(system(("sox -q -n -r 22050 -c 2 '" + track + "' synth 0.5 sine 440").c_str()), 0);
		rig.reset(new GameRig(data.path(), saves.path(), music.path()));
		g = rig->game.get();
		g->_mixer->open();
		g->playMusic("..\\midi\\caves.mid");
		ASSERT_TRUE(g->_mixer->isSoundPlaying(g->_mixerMusicId));
	}
};

TEST_F(SaveMusicTest, ARestoreStopsTheMusicAndARefusedOneLetsItPlay) {
	fillState(g);
	g->saveState(1);
	std::vector<uint8_t> damaged = readBytes(slotPath(1));
	damaged.pop_back();
	writeSlot(2, damaged);

	testing::internal::CaptureStderr();
	g->loadState(2, true);
	g->loadState(2, false);
	g->loadState(9, true);
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(g->_mixer->isSoundPlaying(g->_mixerMusicId));

	g->loadState(1, true);
	EXPECT_FALSE(g->_mixer->isSoundPlaying(g->_mixerMusicId));
	g->playMusic("..\\midi\\caves.mid");
	g->loadState(1, false);
	EXPECT_FALSE(g->_mixer->isSoundPlaying(g->_mixerMusicId));
}

} // namespace
