/*
 * Exercises how a Game is constructed, restarted and stripped of scene data, and how the
 * platform's input flags become key, slot and mouse state. None of these tests runs mainLoop: they
 * set the Game's fields by hand, call a member directly and read the fields back. The PlayerInput
 * in the headless stub is shared by both sides, so a test can also see which flags the Game
 * cleared after acting on them. Buffers placed in the tables come from malloc and are not freed
 * here; the call under test or the rig's teardown releases them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "loop_fixtures.h"

namespace {

struct StartupCase {
	// Becomes the last part of the test's name, so it has to be unique in the table and made of
	// letters, digits or underscores.
	const char *name;
	std::vector<std::string> files;
	const char *expectedScene; // null: none found
	bool demo;
};

// Not built on GameTest, whose SetUp writes SCN/_01.SCN and would give the cases without a startup
// scene one.
class StartupDetection : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupDetection, FindsTheFirstStartupSceneAndTheDemoMarker) {
	const StartupCase &c = GetParam();
	TempDir data;
	for (const std::string &f : c.files) {
		data.write(f, "End\r\n");
	}
	// The search runs while the Game is constructed, so the capture has to begin before the rig
	// exists.
	testing::internal::CaptureStderr();
	GameRig rig(data.path());
	const std::string err = testing::internal::GetCapturedStderr();
	if (c.expectedScene) {
		ASSERT_NE(rig.game->_startupScene, nullptr);
		EXPECT_STREQ(rig.game->_startupScene, c.expectedScene);
		EXPECT_EQ(err, "");
	} else {
		EXPECT_EQ(rig.game->_startupScene, nullptr);
		EXPECT_EQ(err, noStartupSceneReport(data.path()));
	}
	// Checked on both branches because the two results are independent: SCN/-00.SCN alone sets the
	// flag while the scene stays null.
	EXPECT_EQ(rig.game->_isDemo, c.demo);
}

// The expected names are upper case even for scn/_01.scn, so the Game keeps its own spelling and
// not the one on disk.
INSTANTIATE_TEST_SUITE_P(Tables, StartupDetection, testing::Values(
	StartupCase{ "UnderscoreOnly", { "SCN/_01.SCN" }, "_01.SCN", false },
	StartupCase{ "DashOnly", { "SCN/-01.SCN" }, "-01.SCN", false },
	StartupCase{ "DashWinsOverUnderscore", { "SCN/_01.SCN", "SCN/-01.SCN" }, "-01.SCN", false },
	StartupCase{ "FoundWhateverTheCase", { "scn/_01.scn" }, "_01.SCN", false },
	StartupCase{ "DemoMarker", { "SCN/-01.SCN", "SCN/-00.SCN" }, "-01.SCN", true },
	StartupCase{ "DemoMarkerAloneIsNoStartupScene", { "SCN/-00.SCN" }, nullptr, true },
	StartupCase{ "OutsideTheSceneDirectory", { "_01.SCN" }, nullptr, false },
	StartupCase{ "Nothing", {}, nullptr, false }),
	[](const testing::TestParamInfo<StartupCase> &info) { return std::string(info.param.name); });

typedef GameTest Lifecycle;

TEST_F(Lifecycle, ConstructionStartsOnSlotOneWithEmptyTables) {
	EXPECT_EQ(g->_stateSlot, 1);
	EXPECT_EQ(g->_sceneObjectsCount, 0);
	EXPECT_EQ(g->_animationsCount, 0);
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
	EXPECT_EQ(g->_tempDecodeBuffer, nullptr);
}

TEST_F(Lifecycle, RestartRequestsTheStartupSceneAndFreesEveryTableBuffer) {
	// These entries lie far up their tables while _animationsCount is still 0, so a restart that
	// freed only as far as the counts reach would leave buffers behind and fail below.
	g->_sceneObjectFramesTable[2999].data = (uint8 *)malloc(8);
	g->_animationsTable[49].scriptData = (uint8 *)malloc(8);
	g->_bagObjectsTable[19].data = (uint8 *)malloc(8);
	g->_sceneObjectsCount = 3;
	g->_bagObjectsCount = 20;
	g->_boxesCountTable[15] = 4;
	g->_varsTable[309] = 5;
	g->_defaultVarsTable[0] = 5;
	g->_gameOver = true;
	g->_loadDataState = 2;
	g->_keysPressed[13] = 1;
	g->_bagPosX = 1;
	g->_currentBagObject = 4;
	g->_stateSlot = 7;
	strcpy(g->_currentSceneScn, "OLD.SCN");

	g->restart();

	// restart() loads nothing itself. It leaves a request, the flag plus the scene's name in
	// _tempTextBuffer, and empties the current name.
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "_01.SCN");
	EXPECT_STREQ(g->_currentSceneScn, "");
	EXPECT_FALSE(g->_gameOver);
	EXPECT_EQ(g->_loadDataState, 0);
	EXPECT_EQ(g->_sceneObjectFramesTable[2999].data, nullptr);
	EXPECT_EQ(g->_animationsTable[49].scriptData, nullptr);
	EXPECT_EQ(g->_bagObjectsTable[19].data, nullptr);
	EXPECT_EQ(g->_sceneObjectsCount, 0);
	EXPECT_EQ(g->_bagObjectsCount, 0);
	EXPECT_EQ(g->_boxesCountTable[15], 0);
	EXPECT_EQ(g->_varsTable[309], 0);
	EXPECT_EQ(g->_defaultVarsTable[0], 0);
	EXPECT_EQ(g->_keysPressed[13], 0);
	// Not everything goes to zero: these fields have starting values of their own, and a plain
	// memset would break them.
	EXPECT_EQ(g->_bagPosX, 585);
	EXPECT_EQ(g->_bagPosY, 23);
	EXPECT_EQ(g->_currentBagObject, -1);
	EXPECT_EQ(g->_mixerSoundId, -1);
	EXPECT_EQ(g->_mixerMusicId, -1);
	// The slot is the player's choice, not game state.
	EXPECT_EQ(g->_stateSlot, 7);
}

// Two animations: 0 owns motions 0-1 (frames 0-4), objects 0-1, sound 0;
// 1 owns motion 2 (frames 5-6), object 2, sounds 1-2.
void fillTwoAnimations(Game *g) {
	// The numbers are three pairs of first index and count, for motions, objects and sounds.
	// Animation 1 begins where animation 0 stops: motions at 0 + 2 = 2, objects at 0 + 2 = 2,
	// sounds at 0 + 1 = 1.
	g->_animationsTable[0] = SceneAnimation{ "a.mov", 0, 2, 0, 2, 0, 1, (uint8 *)malloc(4), 4, 0 };
	g->_animationsTable[1] = SceneAnimation{ "b.mov", 2, 1, 2, 1, 1, 2, (uint8 *)malloc(4), 4, 0 };
	g->_animationsCount = 2;
	// First frame, frame count and owning animation. The ranges join up without gaps: 0 + 3 = 3, 3
	// + 2 = 5, 5 + 2 = 7 frames in all.
	g->_sceneObjectMotionsTable[0] = SceneObjectMotion{ 0, 3, 0 };
	g->_sceneObjectMotionsTable[1] = SceneObjectMotion{ 3, 2, 0 };
	g->_sceneObjectMotionsTable[2] = SceneObjectMotion{ 5, 2, 1 };
	g->_sceneObjectMotionsCount = 3;
	for (int i = 0; i < 7; ++i) {
		g->_sceneObjectFramesTable[i].data = (uint8 *)malloc(4);
	}
	g->_sceneObjectFramesCount = 7;
	for (int i = 0; i < 3; ++i) {
		// Nonzero marks, so that a cleared object can be told from a kept one.
		g->_sceneObjectsTable[i].state = 1;
		g->_sceneObjectsTable[i].varsTable[9] = 7;
	}
	g->_sceneObjectsCount = 3;
	g->_soundBuffersCount = 3;
	g->_sceneConditionsCount = 4;
	// Both ends of the two halves are filled: entries 0 to 9 belong to the current scene, 10 to 19
	// to the previous one.
	g->_boxesCountTable[0] = 2;
	g->_boxesCountTable[9] = 1;
	g->_boxesCountTable[10] = 3;
	g->_boxesCountTable[19] = 1;
	g->_loadDataState = 2;
}

TEST_F(Lifecycle, ClearSceneDataKeepsTheFirstAnimationsAndDropsTheRest) {
	fillTwoAnimations(g);
	// Replaces the helper's 2, so that the 2 expected afterwards must have been written by
	// clearSceneData.
	g->_loadDataState = 1;
	// The argument is the last animation to keep. The remaining counts are the ends of its ranges:
	// 2 motions, 3 + 2 = 5 frames, 2 objects and 1 sound.
	g->clearSceneData(0);

	EXPECT_EQ(g->_animationsCount, 1);
	EXPECT_EQ(g->_sceneObjectMotionsCount, 2);
	EXPECT_EQ(g->_sceneObjectFramesCount, 5);
	EXPECT_EQ(g->_sceneObjectsCount, 2);
	EXPECT_EQ(g->_soundBuffersCount, 1);
	// Conditions go entirely, even though an animation stays.
	EXPECT_EQ(g->_sceneConditionsCount, 0);
	EXPECT_EQ(g->_loadDataState, 2);
	EXPECT_NE(g->_animationsTable[0].scriptData, nullptr);
	EXPECT_EQ(g->_animationsTable[1].scriptData, nullptr);
	// Frame 4 is the last one of motion 1 and frame 5 the first one of motion 2, so an error of
	// one in either direction shows.
	EXPECT_NE(g->_sceneObjectFramesTable[4].data, nullptr);
	EXPECT_EQ(g->_sceneObjectFramesTable[5].data, nullptr);
	EXPECT_EQ(g->_sceneObjectFramesTable[6].data, nullptr);
	EXPECT_EQ(g->_sceneObjectsTable[1].state, 1);
	EXPECT_EQ(g->_sceneObjectsTable[1].varsTable[9], 7);
	EXPECT_EQ(g->_sceneObjectsTable[2].state, 0);
	EXPECT_EQ(g->_sceneObjectsTable[2].varsTable[9], 0);
	EXPECT_EQ(g->_boxesCountTable[0], 0);
	EXPECT_EQ(g->_boxesCountTable[9], 0);
	// The previous scene's boxes stay visible to the box conditions.
	EXPECT_EQ(g->_boxesCountTable[10], 3);
	EXPECT_EQ(g->_boxesCountTable[19], 1);
}

TEST_F(Lifecycle, ClearSceneDataMinusOneDropsEverything) {
	fillTwoAnimations(g);
	// With -1 no animation is kept, and the load state falls back to 0 instead of 2.
	g->clearSceneData(-1);

	EXPECT_EQ(g->_animationsCount, 0);
	EXPECT_EQ(g->_sceneObjectMotionsCount, 0);
	EXPECT_EQ(g->_sceneObjectFramesCount, 0);
	EXPECT_EQ(g->_sceneObjectsCount, 0);
	EXPECT_EQ(g->_soundBuffersCount, 0);
	EXPECT_EQ(g->_sceneConditionsCount, 0);
	EXPECT_EQ(g->_loadDataState, 0);
	for (int i = 0; i < 7; ++i) {
		EXPECT_EQ(g->_sceneObjectFramesTable[i].data, nullptr) << i;
	}
	EXPECT_EQ(g->_animationsTable[0].scriptData, nullptr);
	EXPECT_EQ(g->_sceneObjectsTable[0].state, 0);
	EXPECT_EQ(g->_boxesCountTable[10], 3);
}

TEST_F(Lifecycle, ClearSceneDataKeepsNoFrameBehindAnAnimationWithoutMotions) {
	// With no motions, the last one kept would be 0 + 0 - 1 = -1, so the frame count cannot be
	// read from that entry and has to become 0. The frames belong to animation 1 and must be
	// freed.
	g->_animationsTable[0] = SceneAnimation{ "empty.mov", 0, 0, 0, 1, 0, 0, nullptr, 0, 0 };
	g->_animationsTable[1] = SceneAnimation{ "b.mov", 0, 1, 1, 1, 0, 0, nullptr, 0, 0 };
	g->_animationsCount = 2;
	g->_sceneObjectMotionsTable[0] = SceneObjectMotion{ 0, 2, 1 };
	g->_sceneObjectMotionsCount = 1;
	g->_sceneObjectFramesTable[0].data = (uint8 *)malloc(4);
	g->_sceneObjectFramesTable[1].data = (uint8 *)malloc(4);
	g->_sceneObjectFramesCount = 2;
	g->_sceneObjectsCount = 2;

	g->clearSceneData(0);

	EXPECT_EQ(g->_sceneObjectMotionsCount, 0);
	EXPECT_EQ(g->_sceneObjectFramesCount, 0);
	EXPECT_EQ(g->_sceneObjectFramesTable[0].data, nullptr);
	EXPECT_EQ(g->_sceneObjectsCount, 1);
}

TEST_F(Lifecycle, ClearSceneDataRefusesAnAnimationThatIsNotLoaded) {
	fillTwoAnimations(g);
	testing::internal::CaptureStderr();
	// With two animations loaded the valid arguments are -1, 0 and 1. The check throws before the
	// count is touched.
	EXPECT_THROW(g->clearSceneData(2), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: num >= -1 && num < _animationsCount!\n");
	EXPECT_EQ(g->_animationsCount, 2);
}

TEST_F(Lifecycle, InputBecomesTheKeyTableAtTheLevelOfEachInput) {
	struct KeyCase {
		// Turns on a single input; the lambdas capture nothing, so they convert to this plain
		// function pointer.
		void (*set)(PlayerInput &);
		int key;
	};
	const KeyCase cases[] = {
		{ [](PlayerInput &pi) { pi.enter = true; }, 13 },
		{ [](PlayerInput &pi) { pi.shift = true; }, 16 },
		{ [](PlayerInput &pi) { pi.space = true; }, 32 },
		{ [](PlayerInput &pi) { pi.dirMask = PlayerInput::DIR_LEFT; }, 37 },
		{ [](PlayerInput &pi) { pi.dirMask = PlayerInput::DIR_UP; }, 38 },
		{ [](PlayerInput &pi) { pi.dirMask = PlayerInput::DIR_RIGHT; }, 39 },
		{ [](PlayerInput &pi) { pi.dirMask = PlayerInput::DIR_DOWN; }, 40 },
	};
	for (const KeyCase &c : cases) {
		// Drops the previous case's input, so that one input at a time is on.
		memset(&input(), 0, sizeof(PlayerInput));
		c.set(input());
		g->updateKeysPressedTable();
		// The whole table is compared, which also catches an entry left at 1 by the case before.
		for (int k = 0; k < 128; ++k) {
			EXPECT_EQ(g->_keysPressed[k], k == c.key ? 1 : 0) << "input for key " << c.key << ", entry " << k;
		}
		// A held input stays held: the table follows its level on the next tick too.
		g->updateKeysPressedTable();
		EXPECT_EQ(g->_keysPressed[c.key], 1) << c.key;
	}
	memset(&input(), 0, sizeof(PlayerInput));
	// With nothing held, the 1 that the last case left at entry 40 must disappear.
	g->updateKeysPressedTable();
	for (int k = 0; k < 128; ++k) {
		EXPECT_EQ(g->_keysPressed[k], 0) << k;
	}
}

TEST_F(Lifecycle, CtrlTogglesTheLifeBarOncePerPress) {
	input().ctrl = true;
	g->updateKeysPressedTable();
	EXPECT_TRUE(g->_lifeBarDisplayed);
	// The call clears the flag it acted on. That is why the second call, without a new press,
	// leaves the bar alone.
	EXPECT_FALSE(input().ctrl);
	g->updateKeysPressedTable();
	EXPECT_TRUE(g->_lifeBarDisplayed);
	input().ctrl = true;
	g->updateKeysPressedTable();
	EXPECT_FALSE(g->_lifeBarDisplayed);
}

TEST_F(Lifecycle, TabIsConsumedByTheBagScreen) {
	input().tab = true;
	g->updateKeysPressedTable();
	EXPECT_FALSE(input().tab);
}

struct SlotCase {
	int start;
	int step;
	int expected;
	// The exact text printed; empty when the slot does not change.
	const char *trace;
};

// Lifecycle already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SlotChanges : public Lifecycle, public testing::WithParamInterface<SlotCase> {};

TEST_P(SlotChanges, StayBetweenOneAnd999) {
	const SlotCase &c = GetParam();
	DebugMaskScope mask(DBG_INFO);
	g->_stateSlot = c.start;
	input().stateSlot = c.step;
	testing::internal::CaptureStdout();
	g->updateKeysPressedTable();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace);
	EXPECT_EQ(g->_stateSlot, c.expected);
	// The step is used up even when it was refused, or it would be tried again on the next tick.
	EXPECT_EQ(input().stateSlot, 0);
}

// A step that leaves the range is dropped, not clamped: 5 + 1000 keeps slot 5 instead of 999, and
// 5 - 5 = 0 keeps 5 instead of 1.
INSTANTIATE_TEST_SUITE_P(Tables, SlotChanges, testing::Values(
	SlotCase{ 1, -1, 1, "" },
	SlotCase{ 999, 1, 999, "" },
	SlotCase{ 1, 1, 2, "Current game state slot is 2\n" },
	SlotCase{ 999, -1, 998, "Current game state slot is 998\n" },
	SlotCase{ 2, -1, 1, "Current game state slot is 1\n" },
	SlotCase{ 998, 1, 999, "Current game state slot is 999\n" },
	SlotCase{ 5, 1000, 5, "" },
	SlotCase{ 5, -5, 5, "" }));

TEST_F(Lifecycle, LoadWithoutASavedSlotRequestsNoSecondPass) {
	input().load = true;
	// Set by hand so that a true afterwards could only come from the load.
	g->_switchScene = false;
	g->updateKeysPressedTable();
	EXPECT_FALSE(input().load);
	EXPECT_FALSE(g->_switchScene);
	EXPECT_FALSE(g->_loadState);
}

TEST_F(Lifecycle, SaveIsConsumed) {
	input().save = true;
	g->updateKeysPressedTable();
	EXPECT_FALSE(input().save);
}

TEST_F(Lifecycle, EnterWhileNotGameOverOnlySetsItsKey) {
	g->_switchScene = false;
	// A witness: a restart would zero it.
	g->_varsTable[7] = 3;
	input().enter = true;
	g->updateKeysPressedTable();
	EXPECT_EQ(g->_keysPressed[13], 1);
	EXPECT_TRUE(input().enter);
	EXPECT_FALSE(g->_switchScene);
	EXPECT_EQ(g->_varsTable[7], 3);
}

TEST_F(Lifecycle, EnterDuringGameOverRestartsAndIsConsumed) {
	g->_switchScene = false;
	g->_gameOver = true;
	g->_varsTable[0] = 12;
	// A request already waiting has to give way to the startup scene.
	strcpy(g->_tempTextBuffer, "B.SCN");
	input().enter = true;
	g->updateKeysPressedTable();
	EXPECT_FALSE(input().enter);
	EXPECT_FALSE(g->_gameOver);
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "_01.SCN");
	EXPECT_EQ(g->_varsTable[0], 0);
	// The restart clears the key table too, so this press does not reach the scripts as key 13.
	EXPECT_EQ(g->_keysPressed[13], 0);
}

TEST_F(Lifecycle, AClickLastsOneTick) {
	input().leftMouseButton = true;
	g->updateMouseButtonsPressed();
	EXPECT_EQ(g->_mouseButtonsPressed, kLeftMouseButton);
	EXPECT_FALSE(input().leftMouseButton);
	// Reading the button cleared its flag, so without a new click the mask returns to 0.
	g->updateMouseButtonsPressed();
	EXPECT_EQ(g->_mouseButtonsPressed, 0);

	input().rightMouseButton = true;
	g->updateMouseButtonsPressed();
	EXPECT_EQ(g->_mouseButtonsPressed, kRightMouseButton);
	EXPECT_FALSE(input().rightMouseButton);

	input().leftMouseButton = true;
	input().rightMouseButton = true;
	g->updateMouseButtonsPressed();
	EXPECT_EQ(g->_mouseButtonsPressed, kLeftMouseButton | kRightMouseButton);
	g->updateMouseButtonsPressed();
	EXPECT_EQ(g->_mouseButtonsPressed, 0);
}

TEST_F(Lifecycle, TheScreenPaletteHasAll256Entries) {
	rig->stub.init("test", kGameScreenWidth, kGameScreenHeight);
	uint8 pal[256 * 4];
	for (int i = 0; i < 256; ++i) {
		pal[i * 4 + 0] = (uint8)i;          // blue
		pal[i * 4 + 1] = (uint8)(255 - i);  // green
		pal[i * 4 + 2] = 0x40;              // red
		pal[i * 4 + 3] = 0x99;              // not read
	}
	g->setupScreenPalette(pal);
	// Entry 0 stays black whatever the palette holds; its bytes would otherwise give 0x40FF00.
	EXPECT_EQ(rig->stub.paletteEntry(0), 0u);
	// Red 0x40, green 255 - 1 = 0xFE, blue 1: the four bytes run blue first, the packed colour red
	// first.
	EXPECT_EQ(rig->stub.paletteEntry(1), 0x40FE01u);
	EXPECT_EQ(rig->stub.paletteEntry(255), 0x4000FFu);
}

} // namespace
