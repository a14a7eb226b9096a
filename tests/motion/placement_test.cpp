// Motion changes that keep the anchor, and placement relative to the frame
// shown at the start of the tick.
#include "motion_fixtures.h"

namespace {

// For setupObjectPos: the x range 1/4 and -1/4 of the tick-start width 40 is
// -10 .. 10, so xmin = -10 and the width xd = 20.
const ScriptWords kXRange = { 1, 4, 0, -1, 4, 0 };

class Placement : public MotionTest {
protected:
	int stand = 0;  // motion 1 of the hero's animation
	int turn = 0;   // motion 2
	int other = 0;  // motion 1 of a second animation
	int hero = 0;
	int guest = 0;

	void SetUp() override {
		MotionTest::SetUp();
		addAnimation();
		stand = addMotion({ { 40, 30, 10, 6, 0 } });
		turn = addMotion({ { 20, 20, 0, 0, 1 }, { 50, 35, 4, 2, 0 } });
		addObject("hero", stand, 0, 100, 80);
		addAnimation();
		other = addMotion({ { 8, 8, 0, 0, 0 }, { 24, 16, -3, 5, 0 } });
		addObject("guest", other, 0, 0, 0);
		hero = 0;
		guest = 1;
	}

	SceneObject &heroObject() { return g->_sceneObjectsTable[hero]; }

	// Places the hero with these operands, its motions numbered from its own animation.
	void setup(const ScriptWords &words, bool useData, int type1, int type2) {
		setScript(words);
		g->setupObjectPos(hero, guest, false, useData, type1, type2);
	}

	// The x range, then the given words.
	static ScriptWords withXRange(std::initializer_list<int> words) {
		ScriptWords all = kXRange;
		for (int w : words) {
			all.word(w);
		}
		return all;
	}
};

// changeObjectMotionFrame: P is stand's frame (w 40, xPos 10, yPos 6) at
// (100, 80); F is frame 2 of turn (w 50, xPos 4, yPos 2).
struct ChangeCase {
	const char *what;
	int16 flipPrev;
	bool useDx;
	int dx;
	bool useDy;
	int dy;
	int16 x, y;
};

class ChangeMotion : public Placement, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeMotion, KeepsTheAnchorOfTheTickStartFrame) {
	const ChangeCase &c = GetParam();
	SceneObject &so = heroObject();
	so.flipPrev = c.flipPrev;
	g->changeObjectMotionFrame(hero, guest, false, 2, 2, c.useDx, c.dx, c.useDy, c.dy);
	EXPECT_EQ(so.motionNum2, turn);
	EXPECT_EQ(so.frameNum, frameOf(turn, 1));
	EXPECT_EQ(so.x, c.x) << c.what;
	EXPECT_EQ(so.y, c.y) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Anchors, ChangeMotion, testing::Values(
	ChangeCase{ "the new frame's anchors", 0, false, 0, false, 0, 100 - 10 + 4, 80 - 6 + 2 },
	ChangeCase{ "explicit anchors in their place", 0, true, 7, true, -3, 100 - 10 + 7, 80 - 6 - 3 },
	ChangeCase{ "mirrored: the right edge follows the anchors", 2, false, 0, false, 0, 40 - 50 + 100 + 10 - 4, 80 - 6 + 2 },
	ChangeCase{ "mirrored with an explicit x anchor", 2, true, 7, false, 0, 40 - 50 + 100 + 10 - 7, 80 - 6 + 2 },
	ChangeCase{ "flip 1 has no y counterpart", 1, false, 0, false, 0, 100 - 10 + 4, 80 - 6 + 2 }));

TEST_F(Placement, ChangeMotionNumbersFromTheNamedObjectsAnimation) {
	SceneObject &so = heroObject();
	g->changeObjectMotionFrame(hero, guest, true, 2, 1, false, 0, false, 0);
	EXPECT_EQ(so.motionNum2, other);
	EXPECT_EQ(so.frameNum, frameOf(other, 1));
	EXPECT_EQ(so.x, 100 - 10 - 3);
	EXPECT_EQ(so.y, 80 - 6 + 5);
}

TEST_F(Placement, ChangeMotionNumbersFromTheTickStartMotionsAnimation) {
	// The object plays the guest's motion since the tick started: its own
	// motion numbers now count from the guest's animation.
	SceneObject &so = heroObject();
	so.motionNum1 = (int16)other;
	g->changeObjectMotionFrame(hero, hero, false, 1, 1, false, 0, false, 0);
	EXPECT_EQ(so.motionNum2, other);
	EXPECT_EQ(so.frameNum, frameOf(other, 0));
}

TEST_F(Placement, ChangeMotionOfAnObjectInactiveAtTheTickStartDoesNothing) {
	SceneObject &so = heroObject();
	so.statePrev = 0;
	g->changeObjectMotionFrame(hero, guest, false, 2, 2, true, 5, true, 5);
	EXPECT_EQ(so.motionNum2, stand);
	EXPECT_EQ(so.frameNum, frameOf(stand, 0));
	EXPECT_EQ(so.x, 100);
}

TEST_F(Placement, ChangeMotionOutsideTheTablesIsACheckAndMovesNothing) {
	SceneObject &so = heroObject();
	expectCheck([&] { g->changeObjectMotionFrame(hero, guest, false, 1, 9, false, 0, false, 0); },
		"i >= 0 && i < _sceneObjectMotionsCount",
		"a motion number reaches past the scene's sprite sets (entry 9 of their 3 motions in all): an object's motions count from 1 within its own sprite set");
	expectCheck([&] { g->changeObjectMotionFrame(hero, guest, false, 9, 2, false, 0, false, 0); },
		"i >= 0 && i < _sceneObjectFramesCount", "frame 9 of motion 2 is asked for, and that motion has 2 frames: frames count from 1 within their motion");
	expectCheck([&] { g->changeObjectMotionFrame(hero, 7, true, 1, 1, false, 0, false, 0); },
		"i >= 0 && i < _sceneObjectsCount");
	EXPECT_EQ(so.motionNum2, stand);
	EXPECT_EQ(so.frameNum, frameOf(stand, 0));
	EXPECT_EQ(so.x, 100);
}

struct WrapCase {
	int16 xPosF; // the new frame's anchor; xPos(P) is 10
	int16 ex;    // the displacement once wrapped
};

class SetupWrap : public Placement, public testing::WithParamInterface<WrapCase> {};

TEST_P(SetupWrap, WrapsTheXDisplacementIntoTheRange) {
	const WrapCase &c = GetParam();
	addAnimation();
	const int m = addMotion({ { 50, 35, c.xPosF, 6, 0 } });
	SceneObject &so = heroObject();
	// Numbered from the guest's animation: the motion table is shared.
	setScript(withXRange({ m - g->_sceneObjectsTable[guest].motionInit + 1 }));
	g->setupObjectPos(hero, guest, true, false, 2, 1);
	EXPECT_EQ(consumed(), 14);
	EXPECT_EQ(so.motionNum2, m);
	EXPECT_EQ(so.frameNum, frameOf(m, 0));
	EXPECT_EQ(so.x, 100 + c.ex) << "displacement " << c.xPosF - 10;
	EXPECT_EQ(so.y, 80);
}

// ex % 20 + 20 * ((-10 + 1 - 20) / 20), raised by 20 when below -10.
INSTANTIATE_TEST_SUITE_P(Ranges, SetupWrap, testing::Values(
	WrapCase{ 10 + 15, -5 }, WrapCase{ 10 + 5, 5 }, WrapCase{ 10 + 25, 5 }, WrapCase{ 10 + 10, -10 },
	WrapCase{ 10 + 0, 0 }, WrapCase{ 10 - 5, -5 }, WrapCase{ 10 - 15, -15 }));

TEST_F(Placement, SetupReadsItsOperandsInOrder) {
	// Operator 3460's form: x range, y range, motion, frame. The y range
	// 0 .. 1/2 of height 30 is 0 .. 15; y displacement 2 - 6 = -4 wraps to 11.
	SceneObject &so = heroObject();
	setup(withXRange({ 0, 1, 0, 1, 2, 0, 2, 2 }), true, 2, 2);
	EXPECT_EQ(consumed(), 28);
	EXPECT_EQ(so.motionNum2, turn);
	EXPECT_EQ(so.frameNum, frameOf(turn, 1));
	EXPECT_EQ(so.x, 100 - 6);
	EXPECT_EQ(so.y, 80 + 11);
}

TEST_F(Placement, SetupTakesPointsFromTheirWords) {
	// Types 3: x from the first word of its point, y from the second of its own.
	SceneObject &so = heroObject();
	setup({ 2, 2, 30, 999, 999, 50 }, true, 3, 3);
	EXPECT_EQ(consumed(), 12);
	EXPECT_EQ(so.x, 100 + 30 - 10);
	EXPECT_EQ(so.y, 80 + 50 - 6);
}

TEST_F(Placement, SetupOfOperator3480ReadsTwentyBytes) {
	SceneObject &so = heroObject();
	setup(withXRange({ 2, 1, 999, 40 }), true, 2, 3);
	EXPECT_EQ(consumed(), 20);
	EXPECT_EQ(so.frameNum, frameOf(turn, 0));
	EXPECT_EQ(so.x, 100 - 10);
	EXPECT_EQ(so.y, 80 + 40 - 6);
}

TEST_F(Placement, SetupOfAMirroredObjectKeepsItsRightEdge) {
	// Displacement 4 - 10 = -6 within the range; widths 40 and 50.
	SceneObject &so = heroObject();
	so.flipPrev = 2;
	setup(withXRange({ 2, 2 }), true, 2, 1);
	EXPECT_EQ(so.x, 40 + 100 - 50 + 6);
	EXPECT_EQ(so.y, 80 + 2 - 6);
}

TEST_F(Placement, SetupWithoutFrameOperandTakesTheMotionsFirstFrame) {
	SceneObject &so = heroObject();
	setup(withXRange({ 2 }), false, 2, 1);
	EXPECT_EQ(consumed(), 14);
	EXPECT_EQ(so.frameNum, frameOf(turn, 0));
	EXPECT_EQ(so.x, 100 - 10);
}

TEST_F(Placement, SetupOfAnObjectInactiveAtTheTickStartReadsNothing) {
	SceneObject &so = heroObject();
	so.statePrev = 0;
	setup(withXRange({ 2, 2 }), true, 2, 1);
	EXPECT_EQ(consumed(), 0);
	EXPECT_EQ(so.frameNum, frameOf(stand, 0));
}

TEST_F(Placement, ZeroDivisorsAndAZeroRangeWidthGiveZero) {
	// Divisors of 0 make both bounds their offsets; equal bounds make a range
	// of width 0, which leaves no displacement.
	SceneObject &so = heroObject();
	setup({ 5, 0, 3, 7, 0, 3, 2, 2 }, true, 2, 1);
	EXPECT_EQ(consumed(), 16);
	EXPECT_EQ(so.x, 100);
	EXPECT_EQ(so.y, 80 + 2 - 6);
}

} // namespace
