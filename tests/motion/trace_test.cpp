// The trace line each operation writes on the game channel.
#include "motion_fixtures.h"

namespace {

// The single object gets index 0, which the calls below use. Drawing stays off here, and the one
// test that steps the objects enables it itself.
class Trace : public MotionTest {
protected:
	void SetUp() override {
		MotionTest::SetUp();
		addAnimation();
		const int m = addMotion({ { 20, 10, 0, 0, 0 } });
		addObject("door", m, 0, 0, 0);
	}
};

// An empty line means that the operation must write nothing at all.
struct TraceCase {
	const char *line;
	std::function<void(Game *)> call;
};

TEST_F(Trace, EveryOperationWritesItsLine) {
	// The findObjectByName case moves the read offset to 4 inside its call, after the script has
	// been set, so that it reads a length of 0.
	const TraceCase cases[] = {
		{ "Game::reinitializeObject(0)\n", [](Game *g) { g->reinitializeObject(0); } },
		{ "Game::changeObjectMotionFrame()\n", [](Game *g) { g->changeObjectMotionFrame(0, 0, false, 1, 1, false, 0, false, 0); } },
		{ "Game::setupObjectPos(0)\n", [](Game *g) { g->setupObjectPos(0, 0, false, false, 1, 1); } },
		{ "Game::getObjectTranslateXPos(0, 1, 5, -2)\n", [](Game *g) { g->getObjectTranslateXPos(0, 1, 5, -2); } },
		{ "Game::getObjectTranslateYPos(0, -1, 4, 3)\n", [](Game *g) { g->getObjectTranslateYPos(0, -1, 4, 3); } },
		{ "Game::getObjectTransformXPos(0)\n", [](Game *g) { g->getObjectTransformXPos(0); } },
		{ "Game::getObjectTransformYPos(0)\n", [](Game *g) { g->getObjectTransformYPos(0); } },
		{ "Game::compareObjectTransformXPos(0)\n", [](Game *g) { g->compareObjectTransformXPos(0, true, 0); } },
		{ "Game::comparePrevObjectTransformXPos(0)\n", [](Game *g) { g->comparePrevObjectTransformXPos(0, true, 0); } },
		{ "Game::compareObjectTransformYPos(0)\n", [](Game *g) { g->compareObjectTransformYPos(0, true, 0); } },
		{ "Game::comparePrevObjectTransformYPos(0)\n", [](Game *g) { g->comparePrevObjectTransformYPos(0, true, 0); } },
		{ "Game::findObjectByName() len = 0\n", [](Game *g) { bool f; g->_objectScript.dataOffset = 4; g->findObjectByName(0, 0, &f); } },
		{ "", [](Game *g) { g->intersectsBox(0, 0, 0, 0, 1, 1); } },
	};
	// The script is set again for every case, so none depends on how far the previous one read.
	for (const TraceCase &c : cases) {
		// Enough operands for any of them.
		setScript({ 1, 1, 0, 1, 1, 0, 0, 0 });
		EXPECT_EQ(traceOf([&] { c.call(g); }), c.line);
	}
}

// The length is 5 for the four letters of door, so it counts one byte beyond the letters. It is
// traced once on its own and again with the name.
TEST_F(Trace, ANamedReferenceTracesItsLengthThenItsName) {
	setScript(ScriptWords().name("door"));
	bool found;
	EXPECT_EQ(traceOf([&] { g->findObjectByName(0, 0, &found); }),
		"Game::findObjectByName() len = 5\nGame::findObjectByName() name = 'door' len = 5\n");
}

TEST_F(Trace, TheStepTracesBeforeDrawing) {
	enableDrawing();
	const std::string out = traceOf([&] { g->updateObjects(); });
	// The expected line is 22 characters long with its newline. Only the start is compared, since
	// drawing may add lines of its own after it.
	EXPECT_EQ(out.compare(0, 22, "Game::updateObjects()\n"), 0) << out;
}

TEST_F(Trace, NothingIsWrittenWithTheChannelOff) {
	const uint16 saved = g_debugMask;
	// The mask is replaced, not extended, so the info channel is the only one left on during the
	// call.
	g_debugMask = DBG_INFO;
	testing::internal::CaptureStdout();
	g->reinitializeObject(0);
	// The mask is global, so it is put back before the expectation to keep later tests unaffected.
	g_debugMask = saved;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
