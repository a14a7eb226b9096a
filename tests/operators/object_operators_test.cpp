// Operators on scene objects, each run by the interpreter in object A's
// script and followed by a marker that proves the read position.
#include <cstring>
#include <ostream>
#include "operators_rig.h"

namespace {

// Compiles short scripts into a scene, runs a tick and checks the fields of the objects
// afterwards; object(0) is A, whose script holds the operator, and object(1) is usually B, its
// target. The tick includes the step after the scripts, so a test sees an operator's result only
// after removed objects are settled and animated ones have moved. For that reason several tests
// also set the tick-start fields or choose a still state before run(). Tables of cases cover
// activation, assignment, motion changes and grid snapping, with each expected value worked out
// from the scene's fixed positions.
typedef OperatorsTest ObjectOperators;

TEST_F(ObjectOperators, RemovingAFrozenObjectRepaintsTheBackgroundUnderIt) {
	// The second statement records in variable 2 that B had state -1 while scripts were running;
	// by the end of the tick the step has already turned it into 0.
	sceneWith(" do activate \"B\" 0", "statement\n if state_is \"B\" -1\n do var 2 = 1\n");
	object(1).state = object(1).statePrev = 2;
	// Only the present x is moved. The repaint and the final x must both come from the tick-start
	// position 200.
	object(1).x = 250;
	// One flat colour in the work buffer makes the repainted pixels stand out: only they can show
	// the background picture.
	memset(g->_bitmapBuffer1.bits, 250, kGameScreenWidth * kGameScreenHeight);
	run();
	EXPECT_EQ(g->_varsTable[2], 1) << "B was not at state -1 during the pass";
	EXPECT_EQ(object(1).state, 0);
	EXPECT_EQ(object(1).x, 200);
	const RgbImage shot = stub.currentPicture();
	int wrong = 0;
	// The scan covers the object's 10x10 area and a margin of 5 pixels around it, so a repaint
	// that is too large is caught as well as one that is too small.
	for (int y = 195; y < 215; ++y) {
		for (int x = 195; x < 215; ++x) {
			const bool under = x >= 200 && x < 210 && y >= 200 && y < 210;
			// The palette is grey, so multiplying an index by 0x010101 puts it into all three
			// colour bytes.
			const uint32 expected = under ? backgroundColour(x, y) * 0x010101u : 250 * 0x010101u;
			wrong += shot.pixel(x, y) != expected;
		}
	}
	EXPECT_EQ(wrong, 0) << "see " << saveFailureImage(shot, "remove-frozen-object");
}

struct ActivationCase {
	const char *op;
	int16 state;
	int16 expectedState;
	int16 expectedX;
};

void PrintTo(const ActivationCase &c, std::ostream *os) {
	*os << "activate B " << c.op << " from state " << c.state;
}

class Activation : public ObjectOperators, public testing::WithParamInterface<ActivationCase> {};

// B starts at x 250, was at 200 at the tick start, and is placed at 300.
TEST_P(Activation, FollowsTheStateTable) {
	const ActivationCase &c = GetParam();
	sceneWith(std::string(" do activate \"B\" ") + c.op);
	SceneObject &b = object(1);
	b.state = b.statePrev = c.state;
	b.x = 250;
	b.xInit = 300;
	run();
	EXPECT_EQ(b.state, c.expectedState);
	EXPECT_EQ(b.x, c.expectedX);
	// Activation from state 0 borrows the object's mode to get it placed, and has to put the old
	// value back.
	EXPECT_EQ(b.mode, 0) << "the forced mode stayed";
}

// The three x values tell the paths apart: 300 means placed anew, 200 put back to the tick start,
// 250 not moved. Operand 7 is no state and changes nothing.
INSTANTIATE_TEST_SUITE_P(Operators, Activation, testing::Values(
	ActivationCase{ "0", 0, 0, 250 },
	ActivationCase{ "0", 1, 0, 200 },
	ActivationCase{ "1", 0, 1, 300 },
	ActivationCase{ "1", 1, 1, 250 },
	ActivationCase{ "1", 2, 1, 250 },
	ActivationCase{ "2", 0, 2, 300 },
	ActivationCase{ "2", 1, 2, 200 },
	ActivationCase{ "2", 2, 2, 250 },
	ActivationCase{ "7", 1, 1, 250 }));

TEST_F(ObjectOperators, CurrentObjectCoordinatesReadPastThreeWords) {
	sceneWith(" do self_x 1 2 3 += 4\n do self_y 100 -1 5 -= 4");
	// State 2 keeps the step from moving A. The three words before the operator take no part in
	// the result: 100 + 4 and 100 - 4.
	object(0).state = 2;
	run();
	EXPECT_EQ(object(0).x, 104);
	EXPECT_EQ(object(0).y, 96);
}

struct AssignmentCase {
	const char *op;
	int16 SceneObject::*field;
	int16 start;
	int16 expected;
};

void PrintTo(const AssignmentCase &c, std::ostream *os) {
	*os << c.op << " from " << c.start;
}

class Assignment : public ObjectOperators, public testing::WithParamInterface<AssignmentCase> {};

TEST_P(Assignment, AppliesToTheFieldAndWrapsIn16Bits) {
	const AssignmentCase &c = GetParam();
	sceneWith(std::string(" do ") + c.op);
	SceneObject &b = object(1);
	// The start value has to be stored before the copies below, or they would carry the old
	// position.
	b.*c.field = c.start;
	// x and y also stand at the tick start, so that stepping keeps them.
	b.xPrev = b.x;
	b.yPrev = b.y;
	run();
	EXPECT_EQ(b.*c.field, c.expected);
}

// Results keep their low 16 bits: 300 * 300 = 90000 becomes 90000 - 65536 = 24464. Division drops
// the fraction toward zero, so 7 / -2 is -3.
INSTANTIATE_TEST_SUITE_P(Operators, Assignment, testing::Values(
	AssignmentCase{ "x \"B\" += 5", &SceneObject::x, 100, 105 },
	AssignmentCase{ "x \"B\" += 1", &SceneObject::x, 32767, -32768 },
	AssignmentCase{ "y \"B\" -= 1", &SceneObject::y, -32768, 32767 },
	AssignmentCase{ "y \"B\" *= 300", &SceneObject::y, 300, 24464 },
	AssignmentCase{ "z \"B\" = -4", &SceneObject::z, 9, -4 },
	AssignmentCase{ "x_init \"B\" /= -2", &SceneObject::xInit, 7, -3 },
	AssignmentCase{ "y_init \"B\" -= 6", &SceneObject::yInit, 1, -5 },
	AssignmentCase{ "z_init \"B\" += 32767", &SceneObject::zInit, 2, -32767 }));

// 32767 + 2 = 32769 wraps to -32767. The negation of -32768 is 32768, which wraps back to -32768.
TEST_F(ObjectOperators, ObjectVariablesWrapIn16Bits) {
	sceneWith(" do object_var 9 \"B\" += 2\n do object_var 0 self *= -1");
	object(1).varsTable[9] = 32767;
	object(0).varsTable[0] = -32768;
	run();
	EXPECT_EQ(object(1).varsTable[9], -32767);
	EXPECT_EQ(object(0).varsTable[0], -32768);
}

TEST_F(ObjectOperators, AnObjectVariableOutsideTheTableAbandonsTheScriptForTheTick) {
	// The table has entries 0 to 9, so 10 is the first index to be refused. B's statement shows
	// that the failure ends A's script only and the pass goes on.
	sceneWith(" do object_var 10 self = 1", "statement\n if self_is \"B\"\n do var 2 = 5\n");
	runFailing("var >= 0 && var < 10",
		"anim0.mov: object 'A' statement 0: object_var 10 names no variable of the object: scripts count them 0 to 9 (the scene file's Memory [1] to [10])");
	EXPECT_EQ(g->_varsTable[2], 5) << "B's script did not run";
}

TEST_F(ObjectOperators, PlainSettersStoreTheirWords) {
	sceneWith(" do set_flip \"B\" 2\n do set_flip_init \"B\" 1\n do set_init_pos \"B\" -5 6\n"
		" do set_start_motion_frame \"B\" 2 3\n do set_start_motion self 2\n do set_mode \"B\" 2 7\n do set_mode self 3");
	// These values must meet different fates: set_start_motion resets the start frame to 0, while
	// set_mode with mode 3 has no multiplier word and leaves the 9 alone.
	object(0).motionFrameNum = 5;
	object(0).modeRndMul = 9;
	run();
	const SceneObject &a = object(0), &b = object(1);
	EXPECT_EQ(b.flip, 2);
	EXPECT_EQ(b.flipInit, 1);
	EXPECT_EQ(b.xInit, -5);
	EXPECT_EQ(b.yInit, 6);
	// Scripts count motions and frames from 1 and the fields from 0, so the operands 2 and 3 are
	// stored as 1 and 2.
	EXPECT_EQ(b.motionNum, 1);
	EXPECT_EQ(b.motionFrameNum, 2);
	EXPECT_EQ(a.motionNum, 1);
	EXPECT_EQ(a.motionFrameNum, 0);
	EXPECT_EQ(b.mode, 2);
	EXPECT_EQ(b.modeRndMul, 7);
	EXPECT_EQ(a.mode, 3);
	EXPECT_EQ(a.modeRndMul, 9);
}

// The positions are points of the current object's tick-start frame (A,
// 10x10 at 100,100), not of B's (20x10 at 200,200).
TEST_F(ObjectOperators, InitialPositionFromTheCurrentObjectsFrame) {
	sceneWith(" do set_init_pos_from_self \"B\" 1/2+0 0/1+3");
	// B gets the wider frame so that a mix-up shows: half of A's width gives 100 + 5 = 105, half
	// of B's would give 200 + 10 = 210.
	object(1).motionNum1 = object(1).motionNum2 = 1;
	object(1).frameNum = object(1).frameNumPrev = (int16)firstFrame(1);
	run();
	EXPECT_EQ(object(1).xInit, 105);
	EXPECT_EQ(object(1).yInit, 103);
}

struct MotionCase {
	const char *op;
	int frame;
	int16 x, y;
};

void PrintTo(const MotionCase &c, std::ostream *os) {
	*os << c.op;
}

class MotionChange : public ObjectOperators, public testing::WithParamInterface<MotionCase> {};

// A stands at (100, 100) on frame 0, anchor (0, 0); motion 2 of the script
// is motion 1 (frames 1 and 2, anchors (5, 3) and (7, 1)).
TEST_P(MotionChange, PassesTheArgumentsOfItsName) {
	const MotionCase &c = GetParam();
	sceneWith(std::string(" do ") + c.op);
	run();
	const SceneObject &a = object(0);
	// The script's motion 2 is index 1 in the table, whereas the expected frame in each case is
	// already a frame table index.
	EXPECT_EQ(a.motionNum2, 1);
	EXPECT_EQ(a.frameNum, c.frame);
	EXPECT_EQ(a.x, c.x);
	EXPECT_EQ(a.y, c.y);
}

// Spare words are read but not used: the 99 of set_motion_frame_dx leaves y at 100 + 1, and in the
// place forms ending in _y only the second word counts, giving 100 + 60.
INSTANTIATE_TEST_SUITE_P(Operators, MotionChange, testing::Values(
	MotionCase{ "set_motion_frame self 2 2", 2, 107, 101 },
	MotionCase{ "set_motion_frame_dx self 2 2 40 99", 2, 140, 101 },
	MotionCase{ "set_motion_frame_dxdy self 2 2 40 50", 2, 140, 150 },
	MotionCase{ "set_motion self 2", 1, 105, 103 },
	MotionCase{ "set_motion_dxdy self 2 40 50", 1, 140, 150 },
	// The x range 10 to 20 wraps the x displacement (7, or 5 for the first
	// frame) to 17 (or 15); the y range 4 to 6 wraps 1 (or 3) to 5.
	MotionCase{ "place_motion_frame self 0/1+10 0/1+20 2 2", 2, 117, 101 },
	MotionCase{ "place_motion_frame_yrange self 0/1+10 0/1+20 0/1+4 0/1+6 2 2", 2, 117, 105 },
	MotionCase{ "place_motion_frame_y self 0/1+10 0/1+20 2 2 99 60", 2, 117, 160 },
	MotionCase{ "place_motion self 0/1+10 0/1+20 2", 1, 115, 103 },
	MotionCase{ "place_motion_yrange self 0/1+10 0/1+20 0/1+4 0/1+6 2", 1, 115, 105 },
	MotionCase{ "place_motion_y self 0/1+10 0/1+20 2 99 60", 1, 115, 160 }));

// H was loaded from the second animation (first motion 2) but plays motion 0
// of the first: a length-0 reference numbers motions from the first
// animation, a name from the named object's own animation.
class MotionNumbering : public ObjectOperators, public testing::WithParamInterface<std::pair<const char *, int>> {};

TEST_P(MotionNumbering, FollowsTheObjectOperand) {
	// The condition makes H the current object when the operator runs, and the assignment to
	// variable 1 is the marker placed after it.
	addAnimation(std::string("statement\n if self_is \"H\"\n do ") + GetParam().first + "\n do var 1 = 7\n");
	addMotion({ FrameSpec{ 10, 10, 0, 0, 3 } });
	addMotion({ FrameSpec{ 20, 10, 5, 3, 4 } });
	addObject("A", 0);
	addAnimation("");
	addMotion({ FrameSpec{ 10, 10, 2, 2, 6 } });
	addMotion({ FrameSpec{ 10, 10, 4, 4, 7 } });
	addObject("H", 0);
	run();
	EXPECT_EQ(object(1).motionNum2, GetParam().second);
}

// The first animation owns motions 0 and 1, the second 2 and 3. The operand 2 therefore means
// motion 1 or motion 3, depending on whose animation the count starts from.
INSTANTIATE_TEST_SUITE_P(Operators, MotionNumbering, testing::Values(
	std::make_pair("place_motion self 0/1+0 0/1+100 2", 1),
	std::make_pair("place_motion \"H\" 0/1+0 0/1+100 2", 3),
	std::make_pair("place_motion \"A\" 0/1+0 0/1+100 2", 1),
	std::make_pair("set_motion self 2", 1),
	std::make_pair("set_motion \"H\" 2", 3)));

struct SnapCase {
	const char *op;
	int16 start;
	int16 expected;
};

void PrintTo(const SnapCase &c, std::ostream *os) {
	*os << c.op << " from " << c.start;
}

class Snap : public ObjectOperators, public testing::WithParamInterface<SnapCase> {};

// B is placed at (200, 200); the grid has period 10.
TEST_P(Snap, MovesAtMostStepTowardTheNearestGridPosition) {
	const SnapCase &c = GetParam();
	sceneWith(std::string(" do ") + c.op);
	SceneObject &b = object(1);
	// The operator's name selects the axis; the start value goes into the tick-start field too, so
	// that stepping keeps it.
	const bool horizontal = strncmp(c.op, "snap_x", 6) == 0;
	(horizontal ? b.x : b.y) = (horizontal ? b.xPrev : b.yPrev) = c.start;
	run();
	EXPECT_EQ(horizontal ? b.x : b.y, c.expected);
}

// The last word limits the move: from 217 toward 220 a step of 2 gives 219, while a step of 5
// stops at 220. Halfway, at 205, the lower position is chosen. The word before it shifts the grid,
// so with 3 the nearest position to 206 is 203.
INSTANTIATE_TEST_SUITE_P(Operators, Snap, testing::Values(
	SnapCase{ "snap_x \"B\" 0 10 0 2", 217, 219 },
	SnapCase{ "snap_x \"B\" 0 10 0 5", 217, 220 },
	SnapCase{ "snap_x \"B\" 0 10 0 2", 203, 201 },
	SnapCase{ "snap_x \"B\" 0 10 0 5", 203, 200 },
	SnapCase{ "snap_x \"B\" 0 10 0 2", 205, 203 },
	SnapCase{ "snap_x \"B\" 0 10 0 2", 196, 198 },
	SnapCase{ "snap_x \"B\" 0 10 3 9", 206, 203 },
	SnapCase{ "snap_y \"B\" 0 10 0 2", 218, 220 },
	SnapCase{ "snap_y \"B\" 0 10 0 2", 192, 190 }));

TEST_F(ObjectOperators, HandlersTraceTheirNames) {
	// Neither operator changes anything, since 7 is no state and the addition is of 0; what is
	// tested is the trace alone.
	sceneWith(" do activate self 7\n do x self += 0");
	const uint16 saved = g_debugMask;
	g_debugMask = DBG_OPCODES;
	testing::internal::CaptureStdout();
	run();
	const std::string out = testing::internal::GetCapturedStdout();
	// The mask is global, so it is restored before the checks to keep later tests from tracing.
	g_debugMask = saved;
	EXPECT_NE(out.find("\nGame::oop_initializeObject\n"), std::string::npos) << out;
	EXPECT_NE(out.find("\nGame::oop_evalObjectX()\n"), std::string::npos) << out;
}

} // namespace
