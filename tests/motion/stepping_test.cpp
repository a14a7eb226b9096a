// The per-tick step: drawing first, removed objects settled, then one frame
// and one anchor move per animated object.
#include "motion_fixtures.h"

namespace {

// Builds small motions by hand, runs updateObjects and checks what one step does to each object.
// The step draws the scene as it stands, copies the present fields into the tick-start ones,
// settles removed objects, and only then moves objects in state 1 to their next frame. Position
// changes come from the anchors of the old and new frames, and from their widths when mirrored.
// Since drawing is part of the step, SetUp prepares the buffers before any test adds its motions.
class Stepping : public MotionTest {
protected:
	void SetUp() override {
		MotionTest::SetUp();
		enableDrawing();
		addAnimation();
	}
};

TEST_F(Stepping, FramesFollowTheirHeadersAndALastFrameNamingZeroLoops) {
	const int walk = addMotion({ { 10, 10, 0, 0, 1 }, { 10, 10, 0, 0, 2 }, { 10, 10, 0, 0, 0 } });
	SceneObject &so = addObject("walker", walk, 0, 100, 100);
	const int expected[] = { 1, 2, 0, 1 };
	for (int frame : expected) {
		g->updateObjects();
		EXPECT_EQ(so.frameNum, frameOf(walk, frame));
	}
}

TEST_F(Stepping, TheSuccessorIsNumberedWithinTheCurrentMotion) {
	// A script switched the motion: the header's successor counts from the
	// first frame of the new motion, not of the motion the frame belongs to.
	const int stand = addMotion({ { 10, 10, 0, 0, 1 }, { 10, 10, 0, 0, 0 } });
	// The frames of stand have indexes 0 and 1, those of jump 2 and 3. The shown frame 0 names
	// successor 1, which gives 2 + 1 = 3 in the new motion.
	const int jump = addMotion({ { 10, 10, 0, 0, 0 }, { 10, 10, 0, 0, 0 } });
	SceneObject &so = addObject("hero", stand, 0, 100, 100);
	so.motionNum2 = (int16)jump;
	g->updateObjects();
	EXPECT_EQ(so.frameNum, frameOf(jump, 1));
	EXPECT_EQ(so.motionNum1, jump);
}

TEST_F(Stepping, AFrameNamingItselfFreezesTheObject) {
	// Frame 0 has other anchors than frame 1, so a wrong restart of the motion would change the
	// position as well as the frame.
	const int idle = addMotion({ { 12, 8, 3, 5, 1 }, { 12, 8, 7, 2, 1 } });
	SceneObject &so = addObject("statue", idle, 1, 50, 60, 2);
	for (int i = 0; i < 3; ++i) {
		g->updateObjects();
		EXPECT_EQ(so.frameNum, frameOf(idle, 1));
		EXPECT_EQ(so.x, 50);
		EXPECT_EQ(so.y, 60);
	}
}

struct AnchorCase {
	const char *what;
	int16 flip;
	FrameSpec from, to;
	int16 dx, dy;
};

class AnchorStep : public Stepping, public testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorStep, MovesByTheDifferenceOfTheAnchors) {
	const AnchorCase &c = GetParam();
	FrameSpec from = c.from, to = c.to;
	// Both frames name frame 1 as their successor, whatever the case holds in num, so the single
	// step goes from the first frame to the second.
	from.num = 1;
	to.num = 1;
	const int m = addMotion({ from, to });
	SceneObject &so = addObject("mover", m, 0, 200, 150, c.flip);
	g->updateObjects();
	EXPECT_EQ(so.x - 200, c.dx) << c.what;
	EXPECT_EQ(so.y - 150, c.dy) << c.what;
	EXPECT_EQ(so.xPrev, 200);
	EXPECT_EQ(so.yPrev, 150);
}

// Mirrored, x changes by old width - new width + old anchor - new anchor. For widths 30 and 20
// with anchors 4 and 1 that is 10 + 3 = 13.
INSTANTIATE_TEST_SUITE_P(Motion, AnchorStep, testing::Values(
	AnchorCase{ "a mirrored object keeps its right edge when its frame widens", 2, { 40, 10, 0, 0, 0 }, { 50, 10, 0, 0, 0 }, -10, 0 },
	AnchorCase{ "an unmirrored object keeps its left edge", 0, { 40, 10, 0, 0, 0 }, { 50, 10, 0, 0, 0 }, 0, 0 },
	AnchorCase{ "unmirrored, a larger anchor moves the object right", 0, { 20, 10, 3, 0, 0 }, { 20, 10, 5, 0, 0 }, 2, 0 },
	AnchorCase{ "mirrored, a larger anchor moves the object left", 2, { 20, 10, 3, 0, 0 }, { 20, 10, 5, 0, 0 }, -2, 0 },
	AnchorCase{ "mirrored, anchor and width together", 2, { 30, 10, 4, 0, 0 }, { 20, 10, 1, 0, 0 }, 13, 0 },
	AnchorCase{ "flip 1 changes nothing in x", 1, { 40, 10, 0, 0, 0 }, { 50, 10, 0, 0, 0 }, 0, 0 },
	AnchorCase{ "flip 3 acts as no flip", 3, { 20, 10, 3, 0, 0 }, { 20, 10, 5, 0, 0 }, 2, 0 },
	AnchorCase{ "y follows the anchors, unmirrored", 0, { 10, 10, 0, 4, 0 }, { 10, 30, 0, 1, 0 }, 0, -3 },
	AnchorCase{ "y has no mirrored case", 2, { 10, 10, 0, 4, 0 }, { 10, 30, 0, 1, 0 }, 0, -3 },
	AnchorCase{ "y flipped in y is the same", 1, { 10, 10, 0, 4, 0 }, { 10, 30, 0, 1, 0 }, 0, -3 }));

TEST_F(Stepping, PositionsWrapAsSigned16Bits) {
	// The sums leave the 16-bit range on both sides: 32766 + 5 = 32771 becomes -32765, and -32766
	// - 5 = -32771 becomes 32765.
	const int m = addMotion({ { 10, 10, 0, 0, 1 }, { 10, 10, 5, -5, 1 } });
	SceneObject &so = addObject("edge", m, 0, 32766, -32766);
	g->updateObjects();
	EXPECT_EQ(so.x, -32765);
	EXPECT_EQ(so.y, 32765);
}

TEST_F(Stepping, TheTickStartFieldsTakeThePresentValues) {
	// Each motion has a single frame that names itself, so the step changes neither frame nor
	// position and only the copying is tested.
	const int a = addMotion({ { 10, 10, 0, 0, 0 } });
	const int b = addMotion({ { 10, 10, 0, 0, 0 } });
	SceneObject &so = addObject("hero", a, 0, 1, 2);
	so.motionNum2 = (int16)b;
	so.flip = 2;
	so.z = 33;
	so.x = 70;
	so.y = 80;
	so.frameNum = (int16)frameOf(b, 0);
	g->updateObjects();
	EXPECT_EQ(so.motionNum1, b);
	EXPECT_EQ(so.flipPrev, 2);
	EXPECT_EQ(so.zPrev, 33);
	EXPECT_EQ(so.xPrev, 70);
	EXPECT_EQ(so.yPrev, 80);
	EXPECT_EQ(so.frameNumPrev, frameOf(b, 0));
	EXPECT_EQ(so.statePrev, 1);
}

TEST_F(Stepping, OnlyAnimatedObjectsAdvanceAndRemovedOnesBecomeInactive) {
	const int m = addMotion({ { 10, 10, 0, 0, 1 }, { 10, 10, 9, 9, 0 } });
	SceneObject &still = addObject("still", m, 0, 10, 10, 0, 2);
	SceneObject &removed = addObject("removed", m, 0, 30, 10, 0, -1);
	SceneObject &inactive = addObject("inactive", m, 0, 50, 10, 0, 0);
	SceneObject &moving = addObject("moving", m, 0, 70, 10, 0, 1);
	// 5 is no state, so the later comparison proves that the field was written for each of these
	// objects, the inactive ones included.
	still.statePrev = removed.statePrev = inactive.statePrev = moving.statePrev = 5;
	g->updateObjects();
	const SceneObject *frozen[] = { &still, &removed, &inactive };
	for (const SceneObject *so : frozen) {
		EXPECT_EQ(so->frameNum, frameOf(m, 0)) << so->name;
		// addObject made the initial position equal to the present one, so xInit serves as the
		// record of where the object was put.
		EXPECT_EQ(so->x, so->xInit) << so->name;
		// The removed object is settled first: its tick-start state is compared with the new 0,
		// not with the -1 it had.
		EXPECT_EQ(so->statePrev, so->state) << so->name;
	}
	EXPECT_EQ(still.state, 2);
	EXPECT_EQ(removed.state, 0);
	EXPECT_EQ(inactive.state, 0);
	EXPECT_EQ(moving.frameNum, frameOf(m, 1));
	EXPECT_EQ(moving.x, 79);
}

TEST_F(Stepping, TheSceneIsDrawnBeforeTheObjectsMove) {
	// Frame 0 is 8x6 at anchor 0; frame 1 has anchor 40, so the step moves
	// the object 40 pixels right after it has been shown where it stood.
	const int m = addMotion({ { 8, 6, 0, 0, 1 }, { 8, 6, 40, 0, 1 } });
	SceneObject &so = addObject("mover", m, 0, 100, 50);
	g->updateObjects();
	EXPECT_EQ(so.x, 140);
	// Frame colours start at 1, so this one cannot be confused with the background colour 0.
	const int colour = frameColour(frameOf(m, 0));
	EXPECT_EQ(shown(100, 50), colour);
	// The last pixel of the 8x6 image: 100 + 8 - 1 and 50 + 6 - 1.
	EXPECT_EQ(shown(107, 55), colour);
	EXPECT_EQ(shown(140, 50), 0);
	if (HasFailure()) {
		saveFailureImage(stub.currentPicture(), "motion-drawn-before-step");
	}
}

TEST_F(Stepping, AFrameOutsideTheTableIsACheck) {
	// Drawing, which comes first, may be the one to refuse the frame.
	const int m = addMotion({ { 10, 10, 0, 0, 0 } });
	SceneObject &so = addObject("bad", m, 0, 0, 0);
	// One past the last valid index, the smallest value that must be refused.
	so.frameNum = (int16)g->_sceneObjectFramesCount;
	testing::internal::CaptureStderr();
	std::string failed;
	// expectCheck accepts a single text, while two are valid here, so the failure is caught by
	// hand. If nothing is thrown, failed stays empty and matches neither.
	try {
		g->updateObjects();
	} catch (const CheckFailure &c) {
		failed = c.text;
	}
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(failed == "so->frameNumPrev >= 0 && so->frameNumPrev < _sceneObjectFramesCount" ||
		failed == "i >= 0 && i < _sceneObjectFramesCount") << failed;
	EXPECT_EQ(so.frameNum, g->_sceneObjectFramesCount);
}

TEST_F(Stepping, AMotionOutsideTheTableIsACheck) {
	const int m = addMotion({ { 10, 10, 0, 0, 0 } });
	SceneObject &so = addObject("bad", m, 0, 0, 0);
	// The frame itself stays valid, so drawing has no reason to refuse the object before the
	// motion is checked.
	so.motionNum2 = -1;
	expectCheck([&] { g->updateObjects(); }, "so->motionNum2 >= 0 && so->motionNum2 < _sceneObjectMotionsCount");
}

TEST_F(Stepping, ASuccessorOutsideTheTableIsACheckAndLeavesTheFrame) {
	// The only frame has index 0 and names successor 7, which gives index 7 in a table of one
	// frame. The check must come before the new frame is stored.
	const int m = addMotion({ { 10, 10, 0, 0, 7 } });
	SceneObject &so = addObject("bad", m, 0, 0, 0);
	expectCheck([&] { g->updateObjects(); }, "i >= 0 && i < _sceneObjectFramesCount",
		"anim0.mov: object 'bad' shows motion 1 frame 1, which is followed by its NEXT 7 (NEXT counts a motion's frames from 0), outside its "
		"motion of 1 frames");
	EXPECT_EQ(so.frameNum, frameOf(m, 0));
}

} // namespace
