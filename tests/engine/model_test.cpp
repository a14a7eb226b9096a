/*
 * Exercises the game's table accessors, box overlap test and bag lookup on a Game that has loaded
 * nothing. GoogleTest builds a fresh fixture, and so a fresh Game on its own empty directory, for
 * each test. The tests write counts and entries straight into the public tables, then call the
 * method being checked. Arguments that must be refused go through failedCheck, which compares the
 * text of the thrown CheckFailure and hands back what was printed.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include "engine/game.h"

namespace {

// A Game on an empty data directory: the tables are there, nothing is loaded.
struct EmptyGame : testing::Test {
	std::string dir;
	std::unique_ptr<Game> g;

	void SetUp() override {
		char tmpl[] = "/tmp/qx_model_XXXXXX";
		dir = mkdtemp(tmpl);
		// Swallows whatever the constructor prints about the empty directory, since the captured
		// text is dropped.
		testing::internal::CaptureStderr();
		g.reset(new Game(nullptr, dir.c_str(), dir.c_str(), dir.c_str()));
		testing::internal::GetCapturedStderr();
	}
	void TearDown() override {
		// The Game goes before its directory does. rmdir removes only an empty directory, so a
		// test that leaves files there leaves the directory behind.
		g.reset();
		rmdir(dir.c_str());
	}

	// Runs f, expecting it to fail the given check; returns what reached stderr.
	template<typename F>
	std::string failedCheck(F f, const char *text) {
		// GoogleTest allows one stderr capture at a time, so f must not start its own.
		testing::internal::CaptureStderr();
		bool thrown = false;
		try {
			f();
		} catch (const CheckFailure &c) {
			thrown = true;
			EXPECT_STREQ(c.text, text);
		}
		EXPECT_TRUE(thrown) << text;
		return testing::internal::GetCapturedStderr();
	}
};

TEST_F(EmptyGame, AccessorsRefuseIndexesOutsideTheirTables) {
	// Counts set by hand are enough to move the limits: with 2 objects index 1 passes and 2 is
	// refused.
	g->_sceneObjectsCount = 2;
	g->_sceneObjectFramesCount = 3;
	EXPECT_EQ(&g->derefSceneObject(1), &g->_sceneObjectsTable[1]);
	EXPECT_EQ(&g->derefSceneObjectFrame(2), &g->_sceneObjectFramesTable[2]);
	EXPECT_EQ(&g->derefSceneObjectStatus(199), &g->_sceneObjectStatusTable[199]);

	const char *objectCheck = "i >= 0 && i < _sceneObjectsCount";
	EXPECT_EQ(failedCheck([&] { g->derefSceneObject(2); }, objectCheck), "ERROR: i >= 0 && i < _sceneObjectsCount!\n");
	failedCheck([&] { g->derefSceneObject(-1); }, objectCheck);
	failedCheck([&] { g->derefSceneObjectFrame(3); }, "i >= 0 && i < _sceneObjectFramesCount");
	// The status table is bounded by its fixed size of 200, with no count to set first.
	failedCheck([&] { g->derefSceneObjectStatus(200); }, "i >= 0 && i < NUM_SCENE_OBJECT_STATUS");
	failedCheck([&] { g->derefSceneObjectStatus(-1); }, "i >= 0 && i < NUM_SCENE_OBJECT_STATUS");
}

TEST_F(EmptyGame, BoxAccessorChecksTheCapacityNotTheCount) {
	EXPECT_EQ(g->_boxesCountTable[19], 0);
	EXPECT_EQ(&g->derefBox(19, 9), &g->_boxesTable[19][9]);
	const char *boxCheck = "i >= 0 && i < NUM_BOXES && j >= 0 && j < 10";
	// One pair for each of the four bounds, the other index being valid.
	const int bad[][2] = { { 20, 0 }, { -1, 0 }, { 0, 10 }, { 0, -1 } };
	for (const auto &b : bad) {
		failedCheck([&] { g->derefBox(b[0], b[1]); }, boxCheck);
	}
}

TEST_F(EmptyGame, BoxInRectIsInclusiveAndOrderFree) {
	Box box = {};
	box.x1 = 10;
	box.x2 = 20;
	box.y1 = 30;
	box.y2 = 40;
	struct Case {
		int x1, x2, y1, y2;
		bool expected;
	} cases[] = {
		{ 0, 9, 30, 40, false },
		{ 0, 10, 30, 40, true },   // touches the left border
		{ 20, 25, 40, 50, true },  // touches the bottom-right corner
		{ 21, 25, 30, 40, false },
		{ 15, 15, 35, 35, true },  // a point inside
		{ 0, 100, 0, 100, true },  // encloses the box
		{ 10, 20, 41, 50, false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(g->boxInRect(&box, c.x1, c.x2, c.y1, c.y2), c.expected) << c.x1 << "," << c.x2 << " " << c.y1 << "," << c.y2;
		// Swapped ends must not matter: 10 to 0 still touches the left border at 10.
		EXPECT_EQ(g->boxInRect(&box, c.x2, c.x1, c.y2, c.y1), c.expected) << "swapped";
	}
	// The box itself gets no such freedom: x1 = 30 against x2 = 20 fails the check before any
	// overlap is worked out.
	Box inverted = box;
	inverted.x1 = 30;
	failedCheck([&] { g->boxInRect(&inverted, 0, 0, 0, 0); }, "box->x1 <= box->x2 && box->y1 <= box->y2");
}

TEST_F(EmptyGame, BagObjectsAreFoundIgnoringCase) {
	EXPECT_EQ(g->findBagObjectByName("KEY"), -1);
	strcpy(g->_bagObjectsTable[0].name, "rope");
	strcpy(g->_bagObjectsTable[1].name, "key");
	strcpy(g->_bagObjectsTable[2].name, "Key");
	g->_bagObjectsCount = 3;
	// Both "key" and "Key" match, and the lower index wins.
	EXPECT_EQ(g->findBagObjectByName("KEY"), 1);
	EXPECT_EQ(g->findBagObjectByName("ROPE"), 0);
	EXPECT_EQ(g->findBagObjectByName("keys"), -1);
}

TEST_F(EmptyGame, TablesStartEmpty) {
	EXPECT_EQ(g->_sceneObjectsCount, 0);
	EXPECT_EQ(g->_animationsCount, 0);
	EXPECT_EQ(g->_stateSlot, 1);
	EXPECT_EQ(g->_startupScene, nullptr);
	EXPECT_FALSE(g->_isDemo);
	for (int i = 0; i < Game::NUM_SCENE_OBJECT_FRAMES; ++i) {
		ASSERT_EQ(g->_sceneObjectFramesTable[i].data, nullptr);
	}
}

} // namespace
