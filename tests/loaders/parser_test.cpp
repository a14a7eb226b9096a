/*
 * Feeds small scene descriptions to Game::parseSCN and compares the tables it fills and the
 * messages it prints with the expected ones. SceneWorld writes the data files and the texts,
 * starts the Game, and then offers parse() for texts that run through and parseUnwinding() for
 * texts that must throw. A test first puts variables, counts or statuses into the Game, then
 * parses, then reads the Game's tables directly. Tables keep their contents from one parse to the
 * next within a world, so tests with several texts depend on their order, while table-driven tests
 * build a fresh world for each case. Indexes written in the texts count from 1, those of the
 * tables from 0.
 */
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "loaders_world.h"

namespace {

// Lines of a scene description, each ended with CR LF.
std::string scn(const std::vector<std::string> &lines) {
	// The last line gets its CR LF too, so a test that needs a text cut off in the middle of a
	// line adds the tail by hand after the call, as in scn({ "Scene" }) + "1".
	std::string text;
	for (const std::string &l : lines) {
		text += l + "\r\n";
	}
	return text;
}

const char *const kBagIcon = "..\\bag\\key.ico";
const std::vector<uint8_t> kBagIconBytes = { 1, 2, 3, 4, 5 };

// The data of every scene test: two pictures, four animations and a bag
// icon, and the scene descriptions S0.SCN, S1.SCN, ... with the given texts.
class SceneWorld : public LoaderWorld {
public:
	// texts[i] becomes S<i>.SCN, the number that parse(i) takes. The motion lists matter to later
	// counts: a has two motions of 2 and 1 frames, b one of 1, c two of 1 each and d one of 3.
	// Changing them shifts the frame and motion indexes that the tests expect.
	explicit SceneWorld(const std::vector<std::string> &texts) {
		writeWgp("..\\wgp\\bg.wgp", patternPicture(32, 16));
		writeWgp("..\\wgp\\bg2.wgp", patternPicture(20, 10, 1));
		addAnimation("a", { "A1", "A2" }, { 2, 1 });
		addAnimation("b", { "B1" }, { 1 });
		addAnimation("c", { "C1" }, { 1, 1 });
		addAnimation("d", { "D1" }, { 3 });
		write(kBagIcon, kBagIconBytes);
		for (size_t i = 0; i < texts.size(); ++i) {
			writeText("S" + std::to_string(i) + ".SCN", texts[i]);
		}
		start();
	}

	// Parses S<i>.SCN and returns what was reported on standard error.
	std::string parse(int i) {
		// The capture starts before the parse and ends at text(), so the result holds the output
		// of this one parse and a test can compare it with an exact string.
		StderrCapture err;
		game().parseSCN(("S" + std::to_string(i) + ".SCN").c_str());
		return err.text();
	}

	// What was reported by a parse that must unwind.
	std::string parseUnwinding(int i) {
		// The capture is made outside EXPECT_THROW so that it outlives the exception and still
		// holds the message. The two checks after the throw make each unwinding test also prove
		// that the description buffer was released and its size reset.
		StderrCapture err;
		EXPECT_THROW(game().parseSCN(("S" + std::to_string(i) + ".SCN").c_str()), CheckFailure);
		EXPECT_EQ(game()._sceneDescriptionBuffer, nullptr);
		EXPECT_EQ(game()._sceneDescriptionSize, 0);
		return err.text();
	}

	// Gives a pointer into the Game's own table, not a copy, so a test may change the object
	// through it, and a pointer kept over a second parse shows what that parse did to the slot.
	// The name must match in case here, although the parser itself ignores case. Null means that
	// no loaded object has the name.
	SceneObject *object(const char *name) {
		Game &g = game();
		for (int i = 0; i < g._sceneObjectsCount; ++i) {
			if (strcmp(g._sceneObjectsTable[i].name, name) == 0) {
				return &g._sceneObjectsTable[i];
			}
		}
		return nullptr;
	}

private:
	void addAnimation(const std::string &name, const std::vector<std::string> &objects, const std::vector<int> &motions) {
		std::vector<kit::MovObject> objs;
		for (const std::string &o : objects) {
			// The leading :: is needed: inside the class, the member object(const char *) hides
			// the free function that builds a kit::MovObject.
			objs.push_back(::object(o));
		}
		writeMov("..\\mov\\" + name + ".mov", animation(name + ".spr", objs));
		writeSpr("..\\mov\\" + name + ".spr", spriteSet(motions));
	}
};

const std::string kAnimationsAB = "Movies\r\n..\\mov\\a.mov\r\n..\\mov\\b.mov\r\nMoviesEnd\r\n";

// A line that sets the scene number to 1 when its conditions hold.
struct ConditionCase {
	const char *what;
	// Pairs of table index and value. The index counts from 0 while the text counts from 1, so {
	// 1, 5 } sets what the text calls GlobalMemory [2].
	std::vector<std::pair<int, int16>> vars;
	std::string text;
	int sceneNumber;
	// An empty message means that the parse must print nothing at all; otherwise the text has to
	// occur somewhere in the output.
	const char *message;
};

TEST(ParseScn, ConditionPrefixesDecideWhetherTheEntryIsRead) {
	// The scene number starts at 0, so an expected 0 means that the entry was skipped. Where the
	// text sets another number first, that one must survive: with ScenenNumber 9 and a variable of
	// 9, the != test fails and 9 stays. A wrong word in place of the arrow is reported but the
	// entry is still read, giving 1, whereas an invalid operator makes the condition fail.
	const ConditionCase cases[] = {
		{ "test holds", { { 0, 0 } }, scn({ "GlobalMemory [1] == 0 -> SceneNumber 1", "End" }), 1, "" },
		{ "test fails", { { 0, 1 } }, scn({ "GlobalMemory [1] == 0 -> SceneNumber 1", "End" }), 0, "" },
		{ "the line after a failed test is read", { { 0, 1 } }, scn({ "GlobalMemory [1] == 0 -> SceneNumber 1", "SceneNumber 4", "End" }), 4, "" },
		{ "two tests that hold", { { 0, 0 }, { 1, 5 } }, scn({ "GlobalMemory [1] == 0 GlobalMemory [2] >= 5 -> SceneNumber 1", "End" }), 1, "" },
		{ "second of two tests fails", { { 0, 0 }, { 1, 4 } }, scn({ "GlobalMemory [1] == 0 GlobalMemory [2] >= 5 -> SceneNumber 1", "End" }), 0, "" },
		// The second test would fail its index check if it were evaluated.
		{ "nothing after a failed test is read", { { 0, 1 } }, scn({ "GlobalMemory [1] == 0 GlobalMemory [400] == 0 -> Screen ..\\wgp\\none.wgp", "End" }), 0, "" },
		{ "last variable", { { 309, -3 } }, scn({ "GlobalMemory [310] == -3 -> SceneNumber 1", "End" }), 1, "" },
		{ "SceneNumber before its line is 0", { { 0, 0 } }, scn({ "GlobalMemory [1] == SceneNumber -> SceneNumber 1", "End" }), 1, "" },
		{ "SceneNumber after its line", { { 0, 9 } }, scn({ "SceneNumber 9", "GlobalMemory [1] == SceneNumber -> SceneNumber 1", "End" }), 1, "" },
		{ "ScenenNumber as a value", { { 0, 9 } }, scn({ "ScenenNumber 9", "GlobalMemory [1] != ScenenNumber -> SceneNumber 1", "End" }), 9, "" },
		{ "missing arrow", { { 0, 0 } }, scn({ "GlobalMemory [1] == 0 Bogus SceneNumber 1", "End" }), 1, "Unexpected token 49!" },
		{ "invalid operator", { { 0, 0 } }, scn({ "GlobalMemory [1] =< 0 -> SceneNumber 1", "End" }), 0, "Invalid compare operator 49" },
		{ "hexadecimal value", { { 0, 16 } }, scn({ "GlobalMemory [1] == 0x10 -> SceneNumber 1", "End" }), 1, "" },
		{ "ScenenNumber entry", {}, scn({ "ScenenNumber 12", "End" }), 12, "" },
	};
	for (const ConditionCase &c : cases) {
		SCOPED_TRACE(c.what);
		SceneWorld world({ c.text });
		Game &g = world.game();
		// The variables can be set only now, because the Game exists once the world is built, and
		// they must be in place before the parse evaluates the conditions.
		for (const auto &v : c.vars) {
			g._varsTable[v.first] = v.second;
		}
		const std::string err = world.parse(0);
		EXPECT_EQ(g._sceneNumber, c.sceneNumber);
		if (*c.message) {
			EXPECT_NE(err.find(c.message), std::string::npos) << err;
		} else {
			EXPECT_EQ(err, "");
		}
	}
}

TEST(ParseScn, EveryCompareOperator) {
	struct Op {
		const char *op;
		// Expected results when the number on the right is below, equal to or above the variable's
		// value of 5. For "<" the three comparisons are 5 < 4, 5 < 5 and 5 < 6, hence false,
		// false, true.
		bool below, equal, above;
	} ops[] = {
		{ "==", false, true, false },
		{ "!=", true, false, true },
		{ "<", false, false, true },
		{ "<=", false, true, true },
		{ ">", true, false, false },
		{ ">=", true, true, false },
	};
	for (const Op &o : ops) {
		const bool expected[] = { o.below, o.equal, o.above };
		for (int i = 0; i < 3; ++i) {
			SCOPED_TRACE(std::string("5 ") + o.op + " " + std::to_string(4 + i));
			SceneWorld world({ scn({ std::string("GlobalMemory [3] ") + o.op + " " + std::to_string(4 + i) + " -> SceneNumber 1", "End" }) });
			// Index 2 is GlobalMemory [3] of the text.
			world.game()._varsTable[2] = 5;
			world.parse(0);
			EXPECT_EQ(world.game()._sceneNumber, expected[i] ? 1 : 0);
		}
	}
}

TEST(ParseScn, VariableIndexOutsideTheTableUnwinds) {
	// The three indexes sit just past the end, just before the start, and at the lowest int, where
	// taking 1 away to get the table index leaves the range of int. Each must end in the range
	// check and never in an access to the table.
	SceneWorld world({ scn({ "GlobalMemory [311] == 0 -> SceneNumber 1", "End" }), scn({ "GlobalMemory [0] == 0 -> SceneNumber 1", "End" }),
		scn({ "GlobalMemory [-2147483648] == 0 -> SceneNumber 1", "End" }) });
	for (int i = 0; i < 3; ++i) {
		const std::string err = world.parseUnwinding(i);
		EXPECT_NE(err.find("var >= 0 && var < Game::NUM_VARS"), std::string::npos) << err;
	}
}

TEST(ParseScn, ConditionalScreenLoadsThePictureOnlyWhileTheVariableHolds) {
	const std::string text = scn({ "GlobalMemory [1] == 0 -> Screen ..\\wgp\\bg.wgp", "End" });
	SceneWorld world({ text });
	Game &g = world.game();
	g._varsTable[0] = 1;
	world.parse(0);
	EXPECT_STREQ(g._currentSceneWgp, "");
	// A skipped Screen entry must leave the load state untouched as well as the picture name, so 0
	// here shows that nothing of the entry was carried out.
	EXPECT_EQ(g._loadDataState, 0);
	g._varsTable[0] = 0;
	world.parse(0);
	EXPECT_STREQ(g._currentSceneWgp, "..\\wgp\\bg.wgp");
	EXPECT_EQ(g._loadDataState, 1);
	// The buffer holds the width less one: bg.wgp is 32 pixels wide, so 31 is expected.
	EXPECT_EQ(g._bitmapBuffer1.w, 31);
}

// The frame blocks of animation i, which a reused animation keeps.
std::vector<uint8 *> frameBlocks(const Game &g, int anim) {
	// Collects the frame data pointers in table order by walking the motions that belong to the
	// animation; each motion owns count frames in a row from firstFrameIndex. Comparing two such
	// lists compares addresses and not pixels, which is how a test tells a kept animation from one
	// loaded again with the same contents.
	std::vector<uint8 *> blocks;
	for (int m = 0; m < g._sceneObjectMotionsCount; ++m) {
		const SceneObjectMotion &som = g._sceneObjectMotionsTable[m];
		if (som.animNum == anim) {
			for (int f = 0; f < som.count; ++f) {
				blocks.push_back(g._sceneObjectFramesTable[som.firstFrameIndex + f].data);
			}
		}
	}
	return blocks;
}

TEST(ParseScn, ASceneKeepsTheAnimationsThePreviousOneLoadedInTheSameOrder) {
	// Both lists begin with a and b and differ in the third place, so the first two animations are
	// to be kept and c replaced by d. The second text then sets properties on a kept object under
	// each of the two keywords and on a new object.
	SceneWorld world({
		scn({ "Screen ..\\wgp\\bg.wgp", "Movies", "..\\mov\\a.mov", "..\\mov\\b.mov", "..\\mov\\c.mov", "MoviesEnd", "End" }),
		scn({ "Screen ..\\wgp\\bg2.wgp", "Movies", "..\\mov\\a.mov", "..\\mov\\b.mov", "..\\mov\\d.mov", "MoviesEnd",
			"IfNewObject: A1", "Memory [1] 9", "ObjectEnd",
			"Object: B1", "CoordX 5", "ObjectEnd",
			"IfNewObject: D1", "Memory [1] 4", "ObjectEnd", "End" }),
	});
	Game &g = world.game();
	world.parse(0);
	ASSERT_EQ(g._animationsCount, 3);
	const std::vector<uint8 *> aFrames = frameBlocks(g, 0);
	const std::vector<uint8 *> bFrames = frameBlocks(g, 1);
	// The scene ran: its objects have a state of their own.
	SceneObject *a1 = world.object("A1");
	SceneObject *b1 = world.object("B1");
	// These values differ from what a fresh load gives, so afterwards it can be seen which objects
	// were reset. Memory [1] 9 in the second text would turn the 7 into 9 if "IfNewObject:" were
	// applied to A1.
	a1->state = 1;
	a1->varsTable[0] = 7;
	b1->state = 1;
	b1->statePrev = 1;
	b1->varsTable[2] = 6;
	const std::string err = world.parse(1);
	EXPECT_EQ(err, "");
	ASSERT_EQ(g._animationsCount, 3);
	EXPECT_STREQ(g._animationsTable[0].name, "..\\mov\\a.mov");
	EXPECT_STREQ(g._animationsTable[1].name, "..\\mov\\b.mov");
	EXPECT_STREQ(g._animationsTable[2].name, "..\\mov\\d.mov");
	// Kept, not loaded again.
	EXPECT_EQ(frameBlocks(g, 0), aFrames);
	EXPECT_EQ(frameBlocks(g, 1), bFrames);
	// A1, A2 and B1 are kept and D1 is new; C1 went away with its animation.
	EXPECT_EQ(g._sceneObjectsCount, 4);
	EXPECT_EQ(world.object("C1"), nullptr);
	// "IfNewObject:" leaves the kept object alone.
	EXPECT_EQ(a1->state, 1);
	EXPECT_EQ(a1->varsTable[0], 7);
	// "Object:" resets the kept object's variables and state.
	EXPECT_EQ(b1->state, 0);
	EXPECT_EQ(b1->statePrev, 0);
	EXPECT_EQ(b1->varsTable[2], 0);
	EXPECT_EQ(b1->xInit, 5);
	// The new animation's object gets its "IfNewObject:" properties.
	ASSERT_NE(world.object("D1"), nullptr);
	EXPECT_EQ(world.object("D1")->varsTable[0], 4);
	// The sums run over a, b and d: motions 2 + 1 + 1, frames 3 + 1 + 3. Anything left over from c
	// would make them larger.
	EXPECT_EQ(g._sceneObjectMotionsCount, 2 + 1 + 1);
	EXPECT_EQ(g._sceneObjectFramesCount, 3 + 1 + 3);
	// Screen comes before Movies in the second text, so the objects of the first scene are still
	// loaded when it runs, and that gives 2 instead of 1.
	EXPECT_EQ(g._loadDataState, 2);
	EXPECT_STREQ(g._currentSceneWgp, "..\\wgp\\bg2.wgp");
}

TEST(ParseScn, AnIdenticalListReloadsNothingAndAShorterOneDropsTheSurplus) {
	SceneWorld world({
		scn({ "Movies", "..\\mov\\a.mov", "..\\mov\\b.mov", "MoviesEnd", "End" }),
		scn({ "Movies", "..\\MOV\\A.MOV", "..\\Mov\\B.Mov", "MoviesEnd", "End" }),
		scn({ "Movies", "..\\mov\\a.mov", "MoviesEnd", "End" }),
		scn({ "Movies", "MoviesEnd", "End" }),
	});
	Game &g = world.game();
	world.parse(0);
	const std::vector<uint8 *> aFrames = frameBlocks(g, 0);
	const std::vector<uint8 *> bFrames = frameBlocks(g, 1);
	// Names match whatever their case.
	world.parse(1);
	EXPECT_EQ(g._animationsCount, 2);
	EXPECT_EQ(frameBlocks(g, 0), aFrames);
	EXPECT_EQ(frameBlocks(g, 1), bFrames);
	world.parse(2);
	EXPECT_EQ(g._animationsCount, 1);
	EXPECT_EQ(g._sceneObjectsCount, 2);
	EXPECT_EQ(frameBlocks(g, 0), aFrames);
	// Frames 0 to 2 belong to a, so slot 3 held the single frame of b. Its pointer must be null
	// once b is dropped, not merely lie beyond the count.
	EXPECT_EQ(g._sceneObjectFramesTable[3].data, nullptr);
	world.parse(3);
	EXPECT_EQ(g._animationsCount, 0);
	EXPECT_EQ(g._sceneObjectsCount, 0);
	// An empty list drops every animation, so the first frame slot, which a had held through all
	// the parses before, has to be cleared too.
	EXPECT_EQ(g._sceneObjectFramesTable[0].data, nullptr);
}

TEST(ParseScn, NextScenesAreStoredInUpperCase) {
	SceneWorld world({ scn({ "Scene", "1 next.scn", "-2 ..\\mov\\x.mov", "SceneEnd", "End" }) });
	Game &g = world.game();
	world.parse(0);
	ASSERT_EQ(g._sceneConditionsCount, 2);
	EXPECT_EQ(g._nextScenesTable[0].num, 1);
	EXPECT_STREQ(g._nextScenesTable[0].name, "NEXT.SCN");
	EXPECT_EQ(g._nextScenesTable[1].num, -2);
	// The whole path is put in upper case, not just the file name.
	EXPECT_STREQ(g._nextScenesTable[1].name, "..\\MOV\\X.MOV");
}

TEST(ParseScn, NextScenesBeforeTheAnimationListAreLostWhenItClearsTheScene) {
	// The first text loads a, which the second list does not name, so that list replaces the
	// loaded scene. The next-scene line read before it goes with the old scene, and the one after
	// it lands in slot 0.
	SceneWorld world({
		scn({ "Movies", "..\\mov\\a.mov", "MoviesEnd", "End" }),
		scn({ "Scene", "1 lost.scn", "SceneEnd", "Movies", "..\\mov\\b.mov", "MoviesEnd", "Scene", "2 kept.scn", "SceneEnd", "End" }),
	});
	Game &g = world.game();
	world.parse(0);
	world.parse(1);
	ASSERT_EQ(g._sceneConditionsCount, 1);
	EXPECT_STREQ(g._nextScenesTable[0].name, "KEPT.SCN");
}

TEST(ParseScn, BagLinesLoadEachObjectOnce) {
	// KEY names the same object as key, since bag names are compared without regard to case. Its
	// icon file does not exist and opening it would unwind the parse, so getting through shows
	// that the name is looked up before the file is opened.
	SceneWorld world({ scn({ "Bag 10 20", "key ..\\bag\\key.ico", "KEY ..\\bag\\missing.ico", "BagEnd", "End" }) });
	Game &g = world.game();
	world.parse(0);
	EXPECT_EQ(g._bagPosX, 10);
	EXPECT_EQ(g._bagPosY, 20);
	ASSERT_EQ(g._bagObjectsCount, 1);
	EXPECT_STREQ(g._bagObjectsTable[0].name, "key");
	ASSERT_EQ(g._bagObjectsTable[0].dataSize, kBagIconBytes.size());
	EXPECT_EQ(std::vector<uint8>(g._bagObjectsTable[0].data, g._bagObjectsTable[0].data + 5), kBagIconBytes);
	// The inventory outlives the scene: the same line again changes nothing.
	uint8 *data = g._bagObjectsTable[0].data;
	world.parse(0);
	EXPECT_EQ(g._bagObjectsCount, 1);
	// The same address means that the icon was not read a second time.
	EXPECT_EQ(g._bagObjectsTable[0].data, data);
}

TEST(ParseScn, BoxLinesFillTheNextBoxOfTheirGroup) {
	SceneWorld world({ scn({ "Box", "3 Mix 100 16 32 (10,20) (30,40)", "3 Enable ( 1, 2) (3,4)", "20 Disable (0,0) (639,479)", "3 Bogus (5,6) (7,8)", "BoxEnd", "End" }) });
	Game &g = world.game();
	// One box is taken as already present in group 3, which is table index 2, so the three lines
	// of that group must go to boxes 1, 2 and 3 and raise the count to 4.
	g._boxesCountTable[2] = 1;
	// A value other than 0 is set beforehand so that a state left alone by the unknown mode can be
	// told from one set to Disable. The line with that mode still fills in its coordinates and
	// counts as a box.
	g._boxesTable[2][3].state = 1;
	const std::string err = world.parse(0);
	EXPECT_NE(err.find("Unexpected token 49 state 6"), std::string::npos) << err;
	ASSERT_EQ(g._boxesCountTable[2], 4);
	const Box &mix = g._boxesTable[2][1];
	EXPECT_EQ(mix.state, 2);
	EXPECT_EQ(mix.z, 100);
	EXPECT_EQ(mix.startColor, 16);
	EXPECT_EQ(mix.endColor, 32);
	EXPECT_EQ(mix.x1, 10);
	EXPECT_EQ(mix.y1, 20);
	EXPECT_EQ(mix.x2, 30);
	EXPECT_EQ(mix.y2, 40);
	const Box &enable = g._boxesTable[2][2];
	EXPECT_EQ(enable.state, 1);
	EXPECT_EQ(enable.x1, 1);
	EXPECT_EQ(enable.y1, 2);
	EXPECT_EQ(enable.y2, 4);
	// An unknown mode leaves the box's state as it was.
	EXPECT_EQ(g._boxesTable[2][3].state, 1);
	EXPECT_EQ(g._boxesTable[2][3].x2, 7);
	// Group 20 is the last one, at table index 19.
	ASSERT_EQ(g._boxesCountTable[19], 1);
	EXPECT_EQ(g._boxesTable[19][0].state, 0);
	EXPECT_EQ(g._boxesTable[19][0].y2, 479);
}

TEST(ParseScn, BoxGroupsOutsideTheTableUnwind) {
	SceneWorld world({ scn({ "Box", "-2147483648 Enable (0,0) (1,1)", "BoxEnd", "End" }), scn({ "Box", "21 Enable (0,0) (1,1)", "BoxEnd", "End" }) });
	for (int i = 0; i < 2; ++i) {
		const std::string err = world.parseUnwinding(i);
		EXPECT_NE(err.find("i >= 0 && i < NUM_BOXES && j >= 0 && j < 10"), std::string::npos) << err;
	}
}

// A section of n lines made by line(i).
std::string section(const std::string &open, int n, const std::function<std::string(int)> &line, const std::string &close) {
	// No "End" is added, since the texts built here are meant to unwind before the parser gets
	// past the section.
	std::vector<std::string> lines = { open };
	for (int i = 0; i < n; ++i) {
		lines.push_back(line(i));
	}
	lines.push_back(close);
	return scn(lines);
}

TEST(ParseScn, TableLimitsUnwindWithTheEntriesBeforeThemKept) {
	const struct {
		const char *what;
		std::string text;
		const char *message;
		// Reads the count that the failed line would have raised. The entries before it must still
		// be counted, which is why 21 next scenes leave 20.
		std::function<int(const Game &)> count;
		// For a refused first box the count stays 0, so a box is counted after its checks have
		// passed. The colour case has 200 + 57 = 257, one more than the 256 allowed.
		int expected;
	} cases[] = {
		{ "the 21st next scene", section("Scene", 21, [](int i) { return std::to_string(i) + " s.scn"; }, "SceneEnd"),
			"g->_sceneConditionsCount < Game::NUM_NEXT_SCENES", [](const Game &g) { return g._sceneConditionsCount; }, 20 },
		{ "the 21st bag object", section("Bag 1 1", 21, [](int i) { return "o" + std::to_string(i) + " ..\\bag\\key.ico"; }, "BagEnd"),
			"g->_bagObjectsCount < Game::NUM_BAG_OBJECTS", [](const Game &g) { return g._bagObjectsCount; }, 20 },
		{ "the 11th box of a group", section("Box", 11, [](int) { return "1 Enable (0,0) (1,1)"; }, "BoxEnd"),
			"i >= 0 && i < NUM_BOXES && j >= 0 && j < 10", [](const Game &g) { return g._boxesCountTable[0]; }, 10 },
		{ "box group 21", section("Box", 1, [](int) { return "21 Enable (0,0) (1,1)"; }, "BoxEnd"),
			"i >= 0 && i < NUM_BOXES && j >= 0 && j < 10", [](const Game &g) { return g._boxesCountTable[19]; }, 0 },
		{ "a colour range past 256", section("Box", 1, [](int) { return "1 Mix 0 200 57 (0,0) (1,1)"; }, "BoxEnd"),
			"b->startColor + b->endColor <= 256", [](const Game &g) { return g._boxesCountTable[0]; }, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		SceneWorld world({ c.text });
		const std::string err = world.parseUnwinding(0);
		EXPECT_NE(err.find(c.message), std::string::npos) << err;
		EXPECT_EQ(c.count(world.game()), c.expected);
	}
}

struct PropertyCase {
	// May hold several property lines joined by CR LF, which are then applied in order.
	const char *line;
	std::function<void(const SceneObject &)> check;
	const char *message;
};

TEST(ParseScn, ObjectPropertyLines) {
	// Move and Cel count from 1, so Cel 2 4 gives motion 1, frame 3. The extreme values follow
	// from keeping 16 bits: 5 + 2147483647 is 0x80000004 and leaves 4, and Cel 2147483647 less 1
	// is 0x7FFFFFFE and leaves -2. A number too large for int is held at 2147483647, whose low
	// bits 0xFFFF read as -1.
	const PropertyCase cases[] = {
		{ "Class Door", [](const SceneObject &o) { EXPECT_STREQ(o.className, "Door"); }, "" },
		{ "Memory [10] 3", [](const SceneObject &o) { EXPECT_EQ(o.varsTable[9], 3); }, "" },
		{ "Memory [1] -2", [](const SceneObject &o) { EXPECT_EQ(o.varsTable[0], -2); }, "" },
		{ "Coord (5, -6)", [](const SceneObject &o) { EXPECT_EQ(o.xInit, 5); EXPECT_EQ(o.yInit, -6); }, "" },
		{ "Coord (5,6)\r\nAddCoordX 10\r\nAddCoordY -10", [](const SceneObject &o) { EXPECT_EQ(o.xInit, 15); EXPECT_EQ(o.yInit, -4); }, "" },
		{ "CoordX 7\r\nCoordY 8", [](const SceneObject &o) { EXPECT_EQ(o.xInit, 7); EXPECT_EQ(o.yInit, 8); }, "" },
		{ "Depth 30", [](const SceneObject &o) { EXPECT_EQ(o.zInit, 30); }, "" },
		{ "Cel 2 4\r\nMove 3", [](const SceneObject &o) { EXPECT_EQ(o.motionNum, 2); EXPECT_EQ(o.motionFrameNum, 0); }, "" },
		{ "Cel 2 4", [](const SceneObject &o) { EXPECT_EQ(o.motionNum, 1); EXPECT_EQ(o.motionFrameNum, 3); }, "" },
		// Values at the ends of int keep the low 16 bits of the game's arithmetic.
		{ "Coord (5,6)\r\nAddCoordX 2147483647\r\nAddCoordY -2147483648", [](const SceneObject &o) { EXPECT_EQ(o.xInit, 4); EXPECT_EQ(o.yInit, 6); }, "" },
		{ "AddCoordX 99999999999", [](const SceneObject &o) { EXPECT_EQ(o.xInit, -1); }, "" },
		{ "Move -2147483648", [](const SceneObject &o) { EXPECT_EQ(o.motionNum, -1); EXPECT_EQ(o.motionFrameNum, 0); }, "" },
		{ "Cel -2147483648 -2147483648", [](const SceneObject &o) { EXPECT_EQ(o.motionNum, -1); EXPECT_EQ(o.motionFrameNum, -1); }, "" },
		{ "Cel 2147483647 -2147483647", [](const SceneObject &o) { EXPECT_EQ(o.motionNum, -2); EXPECT_EQ(o.motionFrameNum, 0); }, "" },
		{ "Mirror X", [](const SceneObject &o) { EXPECT_EQ(o.flipInit, 1); }, "" },
		{ "Mirror Y", [](const SceneObject &o) { EXPECT_EQ(o.flipInit, 2); }, "" },
		{ "Mirror XY", [](const SceneObject &o) { EXPECT_EQ(o.flipInit, 3); }, "" },
		{ "Mirror XY\r\nMirror No", [](const SceneObject &o) { EXPECT_EQ(o.flipInit, 0); }, "" },
		{ "Mirror Y\r\nMirror Z", [](const SceneObject &o) { EXPECT_EQ(o.flipInit, 2); }, "Unexpected mirror mode Z!" },
		{ "Init Random 5", [](const SceneObject &o) { EXPECT_EQ(o.mode, 2); EXPECT_EQ(o.modeRndMul, 5); }, "" },
		{ "Init Simple", [](const SceneObject &o) { EXPECT_EQ(o.mode, 1); }, "" },
		{ "Init Put", [](const SceneObject &o) { EXPECT_EQ(o.mode, 3); }, "" },
		{ "Init Put\r\nInit NoInit", [](const SceneObject &o) { EXPECT_EQ(o.mode, 0); }, "" },
		{ "Init Put\r\nInit Later", [](const SceneObject &o) { EXPECT_EQ(o.mode, 3); }, "Unexpected init mode Later!" },
		{ "LoadStatus [2]", [](const SceneObject &o) {
				// The status set up in the loop below is { 11, 12, 13, 1, 0, 2 }: position x, y
				// and z, then motion, frame and mirror mode, each copied as it stands. LoadStatus
				// [2] reads table index 1.
				EXPECT_EQ(o.xInit, 11);
				EXPECT_EQ(o.yInit, 12);
				EXPECT_EQ(o.zInit, 13);
				EXPECT_EQ(o.motionNum, 1);
				EXPECT_EQ(o.motionFrameNum, 0);
				EXPECT_EQ(o.flipInit, 2);
			}, "" },
		{ "Bogus 1", [](const SceneObject &) {}, "Unexpected token 49 state 4!" },
		{ "Depth abc", [](const SceneObject &o) { EXPECT_EQ(o.zInit, 0); }, "Parse error for integer 'abc'" },
		{ "Depth 12abc", [](const SceneObject &o) { EXPECT_EQ(o.zInit, 12); }, "Parse error for integer '12abc'" },
		// A bad pair is not consumed: its text comes back as the next token.
		{ "Coord 10,20", [](const SceneObject &o) { EXPECT_EQ(o.xInit, 0); }, "Parse error for coord '10,20'" },
		{ "Coord (10;20)", [](const SceneObject &) {}, "Parse error for coord '(10;20)'" },
		{ "Coord (10,20", [](const SceneObject &) {}, "Parse error for coord '(10,20'" },
	};
	for (const PropertyCase &c : cases) {
		SCOPED_TRACE(c.line);
		// A2 is the second object of its animation, so a property that wrongly went to the first
		// object would be noticed.
		SceneWorld world({ kAnimationsAB + scn({ "Object: A2", c.line, "ObjectEnd", "End" }) });
		world.game()._sceneObjectStatusTable[1] = { 11, 12, 13, 1, 0, 2 };
		const std::string err = world.parse(0);
		ASSERT_NE(world.object("A2"), nullptr);
		c.check(*world.object("A2"));
		if (*c.message) {
			EXPECT_NE(err.find(c.message), std::string::npos) << err;
		} else {
			EXPECT_EQ(err, "");
		}
	}
}

// Statuses come from save slots too: one whose motion (counted from the
// object's animation, whose two motions have 2 and 1 frames, then those of
// the next animation) or frame is not in the scene is left out, with a
// warning at its line, and the object keeps the placement the scene gives it.
TEST(ParseScn, AStatusThatDoesNotFitTheSceneIsLeftOutWithAWarning) {
	const struct {
		int16 motionNum, frameNum;
		// Null for a status that fits; otherwise the word that the warning uses for the part that
		// does not.
		const char *misfit;
	} cases[] = {
		{ 0, 1, nullptr },
		{ 2, 0, nullptr },
		{ -1, 0, "motion" },
		{ 3, 0, "motion" },
		{ -32768, 0, "motion" },
		{ 0, 2, "frame" },
		{ 1, 1, "frame" },
		{ 0, -1, "frame" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.motionNum) + " " + std::to_string(c.frameNum));
		// The coordinates and the mirror mode come before LoadStatus, so a status that was applied
		// in part would overwrite them and show in the checks at the end.
		SceneWorld world({ kAnimationsAB + scn({ "Object: A2", "Coord (5,6)", "Mirror X", "LoadStatus [3]", "ObjectEnd", "End" }) });
		world.game()._sceneObjectStatusTable[2] = { 11, 12, 13, c.motionNum, c.frameNum, 2 };
		const std::string err = world.parse(0);
		const SceneObject &o = *world.object("A2");
		if (!c.misfit) {
			EXPECT_EQ(err, "");
			EXPECT_EQ(o.xInit, 11);
			EXPECT_EQ(o.motionNum, c.motionNum);
			EXPECT_EQ(o.motionFrameNum, c.frameNum);
			EXPECT_EQ(o.flipInit, 2);
			continue;
		}
		EXPECT_NE(err.find(std::string("WARNING: Object status 3 ignored for object 'A2': its ") + c.misfit + " is not in this scene!\n"),
			std::string::npos) << err;
		EXPECT_NE(err.find("S0.SCN:"), std::string::npos) << "the line is named: " << err;
		EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
		// Every field is checked because the status has to be refused as a whole: a bad frame must
		// not let the position or the mirror mode through.
		EXPECT_EQ(o.xInit, 5);
		EXPECT_EQ(o.yInit, 6);
		EXPECT_EQ(o.zInit, 0);
		EXPECT_EQ(o.motionNum, 0);
		EXPECT_EQ(o.motionFrameNum, 0);
		EXPECT_EQ(o.flipInit, 1);
	}
}

TEST(ParseScn, ObjectVariableAndStatusIndexesOutsideTheirTablesUnwind) {
	// The two arrays run in parallel and the loop bound of 6 is their length, so a new case needs
	// an entry in both and a new bound. Memory 3 3 lacks the brackets and fails as a parse error,
	// before any range check.
	const char *lines[] = { "Memory [11] 3", "Memory [0] 3", "Memory 3 3", "LoadStatus [201]", "Memory [-2147483648] 3", "LoadStatus [99999999999]" };
	const char *messages[] = { "var >= 0 && var < 10", "var >= 0 && var < 10", "Parse error for array index '3'", "i >= 0 && i < NUM_SCENE_OBJECT_STATUS",
		"var >= 0 && var < 10", "i >= 0 && i < NUM_SCENE_OBJECT_STATUS" };
	for (int i = 0; i < 6; ++i) {
		SCOPED_TRACE(lines[i]);
		SceneWorld world({ kAnimationsAB + scn({ "Object: A1", lines[i], "ObjectEnd", "End" }) });
		const std::string err = world.parseUnwinding(0);
		EXPECT_NE(err.find(messages[i]), std::string::npos) << err;
	}
}

TEST(ParseScn, ObjectSectionsFindObjectsIgnoringCaseAndSkipUnknownOnes) {
	// Mirror Z is reported when the object is known, so an empty output shows that the lines under
	// Nobody are passed over without being interpreted.
	SceneWorld world({ kAnimationsAB + scn({ "Object: a1", "Depth 4", "ObjectEnd", "Object: Nobody", "Depth 5", "Mirror Z", "ObjectEnd", "End" }) });
	const std::string err = world.parse(0);
	EXPECT_EQ(err, "");
	EXPECT_EQ(world.object("A1")->zInit, 4);
	EXPECT_EQ(world.object("A2")->zInit, 0);
}

TEST(ParseScn, MidiStartsOnlyMusicThatIsNotPlaying) {
	SceneWorld world({
		scn({ "Midi ..\\midi\\test.mid 5", "End" }),
		scn({ "Midi NULL", "End" }),
	});
	Game &g = world.game();
	// No mapping exists for this music, so each attempt to start it prints this message, and
	// counting the message counts the starts.
	const char *started = "Unable to find mapping for midi music '..\\midi\\test.mid'";
	EXPECT_EQ(countOf(world.parse(0), started), 1);
	EXPECT_STREQ(g._musicName, "..\\midi\\test.mid");
	EXPECT_EQ(g._musicTrack, 5);
	EXPECT_EQ(countOf(world.parse(0), started), 0);
	world.parse(1);
	EXPECT_STREQ(g._musicName, "..\\midi\\test.mid");
	// Midi NULL resets the track but leaves the name in place.
	EXPECT_EQ(g._musicTrack, 0);
}

struct RefusedText {
	const char *what;
	std::string text;
	std::function<void(Game &)> check;
};

// A text longer than its field is refused with a message; nothing is cut
// and nothing is written past a field.
TEST(ParseScn, TextsLongerThanTheirFieldsAreRefused) {
	// 19 characters and the closing zero just fill a field of 20, while 20 characters are one too
	// many.
	const std::string name19(19, 'n');
	const std::string name20(20, 'n');
	// Most texts put a valid entry after the one refused and check that it is read, so a refusal
	// must skip its own entry and no more. The valid next scene and bag object also take slot 0,
	// which shows that the refused one used up no slot.
	const RefusedText cases[] = {
		{ "next scene of 19 characters", scn({ "Scene", "1 " + name19, "SceneEnd", "End" }),
			[&](Game &g) { ASSERT_EQ(g._sceneConditionsCount, 1); EXPECT_EQ(g._nextScenesTable[0].name, std::string(19, 'N')); } },
		{ "next scene of 20 characters", scn({ "Scene", "1 " + name20, "2 ok.scn", "SceneEnd", "End" }),
			[](Game &g) { ASSERT_EQ(g._sceneConditionsCount, 1); EXPECT_STREQ(g._nextScenesTable[0].name, "OK.SCN"); } },
		{ "bag object of 20 characters", scn({ "Bag 1 1", name20 + " ..\\bag\\key.ico", "ok ..\\bag\\key.ico", "BagEnd", "End" }),
			[](Game &g) { ASSERT_EQ(g._bagObjectsCount, 1); EXPECT_STREQ(g._bagObjectsTable[0].name, "ok"); } },
		{ "class of 20 characters", kAnimationsAB + scn({ "Object: A1", "Class " + name20, "Depth 3", "ObjectEnd", "End" }),
			[](Game &g) { EXPECT_STREQ(g._sceneObjectsTable[0].className, ""); EXPECT_EQ(g._sceneObjectsTable[0].zInit, 3); } },
		{ "music of 40 characters", scn({ "Midi " + std::string(40, 'm') + " 4", "SceneNumber 2", "End" }),
			[](Game &g) { EXPECT_STREQ(g._musicName, ""); EXPECT_EQ(g._musicTrack, 0); EXPECT_EQ(g._sceneNumber, 2); } },
		{ "picture of 128 characters", scn({ "Screen " + std::string(128, 'p'), "SceneNumber 2", "End" }),
			[](Game &g) { EXPECT_STREQ(g._currentSceneWgp, ""); EXPECT_EQ(g._sceneNumber, 2); } },
	};
	for (const RefusedText &c : cases) {
		SCOPED_TRACE(c.what);
		SceneWorld world({ c.text });
		const std::string err = world.parse(0);
		c.check(world.game());
		// The description decides what is expected: a case with "19" in it must print nothing, and
		// all others must report the refusal. Keep this in mind when naming a new case.
		if (std::string(c.what).find("19") == std::string::npos) {
			EXPECT_NE(err.find("does not fit its field"), std::string::npos) << err;
		} else {
			EXPECT_EQ(err, "");
		}
	}
}

// A text that ends before "End" stops the parse; no empty name reaches a loader.
TEST(ParseScn, TextEndingBeforeEndStopsWithoutLoadingAnEmptyName) {
	// Several texts stop without a final CR LF, right where an argument is due. The expected state
	// number follows the section in which the text ends, such as 1 in the animation list or 4 in
	// an object.
	const struct {
		const char *what;
		std::string text;
		const char *message;
	} cases[] = {
		{ "at the top level", scn({ "SceneNumber 3" }), "Unexpected token 48 state 0!" },
		{ "inside the animation list", scn({ "SceneNumber 3", "Movies", "..\\mov\\a.mov" }), "Unexpected token 48 state 1!" },
		{ "after Screen", "SceneNumber 3\r\nScreen ", "Unexpected token 48 state 0!" },
		{ "after Midi", "SceneNumber 3\r\nMidi", "Unexpected token 48 state 0!" },
		{ "inside a next-scene line", scn({ "SceneNumber 3", "Scene" }) + "1", "Unexpected token 48 state 3!" },
		{ "inside a bag line", scn({ "SceneNumber 3", "Bag 1 1" }) + "key ", "Unexpected token 48 state 2!" },
		{ "after a condition", "SceneNumber 3\r\nGlobalMemory [1] == 0 -> ", "Unexpected token 48 state 0!" },
		{ "after Class", kAnimationsAB + scn({ "SceneNumber 3", "Object: A1" }) + "Class", "Unexpected token 48 state 4!" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		SceneWorld world({ c.text });
		const std::string err = world.parse(0);
		EXPECT_NE(err.find(c.message), std::string::npos) << err;
		// A loader given an empty name would report that it cannot open it, so the absence of that
		// message shows that none was called.
		EXPECT_EQ(err.find("Unable to open"), std::string::npos) << err;
		EXPECT_EQ(world.game()._sceneNumber, 3);
		// The cut-off next-scene and bag lines must not leave half an entry counted.
		EXPECT_EQ(world.game()._sceneConditionsCount, 0);
		EXPECT_EQ(world.game()._bagObjectsCount, 0);
		EXPECT_EQ(world.game()._sceneDescriptionBuffer, nullptr);
	}
}

TEST(ParseScn, CommentsAreBlankedOut) {
	// Covers a comment at the start of a line, one after an entry and one behind spaces. The last
	// entry stands after "End" and would give 5 if reading went on.
	SceneWorld world({ "; a comment line\r\nSceneNumber 3 // SceneNumber 4\r\n  / another\r\nEnd\r\nSceneNumber 5\r\n" });
	EXPECT_EQ(world.parse(0), "");
	EXPECT_EQ(world.game()._sceneNumber, 3);
}

TEST(ParseScn, UnknownTopLevelTokenIsReportedAndParsingGoesOn) {
	// The valid entry is on the same line as the unknown word, so 6 shows that reading goes on at
	// the next token and not at the next line.
	SceneWorld world({ scn({ "Bogus SceneNumber 6", "End" }) });
	const std::string err = world.parse(0);
	EXPECT_NE(err.find("Unexpected token 49 state 0!"), std::string::npos) << err;
	EXPECT_EQ(world.game()._sceneNumber, 6);
}

TEST(ParseScn, ScreenEmptiesTheFirstTenBoxGroupsAndTellsWhetherObjectsAreLoaded) {
	SceneWorld world({ scn({ "Screen ..\\wgp\\bg.wgp", "End" }), kAnimationsAB + scn({ "Screen ..\\wgp\\bg2.wgp", "End" }) });
	Game &g = world.game();
	for (int i = 0; i < Game::NUM_BOXES; ++i) {
		// Every group starts out with a count of 2, so the groups that Screen empties stand out
		// from those it leaves alone.
		g._boxesCountTable[i] = 2;
	}
	world.parse(0);
	EXPECT_EQ(g._loadDataState, 1);
	for (int i = 0; i < Game::NUM_BOXES; ++i) {
		EXPECT_EQ(g._boxesCountTable[i], i < 10 ? 0 : 2) << "group " << i;
	}
	world.parse(1);
	// This time the animation list comes first, so objects are loaded when Screen runs and the
	// state is 2 where it was 1 without any.
	EXPECT_EQ(g._loadDataState, 2);
	EXPECT_STREQ(g._currentSceneWgp, "..\\wgp\\bg2.wgp");
}

TEST(ParseScn, TheVariablesAsTheSceneIsEnteredBecomeItsDefaults) {
	SceneWorld world({ scn({ "End" }) });
	Game &g = world.game();
	g._varsTable[0] = 3;
	// The last variable is set as well, so a copy that stopped short of the end would be caught,
	// and the two equal tables cannot both be all zero.
	g._varsTable[309] = -7;
	world.parse(0);
	EXPECT_EQ(0, memcmp(g._defaultVarsTable, g._varsTable, sizeof(g._varsTable)));
	EXPECT_EQ(g._defaultVarsTable[309], -7);
}

TEST(ParseScn, MissingFilesUnwindAndFreeTheText) {
	SceneWorld world({ scn({ "Screen ..\\wgp\\none.wgp", "End" }), scn({ "Movies", "..\\mov\\none.mov", "MoviesEnd", "End" }),
		scn({ "Bag 1 1", "key ..\\bag\\none.ico", "BagEnd", "End" }) });
	const char *names[] = { "..\\wgp\\none.wgp", "..\\mov\\none.mov", "..\\bag\\none.ico" };
	// All three texts run in one world, so each parse also shows that the one that unwound before
	// it left the Game fit for another.
	for (int i = 0; i < 3; ++i) {
		const std::string err = world.parseUnwinding(i);
		EXPECT_NE(err.find(std::string("Unable to open '") + names[i] + "'"), std::string::npos) << err;
	}
	// The bag object whose icon could not be opened must not be counted.
	EXPECT_EQ(world.game()._bagObjectsCount, 0);
	StderrCapture err;
	// Here the description itself is missing, so the failure comes before any text is read.
	EXPECT_THROW(world.game().parseSCN("NONE.SCN"), CheckFailure);
	EXPECT_NE(err.text().find("Unable to open 'NONE.SCN'"), std::string::npos);
}

} // namespace

namespace {

// After the engine's own message, a line names the file, the line and the token.
TEST(ParseScn, EveryReportOfTheParseIsFollowedByItsFileLineAndToken) {
	const struct {
		const char *what;
		std::string text;
		// The complete output, compared for equality, so an extra or missing line fails as well as
		// a wrong one. A mistake may bring a second report for the text left on its line, as with
		// the path after "Scren".
		const char *report;
	} cases[] = {
		{ "a misspelt keyword", scn({ "; the first line is a comment", "Scren ..\\wgp\\bg.wgp", "End" }),
			"ERROR: Unexpected token 49 state 0!\nS0.SCN:2: unknown keyword \"Scren\"; the keywords of this section are SceneNumber, Screen, "
			"Midi, Movies, Scene, Box, Bag, Object:, IfNewObject:, GlobalMemory, End (keywords keep their case)\n"
			"ERROR: Unexpected token 49 state 0!\nS0.SCN:2: \"..\\wgp\\bg.wgp\" follows the mistake \"Scren\" on this line, and is left out with it\n" },
		{ "a misspelt box mode", kAnimationsAB + scn({ "Box", "1 Enabel (1,2) (3,4)", "BoxEnd", "End" }),
			"ERROR: Unexpected token 49 state 6!\nS0.SCN:6: \"Enabel\" is no box mode; a box is Disable, Enable, Mix\n" },
		{ "a coordinate pair without its parenthesis names the pair", kAnimationsAB + scn({ "Object: A1", "Coord (10,20", "ObjectEnd", "End" }),
			"ERROR: Parse error for coord '(10,20'!\nS0.SCN:6: a coordinate pair is written (X,Y): two whole numbers between parentheses, joined by a comma\n"
			"ERROR: Unexpected token 49 state 4!\nS0.SCN:6: \"(10,20\" is the text of the report above, read again as a keyword and left out\n" },
		{ "the end of the text", scn({ "SceneNumber 1", "Movies" }), "ERROR: Unexpected token 48 state 1!\nS0.SCN:3: the text ends before its End "
			"line; each section ends with its own closing keyword (MoviesEnd, SceneEnd, BoxEnd, BagEnd, ObjectEnd)\n" },
		{ "lines ended by LF alone are counted too", "SceneNumber 1\nBogus\nEnd\n", "ERROR: Unexpected token 49 state 0!\nS0.SCN:2: unknown keyword "
			"\"Bogus\"; the keywords of this section are SceneNumber, Screen, Midi, Movies, Scene, Box, Bag, Object:, IfNewObject:, GlobalMemory, "
			"End (keywords keep their case)\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		SceneWorld world({ c.text });
		EXPECT_EQ(world.parse(0), c.report);
	}
}

TEST(ParseScn, AFailedCheckOrAMissingFileNamesItsPlaceAndLaterReportsNoLonger) {
	SceneWorld world({ kAnimationsAB + scn({ "Object: A1", "Memory [11] 3", "ObjectEnd", "End" }),
		scn({ "SceneNumber 1", "  Screen ..\\wgp\\none.wgp", "End" }) });
	EXPECT_EQ(world.parseUnwinding(0), "ERROR: var >= 0 && var < 10!\nS0.SCN:6: Memory [11] names no variable of the object: they are [1] to [10]\n");
	EXPECT_EQ(world.parseUnwinding(1), "ERROR: Unable to open '..\\wgp\\none.wgp'!\nS1.SCN:2: near \"..\\wgp\\none.wgp\"\n");
	StderrCapture err;
	// Both parses ended by an exception, so this also proves that the place is forgotten when a
	// parse unwinds: a message printed later must come out without a file or line after it.
	error("After the parse");
	EXPECT_EQ(err.text(), "ERROR: After the parse!\n");
}

} // namespace
