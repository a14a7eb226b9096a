// Points and spans of an object's frame, and its distance from its initial
// placement reduced modulo a grid period.
#include "motion_fixtures.h"

namespace {

// Puts one object on a motion of three frames, all differing in size, so that a result computed
// from the wrong frame shows in the numbers. The parameterized suites below derive from it and
// alter the object's fields before calling the game.
class Geometry : public MotionTest {
protected:
	int m = 0;

	void SetUp() override {
		MotionTest::SetUp();
		addAnimation();
		// Frame 0: the initial frame R; frame 1: the current frame F; frame 2:
		// the tick-start frame P.
		m = addMotion({ { 20, 10, 2, 1, 0 }, { 30, 14, 5, 3, 0 }, { 40, 30, 0, 0, 0 } });
		SceneObject &so = addObject("obj", m, 0, 0, 0);
		// addObject points both frame numbers at frame 0. They are moved apart here, while
		// motionNum and motionFrameNum stay 0 and still lead to the initial frame.
		so.frameNum = (int16)frameOf(m, 1);
		so.frameNumPrev = (int16)frameOf(m, 2);
	}

	// SetUp adds a single object to a new game, so it sits at index 0, the same number the tests
	// pass to the game.
	SceneObject &obj() { return g->_sceneObjectsTable[0]; }
};

// One call of a translate function. Expected values are mostly written as the sum before the
// modulo, so that each term can be traced to the frame sizes listed above the cases.
struct TranslateCase {
	const char *what;
	bool horizontal;
	int16 flip, flipInit;
	int moved; // position minus initial position
	int16 d1, div, d2;
	int16 expected;
};

class Translate : public Geometry, public testing::WithParamInterface<TranslateCase> {};

// Unflipped, the result is the distance moved, less the change of anchor between the frames, less
// d2, modulo div. For 20 moved in x the anchor goes from 2 to 5, so (20 - 3 - 1) % 5 = 1. A
// negative remainder gets div added: -10 - 3 = -13 leaves -3, which becomes 2.
TEST_P(Translate, ReducesTheDistanceFromTheInitialPlacement) {
	const TranslateCase &c = GetParam();
	SceneObject &so = obj();
	so.flip = c.flip;
	so.flipInit = c.flipInit;
	// Starting at the lowest 16-bit value lets the distance itself wrap: 65535 moved puts the
	// object at 32767, and the difference taken as 16 bits is -1. Less the anchor change of 3 that
	// is -4, which comes out as 1.
	so.xInit = so.yInit = -32768;
	if (c.horizontal) {
		so.x = (int16)(so.xInit + c.moved);
		so.y = 1234;
	} else {
		so.y = (int16)(so.yInit + c.moved);
		// The axis not under test gets a position far from its initial one, so mixing up the axes
		// would change the distance.
		so.x = 1234;
	}
	const int16 r = c.horizontal ? g->getObjectTranslateXPos(0, c.d1, c.div, c.d2) : g->getObjectTranslateYPos(0, c.d1, c.div, c.d2);
	EXPECT_EQ(r, c.expected) << c.what;
}

// R: w 20, h 10, xPos 2, yPos 1; F: w 30, h 14, xPos 5, yPos 3.
INSTANTIATE_TEST_SUITE_P(Cases, Translate, testing::Values(
	TranslateCase{ "x: distance less the anchor change and dx2", true, 0, 0, 20, 0, 5, 1, (20 - 3 - 1) % 5 },
	TranslateCase{ "div 1 gives 0", true, 0, 0, 20, 0, 1, 1, 0 },
	TranslateCase{ "a negative remainder is brought up by div", true, 0, 0, -10, 0, 5, 0, 5 + (-13 % 5) },
	TranslateCase{ "mirrored now and initially", true, 2, 2, 0, 4, 8, 1, (0 + 23 + 9 - 1) % 8 },
	TranslateCase{ "mirrored now only", true, 2, 0, 0, 4, 5, 1, (0 + 9 - 1) % 5 },
	TranslateCase{ "div 0 gives 0", true, 0, 0, 20, 0, 0, 1, 0 },
	TranslateCase{ "the difference wraps as 16 bits", true, 0, 0, 65535, 0, 5, 0, 5 + (-4 % 5) },
	TranslateCase{ "y flipped now and initially", false, 1, 1, 5, 2, 6, 0, (5 + 11 + 4) % 6 },
	TranslateCase{ "y unflipped", false, 0, 0, 5, 0, 4, 0, (5 - 2) % 4 },
	TranslateCase{ "mirroring in x does not touch y", false, 2, 2, 5, 0, 4, 0, (5 - 2) % 4 },
	TranslateCase{ "flipping in y does not touch x", true, 1, 1, 20, 0, 5, 1, (20 - 3 - 1) % 5 }));

TEST_F(Geometry, TranslateReadsTheInitialFrameFromTheInitialMotion) {
	SceneObject &so = obj();
	// The object's motions start at table index 0, so motion 5 is index 5, reported as entry 6
	// because the message counts from 1.
	so.motionNum = 5;
	expectCheck([&] { g->getObjectTranslateXPos(0, 0, 5, 0); }, "i >= 0 && i < _sceneObjectMotionsCount",
		"a motion number reaches past the scene's sprite sets (entry 6 of their 1 motions in all): an object's motions count from 1 within its own sprite set");
	// The motion has to be valid again, or its check would fail first and the frame check would
	// not be reached.
	so.motionNum = 0;
	// Index 3 is the first one past the three frames, the smallest value that must fail.
	so.motionFrameNum = 3;
	expectCheck([&] { g->getObjectTranslateXPos(0, 0, 5, 0); }, "i >= 0 && i < _sceneObjectFramesCount",
		"a frame number reaches past the scene's sprite sets (entry 4 of their 3 frames in all): an object's frames count from 1 within their motion");
}

// One point of the frame, given as a0 / a2 of its size plus a4, the three words the script
// supplies.
struct TransformCase {
	const char *what;
	bool horizontal;
	int16 flipPrev;
	int a0, a2, a4;
	int16 expected;
};

class Transform : public Geometry, public testing::WithParamInterface<TransformCase> {};

// The point is the previous position plus size * a0 / a2 + a4. With width 40 and the words 1, 2, 3
// that is 100 + 20 + 3 = 123; mirrored, the same 23 is taken back from the last column, 100 + 39 -
// 23 = 116.
TEST_P(Transform, GivesAPointOfTheTickStartFrame) {
	const TransformCase &c = GetParam();
	SceneObject &so = obj();
	so.xPrev = 100;
	so.yPrev = 80;
	so.flipPrev = c.flipPrev;
	// The current position and flip are set to values that differ from the previous ones, so
	// reading them by mistake gives a wrong point.
	so.x = so.y = -500;
	so.flip = 0;
	setScript({ c.a0, c.a2, c.a4 });
	const int16 v = c.horizontal ? g->getObjectTransformXPos(0) : g->getObjectTransformYPos(0);
	EXPECT_EQ(v, c.expected) << c.what;
	// Three words are consumed in each case, with a zero divisor too; otherwise the next statement
	// would be read from the wrong place.
	EXPECT_EQ(consumed(), 6);
}

// P: w 40, h 30, at (100, 80).
INSTANTIATE_TEST_SUITE_P(Cases, Transform, testing::Values(
	TransformCase{ "half the width plus 3", true, 0, 1, 2, 3, 123 },
	TransformCase{ "mirrored, counted from the right edge", true, 2, 1, 2, 3, 100 + 40 - 1 - 23 },
	TransformCase{ "the quotient truncates toward zero", true, 0, -1, 3, 0, 100 - 13 },
	TransformCase{ "a zero divisor leaves the offset", true, 0, 5, 0, 3, 103 },
	TransformCase{ "flip 1 does not mirror x", true, 1, 1, 2, 3, 123 },
	TransformCase{ "a third of the height less 2", false, 0, 1, 3, -2, 88 },
	TransformCase{ "flipped in y, counted from the bottom", false, 1, 1, 3, -2, 80 + 30 - 1 - 8 },
	TransformCase{ "mirroring does not flip y", false, 2, 1, 3, -2, 88 },
	TransformCase{ "the sum wraps as 16 bits", true, 0, 0, 1, 32700, (int16)(32700 + 100) }));

// A pointer to a member function lets one test body run the four operations, current and
// tick-start, in x and y.
typedef bool (Game::*CompareOp)(int, bool, int16);

struct CompareCase {
	const char *what;
	CompareOp op;
	int16 flip; // given to the field the operation tests
	int16 state;
	int16 cmp;
	bool expected;
};

class Compare : public Geometry, public testing::WithParamInterface<CompareCase> {};

TEST_P(Compare, TestsACoordinateAgainstASpanOfTheFrame) {
	// Current: F (30 x 14) at (100, 50); tick start: P (40 x 30) at (300, 400).
	const CompareCase &c = GetParam();
	SceneObject &so = obj();
	so.x = 100;
	so.y = 50;
	so.xPrev = 300;
	so.yPrev = 400;
	// The operation decides which set of fields the case's flip and state go to. The other set
	// stays unflipped and active, so a function looking at the wrong set gives the wrong answer.
	const bool prev = c.op == &Game::comparePrevObjectTransformXPos || c.op == &Game::comparePrevObjectTransformYPos;
	so.flip = so.flipPrev = 0;
	so.state = so.statePrev = 1;
	(prev ? so.flipPrev : so.flip) = c.flip;
	(prev ? so.statePrev : so.state) = c.state;
	// The span from 1/3 to 1/2 of the frame's size, then the coordinate.
	setScript({ 1, 3, 0, 1, 2, 0, c.cmp });
	Game *game = g;
	// The coordinate is fetched from the script, so the -1 passed here must have no effect.
	const bool inside = (game->*c.op)(0, true, -1);
	EXPECT_EQ(inside, c.expected) << c.what;
	// Seven words are read even when the object is inactive and the answer is already settled,
	// which keeps the script in step.
	EXPECT_EQ(consumed(), 14);
}

// Both bounds belong to the span. In x, the width 30 gives 10 to 15, so 110 to 115; mirrored, it
// is 30 - 15 to 30 - 10, so 115 to 120. At the tick start the width 40 gives 313 to 320, and
// mirrored 320 to 327. In y, the height 14 gives 54 to 57, and flipped 57 to 60.
INSTANTIATE_TEST_SUITE_P(Family, Compare, testing::Values(
	CompareCase{ "x: the span's low bound is inside", &Game::compareObjectTransformXPos, 0, 1, 110, true },
	CompareCase{ "x: the high bound is inside", &Game::compareObjectTransformXPos, 0, 1, 115, true },
	CompareCase{ "x: below the span", &Game::compareObjectTransformXPos, 0, 1, 109, false },
	CompareCase{ "x: above the span", &Game::compareObjectTransformXPos, 0, 1, 116, false },
	CompareCase{ "x mirrored: the span counted from the right, no -1", &Game::compareObjectTransformXPos, 2, 1, 120, true },
	CompareCase{ "x mirrored: its low bound", &Game::compareObjectTransformXPos, 2, 1, 115, true },
	CompareCase{ "x mirrored: past it", &Game::compareObjectTransformXPos, 2, 1, 121, false },
	CompareCase{ "x: an inactive object never matches", &Game::compareObjectTransformXPos, 0, 0, 112, false },
	CompareCase{ "x: a removed object still does", &Game::compareObjectTransformXPos, 0, -1, 112, true },
	CompareCase{ "x at the tick start", &Game::comparePrevObjectTransformXPos, 0, 1, 313, true },
	CompareCase{ "x at the tick start: the current span does not count", &Game::comparePrevObjectTransformXPos, 0, 1, 112, false },
	CompareCase{ "x at the tick start, mirrored", &Game::comparePrevObjectTransformXPos, 2, 1, 327, true },
	CompareCase{ "x at the tick start, inactive then", &Game::comparePrevObjectTransformXPos, 0, 0, 313, false },
	CompareCase{ "y: inside", &Game::compareObjectTransformYPos, 0, 1, 54, true },
	CompareCase{ "y: below the span", &Game::compareObjectTransformYPos, 0, 1, 53, false },
	CompareCase{ "y flipped: counted from the bottom", &Game::compareObjectTransformYPos, 1, 1, 60, true },
	CompareCase{ "y: mirroring in x does not flip", &Game::compareObjectTransformYPos, 2, 1, 57, true },
	CompareCase{ "y at the tick start", &Game::comparePrevObjectTransformYPos, 0, 1, 415, true },
	CompareCase{ "y at the tick start, flipped", &Game::comparePrevObjectTransformYPos, 1, 1, 420, true },
	CompareCase{ "y at the tick start, inactive then", &Game::comparePrevObjectTransformYPos, 0, 0, 415, false }));

TEST_F(Geometry, CompareWithoutFetchTakesTheArgument) {
	SceneObject &so = obj();
	so.x = 100;
	// The last word, 500, lies outside the span and must stay unread: the argument 112 falls
	// within 110 to 115, and 12 bytes are consumed instead of 14.
	setScript({ 1, 3, 0, 1, 2, 0, 500 });
	EXPECT_TRUE(g->compareObjectTransformXPos(0, false, 112));
	EXPECT_EQ(consumed(), 12);
}

TEST_F(Geometry, CompareWithZeroDivisorsSpansTheOffsets) {
	SceneObject &so = obj();
	so.x = 100;
	// A zero divisor drops the quotient, so the 9s do not count and the span is 104 to 106. The
	// coordinate 105 is inside it and 107 is not.
	setScript({ 9, 0, 4, 9, 0, 6, 105 });
	EXPECT_TRUE(g->compareObjectTransformXPos(0, true, -1));
	setScript({ 9, 0, 4, 9, 0, 6, 107 });
	EXPECT_FALSE(g->compareObjectTransformXPos(0, true, -1));
}

TEST_F(Geometry, OperandsBeyondTheBlockAreACheck) {
	// Two words end the block at byte 4, so the third operand of the transform is the one that
	// fails.
	setScript({ 1, 2 });
	expectCheck([&] { g->getObjectTransformXPos(0); }, "dataOffset >= 0 && dataOffset + 2 <= dataEnd",
		"an operand at byte 4 runs past the statement's end at byte 4; the compiled script is damaged: build the animation again with qxkit build");
}

} // namespace
