#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include "loop_fixtures.h"
#include "platform/input_map.h"

namespace {

struct Frame {
	uint32 time;
	std::string scene;
	int sceneObjects;
};

// Runs mainLoop over a data directory with a start-up scene and an end scene.
// The hook notes every shown frame and runs the actions given for it; the
// game is asked to quit after `lastFrame`.
class MainLoop : public testing::Test {
protected:
	TempDir data;
	std::unique_ptr<GameRig> rig;
	Game *g = nullptr;
	std::vector<Frame> frames;
	std::map<int, std::function<void()>> atFrame;
	int lastFrame = 4;

	void SetUp() override {
		writeScene(data, "_01");
		writeScene(data, "END", 2);
	}

	void start() {
		rig.reset(new GameRig(data.path()));
		g = rig->game.get();
		rig->stub.setUpdateHook([this](HeadlessStub &stub, int frame) {
			frames.push_back(Frame{ stub.getTimeStamp(), g->_currentSceneScn, g->_sceneObjectsCount });
			const auto it = atFrame.find(frame);
			if (it != atFrame.end()) {
				it->second();
			}
			if (frame == lastFrame) {
				stub.scheduleQuit(stub.getTimeStamp());
			}
		});
	}

	// Runs the loop; true when it ended by a failed check.
	bool run() {
		if (!rig) {
			start();
		}
		try {
			g->mainLoop();
		} catch (const CheckFailure &) {
			return true;
		}
		return false;
	}

	std::vector<uint32> frameTimes() const {
		std::vector<uint32> times;
		for (const Frame &f : frames) {
			times.push_back(f.time);
		}
		return times;
	}
};

TEST_F(MainLoop, ShowsTheStartupSceneOnItsFirstTick) {
	EXPECT_FALSE(run());
	ASSERT_FALSE(frames.empty());
	EXPECT_EQ(frames[0].scene, "_01.SCN");
	EXPECT_EQ(frames[0].sceneObjects, 1);
	EXPECT_EQ(frames[0].time, 0u) << "the first tick does not wait";
}

// The picture starts from the clean background every tick: the one object
// (an 8 x 8 square of colour 250 at 0, 20) leaves no trail.
TEST_F(MainLoop, PresentsTheCleanBackgroundAndItsObjectEveryTick) {
	start();
	RgbImage shown;
	atFrame[2] = [&]() { shown = rig->stub.presentedPicture(); };
	run();
	ASSERT_EQ(shown.w, kGameScreenWidth);
	RgbImage expected(kGameScreenWidth, kGameScreenHeight);
	for (int y = 0; y < kGameScreenHeight; ++y) {
		for (int x = 0; x < kGameScreenWidth; ++x) {
			const bool object = x < 8 && y >= 20 && y < 28;
			const int c = object ? 250 : roomColour(x, y);
			expected.setPixel(x, y, (uint32)(c << 16 | c << 8 | c));
		}
	}
	std::string report;
	EXPECT_TRUE(compareImages(expected, shown, "loop-clean-background", &report)) << report;
}

TEST_F(MainLoop, TicksAreFiftyMillisecondsApart) {
	run();
	EXPECT_EQ(frameTimes(), (std::vector<uint32>{ 0, 50, 100, 150 }));
}

TEST_F(MainLoop, ASlowTickIsNotMadeUp) {
	start();
	// Tick 3 takes 70 ms: the wait after it is a single 10 ms step, and
	// tick 4 is measured from the end of that wait.
	atFrame[2] = [&]() { rig->stub.setTimeStamp(rig->stub.getTimeStamp() + 70); };
	run();
	EXPECT_EQ(frameTimes(), (std::vector<uint32>{ 0, 50, 130, 180 }));
}

TEST_F(MainLoop, FastModeWaitsOneStepPerTick) {
	start();
	atFrame[1] = [&]() { rig->stub._pi.fastMode = true; };
	run();
	EXPECT_EQ(frameTimes(), (std::vector<uint32>{ 0, 10, 20, 30 }));
}

TEST_F(MainLoop, InputIsPolledInTenMillisecondSteps) {
	start();
	// A press 20 ms into the wait is seen by the next tick even though its
	// release came 20 ms later, inside the same wait: held for that one tick.
	atFrame[1] = [&]() {
		rig->stub.scheduleKey(20, kKeyLAlt, true);
		rig->stub.scheduleKey(40, kKeyLAlt, false);
	};
	std::vector<int> enterKey;
	atFrame[2] = [&]() { enterKey.push_back(g->_keysPressed[13]); };
	atFrame[3] = [&]() {
		enterKey.push_back(g->_keysPressed[13]);
		rig->stub.scheduleKey(110, kKeyLAlt, true);
	};
	atFrame[4] = [&]() { enterKey.push_back(g->_keysPressed[13]); };
	lastFrame = 4;
	run();
	EXPECT_EQ(enterKey, (std::vector<int>{ 1, 0, 1 }));
}

TEST_F(MainLoop, ARequestedSwitchSkipsThatTicksUpdateAndWait) {
	start();
	// The final sequence, started at tick 3, requests END.SCN: tick 3 shows
	// nothing and does not wait, and END.SCN is shown at tick 3's time.
	atFrame[2] = [&]() { g->_varsTable[241] = 1; };
	run();
	ASSERT_EQ(frames.size(), 4u);
	EXPECT_EQ(frames[1].scene, "_01.SCN");
	EXPECT_EQ(frames[2].scene, "END.SCN");
	EXPECT_EQ(frames[2].sceneObjects, 2);
	EXPECT_EQ(frameTimes(), (std::vector<uint32>{ 0, 50, 100, 150 }));
	EXPECT_EQ(g->_varsTable[241], 2);
}

TEST_F(MainLoop, EnterDuringGameOverRestartsAtOnce) {
	start();
	atFrame[2] = [&]() {
		g->_gameOver = true;
		g->_varsTable[100] = 5;
		rig->stub.scheduleKey(rig->stub.getTimeStamp(), kKeyLAlt, true);
	};
	bool restarted = false, enterConsumed = false;
	atFrame[3] = [&]() {
		restarted = !g->_gameOver && g->_varsTable[100] == 0;
		enterConsumed = !rig->stub._pi.enter;
	};
	run();
	EXPECT_TRUE(restarted);
	EXPECT_TRUE(enterConsumed) << "the held key does not restart again";
	EXPECT_EQ(frames[2].scene, "_01.SCN");
	EXPECT_EQ(frames[2].time, 100u);
	EXPECT_EQ(frames.size(), 4u);
}

TEST_F(MainLoop, TheEndSceneEndsTheGame) {
	start();
	atFrame[2] = [&]() {
		strcpy(g->_tempTextBuffer, "PIC4.SCN");
		g->_switchScene = true;
	};
	lastFrame = 100;
	DebugMaskScope mask(DBG_INFO);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(run());
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "End of game\n");
	EXPECT_EQ(frames.size(), 2u);
	EXPECT_FALSE(rig->stub._quit);
}

TEST_F(MainLoop, QuittingTearsEverythingDown) {
	run();
	EXPECT_EQ(frames.size(), 4u);
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
	EXPECT_EQ(g->_bitmapBuffer2, nullptr);
	EXPECT_EQ(g->_tempDecodeBuffer, nullptr);
	EXPECT_EQ(g->_sceneObjectsCount, 0);
	EXPECT_EQ(g->_sceneObjectFramesTable[0].data, nullptr);
	EXPECT_EQ(rig->stub.pixels(), nullptr) << "the platform is shut down";
	EXPECT_FALSE(rig->stub.isAudioRunning()) << "the mixer is closed";
}

TEST_F(MainLoop, ASceneWithoutObjectsEndsTheGameInAnOrderlyWay) {
	writeScene(data, "_01", 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(run());
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: _sceneObjectsCount != 0!\n"
		"_01.SCN: the scene has no object; its Movies section must name at least one animation file with an object\n");
	EXPECT_TRUE(frames.empty());
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
	EXPECT_EQ(g->_tempDecodeBuffer, nullptr);
	EXPECT_EQ(rig->stub.pixels(), nullptr);
	EXPECT_FALSE(rig->stub.isAudioRunning());
}

TEST_F(MainLoop, AnAnimationThatCannotBeLoadedEndsTheGameInAnOrderlyWay) {
	data.write("SCN/_01.SCN", "Screen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\_01.mov\r\n..\\mov\\none.mov\r\nMoviesEnd\r\nEnd\r\n");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(run());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ERROR: Unable to open '..\\mov\\none.mov'!"), std::string::npos) << err;
	EXPECT_TRUE(frames.empty());
	EXPECT_EQ(g->_sceneObjectFramesTable[0].data, nullptr) << "the animation loaded before is freed";
	EXPECT_EQ(g->_animationsTable[0].scriptData, nullptr);
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
	EXPECT_EQ(rig->stub.pixels(), nullptr);
}

TEST_F(MainLoop, WithoutAStartupSceneNothingIsOpened) {
	TempDir empty;
	testing::internal::CaptureStderr();
	rig.reset(new GameRig(empty.path()));
	g = rig->game.get();
	EXPECT_TRUE(run());
	// Reported once, when the data directory is first looked at.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), noStartupSceneReport(empty.path()));
	EXPECT_EQ(rig->stub.pixels(), nullptr);
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
}

} // namespace
