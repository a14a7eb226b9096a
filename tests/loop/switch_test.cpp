/*
 * Exercises the game's switch to a pending scene, whose name it takes from _tempTextBuffer. The
 * tests set up a freshly restarted game, call switchTo, and judge the switch by its result, its
 * output, whether it threw and the fields it changed. A name such as X.SAV is ignored with a
 * warning and loads nothing, so tests of what follows the load use it to get through the whole
 * switch. That needs a nonzero _sceneObjectsCount, since a count of 0 fails a check.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "loop_fixtures.h"

namespace {

class SceneSwitch : public GameTest {
protected:
	void SetUp() override {
		GameTest::SetUp();
		g->allocateTables();
		g->restart();
		// Cleared so that a test finding it true knows the switch set it.
		g->_switchScene = false;
	}

	// Switches to `name`; the data directory holds none of the names tried,
	// so every load ends in a failed check, which the test only notes.
	struct Outcome {
		bool threw = false;
		// Keeps this value when the switch throws, so result alone does not prove that the switch
		// finished.
		Game::SceneSwitchResult result = Game::kSceneSwitchDone;
		std::string out, err;
	};
	Outcome switchTo(const char *name) {
		DebugMaskScope mask(DBG_INFO | DBG_GAME);
		strcpy(g->_tempTextBuffer, name);
		Outcome o;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		try {
			o.result = g->switchToPendingScene();
		} catch (const CheckFailure &) {
			o.threw = true;
		}
		// Both captures end after the catch, so a failed check does not leave one running into the
		// next call.
		o.out = testing::internal::GetCapturedStdout();
		o.err = testing::internal::GetCapturedStderr();
		return o;
	}
};

bool contains(const std::string &text, const std::string &part) {
	return text.find(part) != std::string::npos;
}

struct SuffixCase {
	const char *name;
	const char *trace;
};

class SwitchSuffix : public SceneSwitch, public testing::WithParamInterface<SuffixCase> {};

// Only the upper-case suffixes name scene descriptions and save markers;
// everything else is an animation file.
TEST_P(SwitchSuffix, SelectsTheLoaderByTheExactCaseOfTheSuffix) {
	const SuffixCase &c = GetParam();
	const Outcome o = switchTo(c.name);
	// The trace comes out before the load fails, so it shows which loader was picked though no
	// file exists.
	EXPECT_TRUE(contains(o.out, c.trace)) << o.out;
	EXPECT_TRUE(o.threw) << "nothing of " << c.name << " exists";
}

INSTANTIATE_TEST_SUITE_P(Tables, SwitchSuffix, testing::Values(
	SuffixCase{ "ROOM.SCN", "switch to scene 'ROOM.SCN'" },
	SuffixCase{ "pic4.SCN", "switch to scene 'pic4.SCN'" },
	SuffixCase{ "room.scn", "load mov 'room.scn'" },
	SuffixCase{ "ROOM.Scn", "load mov 'ROOM.Scn'" },
	SuffixCase{ "slot.sav", "load mov 'slot.sav'" },
	SuffixCase{ "..\\MOV\\BIRD.MOV", "load mov '..\\MOV\\BIRD.MOV'" }));

TEST_F(SceneSwitch, ASceneNameBecomesTheCurrentScene) {
	const Outcome o = switchTo("ROOM.SCN");
	EXPECT_STREQ(g->_currentSceneScn, "ROOM.SCN");
	EXPECT_FALSE(contains(o.out, "load mov"));
}

TEST_F(SceneSwitch, TheEndSceneEndsTheGameWithoutLoadingIt) {
	// A different scene beforehand shows that the end scene's name is not copied over it.
	strcpy(g->_currentSceneScn, "A.SCN");
	const Outcome o = switchTo("PIC4.SCN");
	EXPECT_FALSE(o.threw);
	EXPECT_EQ(o.result, Game::kSceneSwitchEndGame);
	EXPECT_TRUE(contains(o.out, "switch to scene 'PIC4.SCN'\nEnd of game\n")) << o.out;
	EXPECT_EQ(o.err, "");
	EXPECT_STREQ(g->_currentSceneScn, "A.SCN");
}

TEST_F(SceneSwitch, ASaveMarkerIsIgnoredAndTheSceneStays) {
	g->_sceneObjectsCount = 1;
	const Outcome o = switchTo("A16.SAV");
	EXPECT_FALSE(o.threw);
	EXPECT_EQ(o.result, Game::kSceneSwitchDone);
	EXPECT_EQ(o.err, "WARNING: Ignoring savestate load 'A16.SAV'!\n");
	EXPECT_EQ(g->_sceneObjectsCount, 1);
}

TEST_F(SceneSwitch, TheDemoEndMarkerRestartsTheDemo) {
	g->_isDemo = true;
	// Nonzero values, so that the zeros found afterwards prove the restart cleared them.
	g->_sceneObjectsCount = 1;
	g->_varsTable[3] = 9;
	const Outcome o = switchTo("A16.SAV");
	EXPECT_FALSE(o.threw);
	EXPECT_EQ(o.result, Game::kSceneSwitchRestartLoop);
	EXPECT_TRUE(contains(o.out, "End of demo interactive part")) << o.out;
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "_01.SCN");
	EXPECT_EQ(g->_varsTable[3], 0);
	EXPECT_EQ(g->_sceneObjectsCount, 0);
}

TEST_F(SceneSwitch, OtherSaveMarkersAreIgnoredInTheDemoToo) {
	g->_isDemo = true;
	g->_sceneObjectsCount = 1;
	const Outcome o = switchTo("A15.SAV");
	EXPECT_EQ(o.result, Game::kSceneSwitchDone);
	EXPECT_EQ(o.err, "WARNING: Ignoring savestate load 'A15.SAV'!\n");
}

TEST_F(SceneSwitch, ASceneWithoutObjectsIsRefused) {
	g->_sceneObjectsCount = 0;
	const Outcome o = switchTo("X.SAV");
	EXPECT_TRUE(o.threw);
	EXPECT_TRUE(contains(o.err, "ERROR: _sceneObjectsCount != 0!\n")) << o.err;
}

TEST_F(SceneSwitch, ACompletedSwitchSelectsTheFirstBagObjectAndEndsGameOver) {
	g->_sceneObjectsCount = 1;
	g->_bagObjectsCount = 2;
	// With two objects in the bag, -1 becomes 0; a selection of 1 is kept, and an empty bag leaves
	// -1 alone.
	g->_currentBagObject = -1;
	g->_gameOver = true;
	switchTo("X.SAV");
	EXPECT_EQ(g->_currentBagObject, 0);
	EXPECT_FALSE(g->_gameOver);

	g->_currentBagObject = 1;
	switchTo("X.SAV");
	EXPECT_EQ(g->_currentBagObject, 1);

	g->_bagObjectsCount = 0;
	g->_currentBagObject = -1;
	switchTo("X.SAV");
	EXPECT_EQ(g->_currentBagObject, -1);
}

TEST_F(SceneSwitch, OnlyScenesNamedFlyInCapitalsSkipTheFirstObjectOnce) {
	g->_sceneObjectsCount = 1;
	const struct {
		const char *scene;
		bool flag;
	} cases[] = { { "FLY2.SCN", true }, { "fly2.SCN", false }, { "AFLY.SCN", false }, { "FL.SCN", false } };
	for (const auto &c : cases) {
		strcpy(g->_currentSceneScn, c.scene);
		// Starts as the opposite of the expected value, so the switch has to write it either way:
		// FLY2.SCN must turn false into true, AFLY.SCN true into false.
		g->_workaroundRaftFlySceneBug = !c.flag;
		switchTo("X.SAV");
		EXPECT_EQ(g->_workaroundRaftFlySceneBug, c.flag) << c.scene;
	}
}

TEST_F(SceneSwitch, TheLoadedPictureBringsItsPalette) {
	rig->stub.init("test", kGameScreenWidth, kGameScreenHeight);
	g->_sceneObjectsCount = 1;
	uint8 *pal = g->_bitmapBuffer0 + kOffsetBitmapPalette;
	memset(pal, 0, 256 * 4);
	// Entry 7 starts at byte 28, at four bytes per entry. The first byte ends up lowest, so 0x11,
	// 0x22, 0x33 read back as 0x332211.
	pal[7 * 4 + 0] = 0x11;
	pal[7 * 4 + 1] = 0x22;
	pal[7 * 4 + 2] = 0x33;

	// This case runs first, while the stub's entry is still 0; after the other one the colour
	// would already be there.
	g->_loadDataState = 0;
	switchTo("X.SAV");
	EXPECT_EQ(rig->stub.paletteEntry(7), 0u) << "no picture loaded, no palette";

	g->_loadDataState = 1;
	switchTo("X.SAV");
	EXPECT_EQ(rig->stub.paletteEntry(7), 0x332211u);
}

} // namespace
