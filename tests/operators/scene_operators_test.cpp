// Operators on the scene and the game: global variables, boxes, saved
// placements, the bag, sounds, the dialogue request and the scene switches.
#include <cstdlib>
#include <cstring>
#include <ostream>
#include "audio/mixer.h"
#include "kit/kit.h"
#include "operators_rig.h"

namespace {

typedef OperatorsTest SceneOperators;

// The sums leave the 16-bit range on purpose: 32767 + 1 becomes -32768, and -12000 * 3 = -36000
// becomes -36000 + 65536 = 29536. Variable 309 is the last one scripts can name.
TEST_F(SceneOperators, GlobalVariablesWrapIn16Bits) {
	sceneWith(" do var 5 += 1\n do var 309 -= 2\n do var 6 *= 3\n do store_scene_number 4");
	g->_varsTable[5] = 32767;
	g->_varsTable[6] = -12000;
	g->_sceneNumber = 12;
	run();
	EXPECT_EQ(g->_varsTable[5], -32768);
	EXPECT_EQ(g->_varsTable[309], -2);
	EXPECT_EQ(g->_varsTable[6], 29536);
	EXPECT_EQ(g->_varsTable[4], 12);
}

// An operator line whose operand lies outside its table, the check it fails
// and the author's line that follows.
struct FailingLine {
	const char *op;
	const char *check;
	const char *detail;
};

// GoogleTest finds this overload by the argument's type and shows the script line in a failure
// instead of the raw bytes of the struct.
void PrintTo(const FailingLine &c, std::ostream *os) {
	*os << c.op;
}

// The engine's message quotes the condition as text, so these strings have to match it to the last
// space.
const char *const kVarCheck = "var >= 0 && var < NUM_VARS";
const char *const kBoxCheck = "i >= 0 && i < NUM_BOXES && j >= 0 && j < 10";

class OperandIndex : public SceneOperators, public testing::WithParamInterface<FailingLine> {};

// The operator fails before it writes, so the marker in the same statement must not run;
// runFailing checks that as well as the full message.
TEST_P(OperandIndex, OutsideTheTableFailsTheCheckAndSaysHowScriptsCount) {
	sceneWith(std::string(" do ") + GetParam().op);
	runFailing(GetParam().check, GetParam().detail);
}

// The cases lie just outside the valid numbers: 310 and -1 for variables, 20 and -1 for groups, 10
// and -1 for boxes. The messages name statement 0 because sceneWith puts the operators into the
// first statement.
INSTANTIATE_TEST_SUITE_P(Operators, OperandIndex, testing::Values(
	FailingLine{ "var 310 = 1", kVarCheck, "anim0.mov: object 'A' statement 0: var 310 names no global variable: scripts count them 0 to 309 (the scene file's GlobalMemory [1] to [310])" },
	FailingLine{ "var -1 = 1", kVarCheck, "anim0.mov: object 'A' statement 0: var -1 names no global variable: scripts count them 0 to 309 (the scene file's GlobalMemory [1] to [310])" },
	FailingLine{ "store_scene_number 310", kVarCheck, "anim0.mov: object 'A' statement 0: var 310 names no global variable: scripts count them 0 to 309 (the scene file's GlobalMemory [1] to [310])" },
	FailingLine{ "store_scene_number -1", kVarCheck, "anim0.mov: object 'A' statement 0: var -1 names no global variable: scripts count them 0 to 309 (the scene file's GlobalMemory [1] to [310])" },
	FailingLine{ "disable_box 20 0", kBoxCheck, "anim0.mov: object 'A' statement 0: box 0 of group 20 is not there: scripts count groups from 0 to 19 (0 to 9 the scene's, then their copies) and a group's boxes from 0 to 9" },
	FailingLine{ "enable_box 0 10", kBoxCheck, "anim0.mov: object 'A' statement 0: box 10 of group 0 is not there: scripts count groups from 0 to 19 (0 to 9 the scene's, then their copies) and a group's boxes from 0 to 9" },
	FailingLine{ "enable_box -1 0", kBoxCheck, "anim0.mov: object 'A' statement 0: box 0 of group -1 is not there: scripts count groups from 0 to 19 (0 to 9 the scene's, then their copies) and a group's boxes from 0 to 9" },
	FailingLine{ "box_to_object 0 -1 self 0/1+0 1/1+0 0/1+0 1/1+0", kBoxCheck, "anim0.mov: object 'A' statement 0: box -1 of group 0 is not there: scripts count groups from 0 to 19 (0 to 9 the scene's, then their copies) and a group's boxes from 0 to 9" }));

// Group 2 holds one box and group 19 none, yet box 3 and box 9 can be enabled: the index is
// checked against the table's size. The counts must not grow, since enabling a box does not add
// it. Group 19, box 9 is the last entry of the table.
TEST_F(SceneOperators, BoxesAreEnabledAndDisabledByCapacityNotCount) {
	sceneWith(" do disable_box 2 0\n do enable_box 2 3\n do enable_box 19 9");
	addBox(2, 0, 0, 5, 5);
	run();
	EXPECT_EQ(g->_boxesTable[2][0].state, 0);
	EXPECT_EQ(g->_boxesTable[2][3].state, 1);
	EXPECT_EQ(g->_boxesTable[19][9].state, 1);
	EXPECT_EQ(g->_boxesCountTable[2], 1);
	EXPECT_EQ(g->_boxesCountTable[19], 0);
}

// Statements 38 and 39 of object 0's script leave their box enabled; the
// statements before them do not run (their condition fails) but are counted.
class DisableBoxException : public SceneOperators, public testing::WithParamInterface<int> {};

TEST_P(DisableBoxException, HoldsOnlyForTheFirstObject) {
	const int runner = GetParam();
	const char *name = runner == 0 ? "A" : "B";
	std::string src;
	// Thirty-eight statements take the numbers 0 to 37, so the three that follow are 38, 39 and
	// 40. Variable 2 would count the fillers if they ran.
	for (int i = 0; i < 38; ++i) {
		src += "statement\n if self_is \"NOBODY\"\n do var 2 += 1\n";
	}
	for (int k = 0; k < 3; ++k) {
		src += std::string("statement\n if self_is \"") + name + "\"\n do disable_box 0 " + std::to_string(k) + "\n";
	}
	twoObjectScene(src);
	for (int k = 0; k < 3; ++k) {
		addBox(0, k, k, 10, 10);
	}
	// Both objects share the one script. When B is the runner, A is made inactive at both ends of
	// the tick, so the boxes can be changed by B alone.
	if (runner == 1) {
		object(0).state = object(0).statePrev = 0;
	}
	// This script has no marker, so run, which expects variable 1 to be 7, cannot be used.
	quietTick();
	// For A, statements 38 and 39 leave boxes 0 and 1 enabled while statement 40 disables box 2.
	// For B all three are disabled.
	EXPECT_EQ(g->_boxesTable[0][0].state, runner == 0 ? 1 : 0);
	EXPECT_EQ(g->_boxesTable[0][1].state, runner == 0 ? 1 : 0);
	EXPECT_EQ(g->_boxesTable[0][2].state, 0);
	EXPECT_EQ(g->_varsTable[2], 0);
}

INSTANTIATE_TEST_SUITE_P(Operators, DisableBoxException, testing::Values(0, 1));

// Groups 0 and 9 are the ends of the scene's own range and must both move. Group 12 lies among the
// copies and must stay. All four bounds shift alike: box 1, 2, 3, 4 with x + 10 and y - 3 becomes
// 11, -1, 13, 1.
TEST_F(SceneOperators, BoxAssignmentsMoveEveryBoxOfTheScene) {
	sceneWith(" do boxes_x += 10\n do boxes_y -= 3");
	addBox(0, 1, 2, 3, 4);
	addBox(0, 11, 12, 13, 14);
	addBox(9, -5, -6, 7, 8);
	addBox(12, 1, 2, 3, 4);
	run();
	const Box &a = g->_boxesTable[0][0], &b = g->_boxesTable[0][1], &c = g->_boxesTable[9][0], &kept = g->_boxesTable[12][0];
	EXPECT_EQ((std::vector<int>{ a.x1, a.y1, a.x2, a.y2 }), (std::vector<int>{ 11, -1, 13, 1 }));
	EXPECT_EQ((std::vector<int>{ b.x1, b.y1, b.x2, b.y2 }), (std::vector<int>{ 21, 9, 23, 11 }));
	EXPECT_EQ((std::vector<int>{ c.x1, c.y1, c.x2, c.y2 }), (std::vector<int>{ 5, -9, 17, 5 }));
	EXPECT_EQ((std::vector<int>{ kept.x1, kept.y1, kept.x2, kept.y2 }), (std::vector<int>{ 1, 2, 3, 4 }));
}

// With nothing to move, the operators still have to consume their operands, or the marker after
// them would be decoded from the wrong place.
TEST_F(SceneOperators, BoxAssignmentsWithoutBoxesOnlyReadTheirOperands) {
	sceneWith(" do boxes_x += 10\n do boxes_y = 3");
	run();
}

// B's tick-start frame is 10x10 at (200, 200); the box takes its last
// column and row by 1/1-1, and keeps its state.
TEST_F(SceneOperators, BoxToObjectTakesTheRectangleOfThePositions) {
	// The positions come in the order x2, x1, y2, y1, each a fraction of the frame plus an offset:
	// x2 = 200 + 10 * 1/1 - 1 = 209, x1 = 200, y2 = 209 and y1 = 200 + 0 + 2 = 202.
	sceneWith(" do box_to_object 3 2 \"B\" 1/1-1 0/1+0 1/1-1 0/1+2");
	// State 2 differs from both disabled and enabled, so a state set by the operator would be
	// noticed.
	g->_boxesTable[3][2].state = 2;
	run();
	const Box &b = g->_boxesTable[3][2];
	EXPECT_EQ((std::vector<int>{ b.x1, b.y1, b.x2, b.y2 }), (std::vector<int>{ 200, 202, 209, 209 }));
	EXPECT_EQ(b.state, 2);
	// The box is written by its index, and the group's count does not change.
	EXPECT_EQ(g->_boxesCountTable[3], 0);
}

// Each bound is clamped on its own. Box a has x1 raised from 5 to 10 and its far corner pulled in
// to 300, 400, while y1 = 30 already fits. Box b lies wholly outside and collapses to the corner
// 10, 20 instead of being removed. Group 15 is a copy and is left alone.
TEST_F(SceneOperators, ClippingBringsEveryBoundIntoTheRectangle) {
	sceneWith(" do clip_boxes 10 20 300 400");
	addBox(0, 5, 30, 350, 500);
	addBox(4, 0, 0, 5, 5);
	addBox(15, 0, 0, 5, 5);
	run();
	const Box &a = g->_boxesTable[0][0], &b = g->_boxesTable[4][0], &kept = g->_boxesTable[15][0];
	EXPECT_EQ((std::vector<int>{ a.x1, a.y1, a.x2, a.y2 }), (std::vector<int>{ 10, 30, 300, 400 }));
	EXPECT_EQ((std::vector<int>{ b.x1, b.y1, b.x2, b.y2 }), (std::vector<int>{ 10, 20, 10, 20 }));
	EXPECT_EQ((std::vector<int>{ kept.x1, kept.y1, kept.x2, kept.y2 }), (std::vector<int>{ 0, 0, 5, 5 }));
}

// The object plays the second frame of the second motion of the second
// animation: both are stored relative to it.
class SavedPlacement : public SceneOperators, public testing::WithParamInterface<int> {};

TEST_P(SavedPlacement, StoresTheTickStartPlacement) {
	const int flip = GetParam();
	// An animation with two motions comes first, so that absolute and relative numbers differ: the
	// object's motion is 3 in the table and 3 - 2 = 1 in its animation.
	addAnimation("");
	addMotion({ FrameSpec{ 10, 10, 0, 0, 3 } });
	addMotion({ FrameSpec{ 10, 10, 0, 0, 3 } });
	// The statement has no condition, so it runs for the sole object. Slot 199 is the last of the
	// 200.
	addAnimation("statement\n do save_status 199\n do var 1 = 7\n");
	addMotion({ FrameSpec{ 10, 10, 0, 0, 3 } });
	const int motion = addMotion({ FrameSpec{ 20, 10, 0, 0, 4 }, FrameSpec{ 30, 12, 0, 0, 5 } });
	const int object = addObject("A", motion, 100, 50);
	// The local variable named object hides the rig's helper of that name, so the table is indexed
	// directly.
	SceneObject &a = g->_sceneObjectsTable[object];
	// The motion's frames are 3 and 4 in the table. The object shows frame 4, which must be stored
	// as 4 - 3 = 1.
	a.frameNum = a.frameNumPrev = (int16)(firstFrame(motion) + 1);
	a.flip = a.flipPrev = (int16)flip;
	a.z = a.zPrev = 7;
	run();
	const SceneObjectStatus &s = g->_sceneObjectStatusTable[199];
	// Flip 2 mirrors the object, and its frame is 30 wide: 100 + 30 - 1 = 129. Flip 1 keeps the
	// left edge.
	EXPECT_EQ(s.x, flip == 2 ? 129 : 100) << "a mirrored object is stored by its right edge";
	EXPECT_EQ(s.y, 50);
	EXPECT_EQ(s.z, 7);
	EXPECT_EQ(s.motionNum, 1);
	EXPECT_EQ(s.frameNum, 1);
	EXPECT_EQ(s.flip, flip);
}

INSTANTIATE_TEST_SUITE_P(Operators, SavedPlacement, testing::Values(0, 1, 2));

// Slot 200 is the first one past the end.
TEST_F(SceneOperators, ASlotOutsideTheTableFailsTheCheck) {
	sceneWith(" do save_status 200");
	runFailing("i >= 0 && i < NUM_SCENE_OBJECT_STATUS",
		"anim0.mov: object 'A' statement 0: there is no stored placement 200: the game keeps 200, which scripts count from 0 and a scene file's LoadStatus from 1");
}

// Gives the bytes a bag icon should hold once unpacked, the same encoding the rig compresses into
// a frame. It takes 4 bytes more than the pixels, so 10 x 10 needs 104.
std::vector<uint8> expandedImage(int w, int h, uint8 color) {
	return kit::encodeFrameImage(kit::solidImage(w, h, color));
}

// B shows frame 0 now but showed frame 1 (20x10, colour 4) at the tick start.
TEST_F(SceneOperators, AddingToTheBagStoresTheTickStartFrameOnceAndSelectsIt) {
	// The second bag_add finds B already held, so the count stays at 1.
	sceneWith(" do bag_add \"B\"\n do bag_add \"B\"");
	object(1).state = object(1).statePrev = 2;
	// Frame 1 differs from the current frame 0 in size and colour, so the stored icon shows which
	// of the two was read.
	object(1).frameNumPrev = 1;
	run();
	// An assertion that ends the test, because the lines below read entry 0.
	ASSERT_EQ(g->_bagObjectsCount, 1);
	const BagObject &bo = g->_bagObjectsTable[0];
	EXPECT_STREQ(bo.name, "B");
	EXPECT_EQ(g->_currentBagObject, 0);
	const std::vector<uint8> expected = expandedImage(20, 10, 4);
	ASSERT_EQ(bo.dataSize, expected.size());
	EXPECT_EQ(std::vector<uint8>(bo.data, bo.data + bo.dataSize), expected);
}

TEST_F(SceneOperators, AnObjectAlreadyInTheBagUnderAnyCaseIsNotAddedAgain) {
	sceneWith(" do bag_add \"B\"");
	BagObject &held = g->_bagObjectsTable[g->_bagObjectsCount++];
	// The held name is in lower case and the script asks for "B", so a comparison that minds case
	// would add a second entry.
	snprintf(held.name, sizeof(held.name), "b");
	held.data = (uint8 *)malloc(4);
	// Selecting the object found would turn this into 0, so -1 at the end shows that the selection
	// was left alone.
	g->_currentBagObject = -1;
	run();
	EXPECT_EQ(g->_bagObjectsCount, 1);
	EXPECT_EQ(g->_currentBagObject, -1);
}

TEST_F(SceneOperators, AFullBagFailsTheCheck) {
	sceneWith(" do bag_add \"B\"");
	// None of the names OBJ0 to OBJ19 matches "B", so the request is not taken for a repeated one
	// and reaches the check for room.
	for (int i = 0; i < Game::NUM_BAG_OBJECTS; ++i) {
		snprintf(g->_bagObjectsTable[i].name, sizeof(g->_bagObjectsTable[i].name), "OBJ%d", i);
	}
	g->_bagObjectsCount = Game::NUM_BAG_OBJECTS;
	runFailing("_bagObjectsCount < NUM_BAG_OBJECTS", "anim0.mov: object 'A' statement 0: bag_add \"B\": the bag is full, it holds at most 20 objects");
	EXPECT_EQ(g->_bagObjectsCount, Game::NUM_BAG_OBJECTS);
}

TEST_F(SceneOperators, AnEmptyFrameCannotBeABagIcon) {
	sceneWith(" do bag_add \"B\"");
	// Both objects show frame 0, now and at the tick start. The width stays 10, so the message
	// reports 10 x 0.
	g->_sceneObjectFramesTable[0].hdr.h = 0;
	runFailing("frame.hdr.w > 0 && frame.hdr.h > 0",
		"anim0.mov: object 'A' statement 0: bag_add \"B\": the object's frame, its bag icon, is 10 x 0 pixels: an icon is at least 1 x 1");
	EXPECT_EQ(g->_bagObjectsCount, 0);
}

// w and h describe the picture packed into the stream, while the frame's header keeps its 10 x 10.
struct BrokenIcon {
	int w, h;
	const char *check;
	const char *detail;
};

void PrintTo(const BrokenIcon &c, std::ostream *os) {
	*os << c.w << "x" << c.h;
}

class UnusableIcon : public SceneOperators, public testing::WithParamInterface<BrokenIcon> {};

// B's frame header says 10x10; its stream holds another image. The object
// stays out of the bag and its buffer is not kept.
TEST_P(UnusableIcon, LeavesTheObjectOutOfTheBag) {
	const BrokenIcon &c = GetParam();
	sceneWith(" do bag_add \"B\"");
	SceneObjectFrame &f = g->_sceneObjectFramesTable[0];
	const std::vector<uint8> image = expandedImage(c.w, c.h, 9);
	const std::vector<uint8_t> stream = kit::compressLzss(image.data(), image.size());
	// The rig allocated this block with malloc, so free matches it, and the replacement comes from
	// malloc again.
	free(f.data);
	f.data = (uint8 *)malloc(stream.size());
	memcpy(f.data, stream.data(), stream.size());
	f.dataSize = (uint32)stream.size();
	const std::string err = tick();
	EXPECT_EQ(err, std::string("ERROR: ") + c.check + "!\n" + c.detail + "\n");
	EXPECT_EQ(g->_varsTable[1], 0);
	EXPECT_EQ(g->_bagObjectsCount, 0);
	// Neither the count nor the selection may move when unpacking fails.
	EXPECT_EQ(g->_currentBagObject, -1);
	EXPECT_EQ(g->_bagObjectsTable[0].data, nullptr);
}

// The first picture unpacks to 4 + 90 = 94 bytes and fails on size. The second has 4 + 100 = 104,
// just what 10 x 10 needs, so it passes the size check and is caught by comparing width and
// height.
INSTANTIATE_TEST_SUITE_P(Operators, UnusableIcon, testing::Values(
	BrokenIcon{ 10, 9, "bo->dataSize == size",
		"anim0.mov: object 'A' statement 0: bag_add \"B\": the object's frame, its bag icon, unpacks to 94 bytes, not the 104 of its 10 x 10 pixels; the sprite set is damaged: build it again with qxkit build" },
	BrokenIcon{ 20, 5, "icon width and height == frame width and height",
		"anim0.mov: object 'A' statement 0: bag_add \"B\": the object's frame, its bag icon, holds a picture of 20 x 5 pixels in a frame of 10 x 10; the sprite set is damaged: build it again with qxkit build" }));

// selected and count describe the bag before the tick, remaining and expectedSelection the bag
// after it.
struct RemovalCase {
	const char *name;
	int selected;
	int count;
	std::vector<std::string> remaining;
	int expectedSelection;
};

void PrintTo(const RemovalCase &c, std::ostream *os) {
	*os << "bag_remove " << c.name << " of " << c.count << " selecting " << c.selected;
}

class BagRemoval : public SceneOperators, public testing::WithParamInterface<RemovalCase> {};

TEST_P(BagRemoval, KeepsTheSelectionOnItsObject) {
	const RemovalCase &c = GetParam();
	sceneWith(std::string(" do bag_remove \"") + c.name + "\"");
	// The names are consecutive letters and each icon is filled with its index, so X goes with 0,
	// Y with 1 and Z with 2. Subtracting 'X' from a name then tells which icon belongs to it, even
	// after entries have moved.
	const char *names[] = { "X", "Y", "Z" };
	for (int i = 0; i < c.count; ++i) {
		BagObject &bo = g->_bagObjectsTable[i];
		snprintf(bo.name, sizeof(bo.name), "%s", names[i]);
		bo.dataSize = 4;
		bo.data = (uint8 *)malloc(4);
		memset(bo.data, i, 4);
	}
	g->_bagObjectsCount = c.count;
	g->_currentBagObject = c.selected;
	run();
	std::vector<std::string> remaining;
	for (int i = 0; i < g->_bagObjectsCount; ++i) {
		const BagObject &bo = g->_bagObjectsTable[i];
		remaining.push_back(bo.name);
		EXPECT_EQ(bo.data[0], bo.name[0] - 'X') << "an icon was separated from its name";
	}
	EXPECT_EQ(remaining, c.remaining);
	EXPECT_EQ(g->_currentBagObject, c.expectedSelection);
	// The entry just past the new end must not keep a pointer to an icon that has moved down or
	// been removed.
	EXPECT_EQ(g->_bagObjectsTable[g->_bagObjectsCount].data, nullptr) << "the vacated entry keeps an icon";
}

// Removing the selected object selects entry 0, not its neighbour: taking Z from position 2 gives
// 0. An emptied bag gives -1. Removing X while Z is selected moves the selection from 2 to 1,
// where Z now is. "z" matches Z whatever its case, and the absent W changes nothing.
INSTANTIATE_TEST_SUITE_P(Operators, BagRemoval, testing::Values(
	RemovalCase{ "Y", 1, 3, { "X", "Z" }, 0 },
	RemovalCase{ "z", 2, 3, { "X", "Y" }, 0 },
	RemovalCase{ "X", 0, 1, {}, -1 },
	RemovalCase{ "X", 2, 3, { "Y", "Z" }, 1 },
	RemovalCase{ "Z", 0, 3, { "X", "Y" }, 0 },
	RemovalCase{ "W", 1, 3, { "X", "Y", "Z" }, 1 }));

TEST_F(SceneOperators, TheDialogueRequestPointsIntoTheScriptBlock) {
	// Backslashes are escaped twice, once for C++ and once for the script's assembler, so four
	// here become one in the file name.
	sceneWith(" do dialogue \"D12\" \"..\\\\dlg\\\\talk.dlg\" \"left\" \"right\"");
	run();
	EXPECT_TRUE(g->_startDialogue);
	EXPECT_STREQ(g->_scriptDialogId, "D12");
	EXPECT_STREQ(g->_scriptDialogFileName, "..\\dlg\\talk.dlg");
	EXPECT_STREQ(g->_scriptDialogSprite1, "left");
	EXPECT_STREQ(g->_scriptDialogSprite2, "right");
	const SceneAnimation &sa = g->_animationsTable[0];
	// The request holds pointers into the animation's script instead of copies, so they are valid
	// no longer than that block. The first and the last string are checked against its bounds.
	for (const char *p : { g->_scriptDialogId, g->_scriptDialogSprite2 }) {
		EXPECT_GE((const uint8 *)p, sa.scriptData);
		EXPECT_LT((const uint8 *)p, sa.scriptData + sa.scriptSize);
	}
}

class SceneSwitch : public SceneOperators {
protected:
	// Exit number 3 is listed twice, so the tests see which entry wins. The boxes differ in state
	// and one has z = 40, which shows whether a whole box is copied. Group 12 starts with three
	// boxes although its source, group 2, is empty, so boxes left over from before would be
	// noticed.
	void exitsAndBoxes(const std::string &ops) {
		sceneWith(ops);
		addNextScene(1, "ONE.SCN");
		addNextScene(3, "THREE.SCN");
		addNextScene(3, "OTHER.SCN");
		addBox(0, 1, 2, 3, 4);
		addBox(0, 5, 6, 7, 8, 2).z = 40;
		addBox(4, 9, 9, 9, 9, 0);
		for (int i = 0; i < 3; ++i) {
			addBox(12, 100, 100, 200, 200);
		}
	}
};

// The first entry numbered 3 is taken, THREE.SCN and not OTHER.SCN. Groups 10 to 19 lose their
// boxes through their counts, while the scene's own groups keep theirs.
TEST_F(SceneSwitch, ClearingSwitchEmptiesTheCarriedBoxes) {
	exitsAndBoxes(" do goto_scene 3");
	run();
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "THREE.SCN");
	for (int group = 10; group < Game::NUM_BOXES; ++group) {
		EXPECT_EQ(g->_boxesCountTable[group], 0) << group;
	}
	EXPECT_EQ(g->_boxesCountTable[0], 2);
	EXPECT_EQ(g->_boxesCountTable[4], 1);
}

TEST_F(SceneSwitch, CopyingSwitchCarriesTheSceneBoxesOver) {
	exitsAndBoxes(" do goto_scene_keep_boxes 1");
	run();
	EXPECT_TRUE(g->_switchScene);
	EXPECT_STREQ(g->_tempTextBuffer, "ONE.SCN");
	// Group g goes to g + 10, empty groups included: the three boxes in group 12 have to give way
	// to the none of group 2. The assertion on the counts comes before the loop that relies on
	// them.
	for (int group = 0; group < 10; ++group) {
		ASSERT_EQ(g->_boxesCountTable[group + 10], g->_boxesCountTable[group]) << group;
		for (int i = 0; i < g->_boxesCountTable[group]; ++i) {
			EXPECT_EQ(memcmp(&g->_boxesTable[group + 10][i], &g->_boxesTable[group][i], sizeof(Box)), 0) << group << " " << i;
		}
	}
	EXPECT_EQ(g->_boxesTable[10][1].z, 40);
	EXPECT_EQ(g->_boxesTable[14][0].state, 0);
}

// The scene has exits 1 and 3 only. An unknown number must leave the carried boxes alone too:
// group 12 keeps its three and group 10 gets none.
TEST_F(SceneSwitch, AnExitTheSceneDoesNotHaveChangesNothing) {
	exitsAndBoxes(" do goto_scene 7\n do goto_scene_keep_boxes 2");
	run();
	EXPECT_FALSE(g->_switchScene);
	EXPECT_EQ(g->_objectScript.nextScene, -1);
	EXPECT_EQ(g->_boxesCountTable[12], 3);
	EXPECT_EQ(g->_boxesCountTable[10], 0);
}

// Both exits exist, and the script goes on after the first switch. The second one settles the name
// and the boxes, so group 10 ends with the two boxes of group 0 instead of being emptied.
TEST_F(SceneSwitch, TheLastSwitchOfTheTickDecides) {
	exitsAndBoxes(" do goto_scene 3\n do goto_scene_keep_boxes 1");
	run();
	EXPECT_STREQ(g->_tempTextBuffer, "ONE.SCN");
	EXPECT_EQ(g->_boxesCountTable[10], 2);
}

// Sounds 1 and 2 of the script's animation are long.wav and other.wav; the
// first animation owns short.wav, so the numbering starts after it.
class Sounds : public SceneOperators {
protected:
	// Each file holds a single level, so one sample is enough to tell what is playing.
	enum { kLong = 1000, kOther = 2000, kShort = 3000 };

	void writeData() override {
		// 22050 frames last a second, far longer than the tests listen, while the 8 frames of
		// short.wav are soon used up.
		writeFile("wav/long.wav", constantWav(kLong, 22050));
		writeFile("wav/other.wav", constantWav(kOther, 22050));
		writeFile("wav/short.wav", constantWav(kShort, 8));
	}
	void soundScene(const std::string &ops) {
		addAnimation("");
		addSound("..\\wav\\short.wav");
		addAnimation("statement\n" + ops + "\n do var 1 = 7\n");
		// In the whole table long.wav is entry 1 and other.wav entry 2. The script's number 2
		// therefore means 1 + 2 - 1 = 2, counted from the animation's first entry.
		addSound("..\\wav\\long.wav");
		addSound("..\\wav\\other.wav");
		addMotion({ FrameSpec{} });
		addObject("A", 0);
	}
	// The first stereo frame of what the mixer plays next.
	int nextSample() {
		// Takes the left channel. Pulling audio moves the mixer on by one frame, so a second call
		// reads the following one.
		return stub.pullAudio(1)[0];
	}
};

struct PriorityCase {
	const char *op;
	int playingPriority;
	bool played;
};

void PrintTo(const PriorityCase &c, std::ostream *os) {
	*os << c.op << " while priority " << c.playingPriority << " plays";
}

class SoundPriority : public Sounds, public testing::WithParamInterface<PriorityCase> {};

// The long sound is started directly and its priority set by hand, so the operator under test
// meets a known state. The mixer's id, noted before the tick, tells whether a new sound was
// started.
TEST_P(SoundPriority, ALowerNumberInterruptsThePlayingSound) {
	const PriorityCase &c = GetParam();
	soundScene(std::string(" do ") + c.op);
	g->win16_sndPlaySound(3, (void *)"..\\wav\\long.wav");
	g->_currentPlayingSoundPriority = c.playingPriority;
	const int playing = g->_mixerSoundId;
	run();
	if (c.played) {
		EXPECT_NE(g->_mixerSoundId, playing);
		// The earlier sound is not cut off: both are mixed, 1000 + 2000 = 3000. What the new one
		// takes over is the current id and the priority.
		EXPECT_EQ(nextSample(), kLong + kOther);
		EXPECT_EQ(g->_currentPlayingSoundPriority, 5);
	} else {
		EXPECT_EQ(g->_mixerSoundId, playing);
		EXPECT_EQ(nextSample(), kLong);
		EXPECT_EQ(g->_currentPlayingSoundPriority, c.playingPriority);
	}
}

// With equal priorities play_sound starts the new sound and play_sound_strict does not. On 6
// against the new 5 both play, and on 4 neither does.
INSTANTIATE_TEST_SUITE_P(Operators, SoundPriority, testing::Values(
	PriorityCase{ "play_sound 2 5", 5, true },
	PriorityCase{ "play_sound_strict 2 5", 5, false },
	PriorityCase{ "play_sound 2 5", 6, true },
	PriorityCase{ "play_sound_strict 2 5", 6, true },
	PriorityCase{ "play_sound 2 5", 4, false },
	PriorityCase{ "play_sound_strict 2 5", 4, false }));

class SoundAfterTheEnd : public Sounds, public testing::WithParamInterface<const char *> {};

TEST_P(SoundAfterTheEnd, PlaysWhateverThePriorities) {
	soundScene(std::string(" do ") + GetParam());
	g->win16_sndPlaySound(3, (void *)"..\\wav\\short.wav");
	// Priority 0 would keep out a sound of priority 9 if the short one were still playing.
	g->_currentPlayingSoundPriority = 0;
	// 32 frames are pulled for a sound of 8, so that it runs out before the tick.
	stub.pullAudio(16);
	stub.pullAudio(16);
	ASSERT_EQ(g->win16_sndPlaySound(22), 1);
	run();
	// The long sound is heard alone, with nothing of the short one left in the mix.
	EXPECT_EQ(nextSample(), kLong);
	EXPECT_EQ(g->_currentPlayingSoundPriority, 9);
}

INSTANTIATE_TEST_SUITE_P(Operators, SoundAfterTheEnd, testing::Values("play_sound 1 9", "play_sound_strict 1 9"));

struct SoundIndexCase {
	const char *op;
	const char *sound;
};

class SoundIndex : public Sounds, public testing::WithParamInterface<SoundIndexCase> {};

TEST_P(SoundIndex, OutsideTheTableFailsTheCheckAndSaysWhichSoundOfHowMany) {
	soundScene(std::string(" do ") + GetParam().op);
	// The number is turned into a table index before the check: 3 gives 1 + 3 - 1 = 3, one past
	// the table's three sounds, and -1 gives -1. The temporary string lives until the call
	// returns, so passing its c_str() is valid.
	runFailing("num >= 0 && num < _soundBuffersCount",
		(std::string("anim1.mov: object 'A' statement 0: the object A plays sound ") + GetParam().sound +
			" of its animation anim1.mov, which has 2 sounds (numbered from 1, in the order of its \"sound\" lines)").c_str());
	// The id is still -1, so no sound was started.
	EXPECT_EQ(g->_mixerSoundId, -1);
}

INSTANTIATE_TEST_SUITE_P(Operators, SoundIndex, testing::Values(SoundIndexCase{ "play_sound 3 0", "3" }, SoundIndexCase{ "play_sound_strict -1 0", "-1" }));

} // namespace
