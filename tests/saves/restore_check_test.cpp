// The load key refuses a slot that could only end the game: its scene does
// not exist or cannot be loaded, or its objects do not fit that scene. The
// game stays exactly as it was, with a warning and the reason.
#include <functional>
#include "slot_fixtures.h"

namespace {

class SlotRestoreCheck : public testing::Test {
protected:
	TempDir data, saves;
	std::unique_ptr<GameRig> rig;
	Game *g = nullptr;
	SlotContents saved;

	void SetUp() override {
		writeScene(data, "_01", 2);
		// A scene whose second animation does not exist.
		data.write("SCN/_03.SCN", "Screen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\_01.mov\r\n..\\mov\\gone.mov\r\nMoviesEnd\r\nEnd\r\n");
		rig.reset(new GameRig(data.path(), saves.path()));
		g = rig->game.get();
		rig->stub.init("restore", kGameScreenWidth, kGameScreenHeight);
		g->allocateTables();
		g->restart();
		ASSERT_EQ(g->switchToPendingScene(), Game::kSceneSwitchDone);
		g->_switchScene = false;
		// One tick: the objects become active and take a step.
		g->runObjectsScript();
		ASSERT_EQ(g->_sceneObjectsTable[0].state, 1);
		saved = contentsOf(g);
	}

	std::string slotPath() const { return saves.path() + "/corvane.001"; }

	// Presses the load key with the slot in slot 1; returns standard error.
	std::string pressLoad(const SlotContents &slot) {
		saves.write("corvane.001", slotBytes(slot));
		rig->stub._pi.load = true;
		testing::internal::CaptureStderr();
		g->updateKeysPressedTable();
		return testing::internal::GetCapturedStderr();
	}
};

TEST_F(SlotRestoreCheck, ASlotOfThisGameIsRestored) {
	EXPECT_EQ(pressLoad(saved), "");
	EXPECT_TRUE(g->_switchScene);
	EXPECT_TRUE(g->_loadState);
	EXPECT_STREQ(g->_tempTextBuffer, "_01.SCN");
}

struct Unfit {
	const char *what;
	std::function<void(SlotContents &)> apply;
	// The line after the warning.
	const char *reason;
	// Reported by the scene's load before the warning, or null.
	const char *loadReport;
};

const Unfit kUnfit[] = {
	{ "a scene that does not exist", [](SlotContents &s) { s.setSceneName("_99.SCN"); }, "scene '_99.SCN' cannot be loaded",
		"ERROR: Unable to open '_99.SCN'!\n" },
	{ "a name with one flipped byte", [](SlotContents &s) { s.setSceneName("_01.SCM"); }, "'_01.SCM' is no scene to play", nullptr },
	{ "the end of the game", [](SlotContents &s) { s.setSceneName("PIC4.SCN"); }, "'PIC4.SCN' is no scene to play", nullptr },
	{ "a scene that cannot be loaded", [](SlotContents &s) { s.setSceneName("_03.SCN"); }, "scene '_03.SCN' cannot be loaded",
		"ERROR: Unable to open '..\\mov\\gone.mov'!\n_03.SCN:4: near \"..\\mov\\gone.mov\"\n" },
	{ "an active object's motion beyond the scene's", [](SlotContents &s) { s.objects[0].motionNum2 = 40; },
		"object 0 ('THING0') has its next motion outside scene '_01.SCN'", nullptr },
	{ "an active object's frame beyond the scene's", [](SlotContents &s) { s.objects[1].frameNum = 999; },
		"object 1 ('THING1') has its frame outside scene '_01.SCN'", nullptr },
	{ "a frozen object's previous frame below 0", [](SlotContents &s) { s.objects[1].state = s.objects[1].statePrev = 2; s.objects[1].frameNumPrev = -1; },
		"object 1 ('THING1') has its previous frame outside scene '_01.SCN'", nullptr },
	{ "a script's motion beyond the scene's", [](SlotContents &s) { s.objects[0].motionNum1 = -3; },
		"object 0 ('THING0') has its motion outside scene '_01.SCN'", nullptr },
	{ "an inactive object that would start in a missing motion", [](SlotContents &s) {
			s.objects[0].state = s.objects[0].statePrev = 0;
			s.objects[0].motionNum = 7;
		}, "object 0 ('THING0') has its initial motion outside scene '_01.SCN'", nullptr },
};

TEST_F(SlotRestoreCheck, ASlotThatWouldEndTheGameIsRefusedWithTheGameAsItWas) {
	for (const Unfit &u : kUnfit) {
		SCOPED_TRACE(u.what);
		SlotContents slot = saved;
		u.apply(slot);
		const std::vector<uint8_t> before = gameBytes(g);
		const std::string err = pressLoad(slot);
		const std::string refusal = "WARNING: Refusing game state file '" + slotPath() + "'!\n" + u.reason + "\n";
		EXPECT_EQ(err, std::string(u.loadReport ? u.loadReport : "") + refusal);
		EXPECT_FALSE(g->_switchScene);
		EXPECT_FALSE(g->_loadState);
		EXPECT_TRUE(gameBytes(g) == before);
	}
}

// Restored objects that are inactive and will not be re-activated may hold anything.
TEST_F(SlotRestoreCheck, AnInactiveObjectWithoutAModeIsNotChecked) {
	SlotContents slot = saved;
	slot.objects[1].state = slot.objects[1].statePrev = 0;
	slot.objects[1].mode = 0;
	slot.objects[1].motionNum = slot.objects[1].motionNum1 = slot.objects[1].motionNum2 = 300;
	slot.objects[1].frameNum = slot.objects[1].frameNumPrev = -7;
	EXPECT_EQ(pressLoad(slot), "");
	EXPECT_TRUE(g->_switchScene);
}

} // namespace
