// Re-activation of inactive objects by mode, at their initial placement.
#include "motion_fixtures.h"

namespace {

// Runs reinitializeObject on objects prepared by inactiveObject() and checks which of them become
// active and where they stand. The mode decides the new state, mode 2 by a random draw, and the
// initial motion, frame, position, z and flip then give the placement. An object already inactive
// at the tick start has its tick-start fields overwritten as well, while one removed during the
// tick, in state -1, keeps them.
class Reinitialize : public MotionTest {
protected:
	int walk = 0;
	int run = 0;

	void SetUp() override {
		MotionTest::SetUp();
		addAnimation();
		walk = addMotion({ { 10, 10, 0, 0, 1 }, { 10, 10, 0, 0, 0 } });
		run = addMotion({ { 30, 20, 0, 0, 1 }, { 40, 25, 0, 0, 2 }, { 50, 28, 0, 0, 0 } });
	}

	// An object that starts with frame 2 (0-based 1) of the run motion at
	// (100, 200), now inactive elsewhere.
	SceneObject &inactiveObject(int mode, int state = 0) {
		// The present placement (motion walk, position 7, 8) differs from the initial one in each
		// respect tested, so a field left unplaced shows. Each call appends an object, which is
		// why tests that loop address the last index.
		SceneObject &so = addObject("obj", walk, 0, 7, 8, 0, state);
		so.mode = (int16)mode;
		so.xInit = 100;
		so.yInit = 200;
		so.zInit = 42;
		// Stored relative to the animation's first motion and counted from 0, so run is 1 here.
		so.motionNum = (int16)(run - so.motionInit);
		so.motionFrameNum = 1;
		return so;
	}
};

struct ModeCase {
	int16 mode;
	int16 state;
};

class ReinitializeMode : public Reinitialize, public testing::WithParamInterface<ModeCase> {};

TEST_P(ReinitializeMode, GivesTheStateOfTheMode) {
	const ModeCase &c = GetParam();
	SceneObject &so = inactiveObject(c.mode);
	g->reinitializeObject(0);
	EXPECT_EQ(so.state, c.state);
	EXPECT_EQ(so.statePrev, c.state);
	if (c.state == 0) {
		EXPECT_EQ(so.x, 7) << "an object that stays inactive is not placed";
		EXPECT_EQ(so.frameNum, frameOf(walk, 0));
	} else {
		EXPECT_EQ(so.x, 100);
		EXPECT_EQ(so.frameNum, frameOf(run, 1));
	}
}

// Mode 3 leads to the still state 2. Mode 2 is missing because its result depends on the random
// generator; it has its own tests below.
INSTANTIATE_TEST_SUITE_P(Modes, ReinitializeMode, testing::Values(
	ModeCase{ 0, 0 }, ModeCase{ 1, 1 }, ModeCase{ 3, 2 }, ModeCase{ 4, 0 }, ModeCase{ -1, 0 }));

TEST_F(Reinitialize, ActiveObjectsAreLeftAlone) {
	for (int state : { 1, 2 }) {
		SceneObject &so = inactiveObject(1, state);
		// No state has the value 9, so a write to the field cannot go unnoticed.
		so.statePrev = 9;
		g->reinitializeObject(g->_sceneObjectsCount - 1);
		EXPECT_EQ(so.state, state);
		EXPECT_EQ(so.statePrev, 9);
		EXPECT_EQ(so.x, 7);
	}
}

TEST_F(Reinitialize, PlacesTheObjectAtItsInitialPlacement) {
	SceneObject &so = inactiveObject(1);
	so.flipInit = 3;
	so.z = so.zPrev = 5;
	so.flip = so.flipPrev = 2;
	g->reinitializeObject(0);
	EXPECT_EQ(so.x, 100);
	EXPECT_EQ(so.y, 200);
	EXPECT_EQ(so.z, 42);
	EXPECT_EQ(so.zPrev, 42);
	EXPECT_EQ(so.flip, 3);
	EXPECT_EQ(so.flipPrev, 3);
	EXPECT_EQ(so.motionNum1, run);
	EXPECT_EQ(so.motionNum2, run);
	EXPECT_EQ(so.frameNum, frameOf(run, 1));
	// It was inactive: the tick-start placement is the new one.
	EXPECT_EQ(so.xPrev, 100);
	EXPECT_EQ(so.yPrev, 200);
	EXPECT_EQ(so.frameNumPrev, frameOf(run, 1));
}

// With flip 2 the initial x is the right edge: 100 + 1 - 40 = 61. With flip 1 the initial y is the
// bottom edge: 200 + 1 - 25 = 176.
TEST_F(Reinitialize, TheInitialPositionOfAFlippedObjectNamesItsFarEdge) {
	// The start frame is 40 x 25.
	struct Case {
		int16 flip;
		int16 x, y;
	} cases[] = { { 2, 100 + 1 - 40, 200 }, { 1, 100, 200 + 1 - 25 }, { 0, 100, 200 } };
	for (const Case &c : cases) {
		SceneObject &so = inactiveObject(1);
		so.flipInit = c.flip;
		g->reinitializeObject(g->_sceneObjectsCount - 1);
		EXPECT_EQ(so.x, c.x) << "flip " << c.flip;
		EXPECT_EQ(so.y, c.y) << "flip " << c.flip;
		EXPECT_EQ(so.xPrev, c.x) << "flip " << c.flip;
		EXPECT_EQ(so.yPrev, c.y) << "flip " << c.flip;
	}
}

TEST_F(Reinitialize, AnObjectRemovedThisTickIsPlacedBackButKeepsItsTickStart) {
	SceneObject &so = inactiveObject(1, -1);
	// The object was still in the scene when the tick started, so where it stood then must survive
	// the new placement.
	so.xPrev = 11;
	so.yPrev = 12;
	so.frameNumPrev = (int16)frameOf(walk, 1);
	g->reinitializeObject(0);
	EXPECT_EQ(so.state, 1);
	EXPECT_EQ(so.x, 100);
	EXPECT_EQ(so.frameNum, frameOf(run, 1));
	EXPECT_EQ(so.xPrev, 11);
	EXPECT_EQ(so.yPrev, 12);
	EXPECT_EQ(so.frameNumPrev, frameOf(walk, 1));
}

TEST_F(Reinitialize, ARemovedObjectOfMode0StaysRemovedUntilTheStepSettlesIt) {
	enableDrawing();
	SceneObject &so = inactiveObject(0, -1);
	g->reinitializeObject(0);
	EXPECT_EQ(so.state, -1);
	g->updateObjects();
	EXPECT_EQ(so.state, 0);
	EXPECT_EQ(so.statePrev, 0);
}

// A draw below 32768 times 1, divided by 32768, is 0, so the object activates at once. The second
// generator, stepped once from the same seed, shows that exactly one number was used.
TEST_F(Reinitialize, Mode2WithMultiplier1ActivatesOnTheFirstPass) {
	SceneObject &so = inactiveObject(2);
	so.modeRndMul = 1;
	g->_rnd._randomSeed = 0x12345678;
	g->reinitializeObject(0);
	EXPECT_EQ(so.state, 1);
	RandomGenerator once;
	once._randomSeed = 0x12345678;
	once.getNumber();
	EXPECT_EQ(g->_rnd._randomSeed, once._randomSeed) << "one number drawn";
}

TEST_F(Reinitialize, Mode2ActivatesWhenTheScaledDrawIsZero) {
	// From the state 0 the draws are 1, 20022, 9519: with a multiplier of
	// 32767, 1 * 32767 / 32768 is 0 and the others are not.
	SceneObject &so = inactiveObject(2);
	so.modeRndMul = 32767;
	const int16 expected[] = { 1, 0, 0 };
	for (int16 state : expected) {
		// An activated object would be left alone by the next pass, so it is made inactive again
		// before each draw.
		so.state = 0;
		g->reinitializeObject(0);
		EXPECT_EQ(so.state, state);
	}
}

TEST_F(Reinitialize, Mode2WithALargeMultiplierStaysInactiveOnMostPasses) {
	SceneObject &so = inactiveObject(2);
	// The scaled draw is 0 only for draws up to 32, since 33 * 1000 exceeds 32768. That is 33
	// values in 32768, or about 2 activations in 2000 passes.
	so.modeRndMul = 1000;
	int activations = 0;
	for (int pass = 0; pass < 2000; ++pass) {
		so.state = 0;
		g->reinitializeObject(0);
		activations += so.state;
	}
	EXPECT_GE(activations, 1);
	EXPECT_LE(activations, 10);
}

TEST_F(Reinitialize, AnInitialMotionOutsideTheTableIsACheckAndTheObjectStaysInactive) {
	SceneObject &so = inactiveObject(1);
	so.motionNum = 50;
	expectCheck([&] { g->reinitializeObject(0); }, "i >= 0 && i < _sceneObjectMotionsCount",
		"anim0.mov: object 'obj' starts with motion 51 of a sprite set of 2 motions: its animation's motion, the scene file's Move or Cel, "
		"or a script's set_start_motion counts from 1 within its sprite set");
	EXPECT_EQ(so.state, 0);
	so.motionNum = (int16)(run - so.motionInit);
	// The run motion begins at frame index 2 and 2 + 3 = 5 is one past the last of the 5 frames.
	// The field counts from 0, hence frame 4 in the message.
	so.motionFrameNum = 3;
	expectCheck([&] { g->reinitializeObject(0); }, "i >= 0 && i < _sceneObjectFramesCount",
		"anim0.mov: object 'obj' starts with frame 4 of motion 2, which has 3 frames: its animation's frame, the scene file's Cel or a "
		"script's set_start_motion_frame counts from 1 within the motion");
	EXPECT_EQ(so.state, 0);
	expectCheck([&] { g->reinitializeObject(1); }, "i >= 0 && i < _sceneObjectsCount");
}

} // namespace
