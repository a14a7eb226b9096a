// One composed picture: objects in depth order, the foreground masks
// between them, refused frames, the presentation and the reset.
#include <cstring>
#include <gtest/gtest.h>
#include "draw_fixtures.h"

namespace {

class Compose : public DrawTest {};

TEST_F(Compose, FartherObjectsAreDrawnFirstWithTheirTopRowOnRowY) {
	// Near lies wholly inside far, so drawn first it would vanish: the picture proves that the
	// larger depth goes first.
	const kit::Image far = kit::solidImage(30, 20, 200);
	const kit::Image near = numberedImage(20, 10, 70);
	addObject(100, 100, 20, addFrame(far));
	addObject(110, 105, 10, addFrame(near));
	Canvas expected = Canvas::background();
	expected.paste(far, 100, 100);
	expected.paste(near, 110, 105);
	expectFrame(expected, "depth-order");
}

TEST_F(Compose, ObjectsOfEqualDepthFollowTheShellSortNotTheTable) {
	// Depths 5 5 5 9 are drawn in the order 3 0 2 1: object 1 ends on top.
	const int colours[] = { 201, 202, 203, 204 };
	const int depths[] = { 5, 5, 5, 9 };
	for (int i = 0; i < 4; ++i) {
		addObject(200 + 4 * i, 200, depths[i], addFrame(kit::solidImage(20, 20, (uint8)colours[i])));
	}
	Canvas expected = Canvas::background();
	for (const int i : { 3, 0, 2, 1 }) {
		expected.paste(kit::solidImage(20, 20, (uint8)colours[i]), 200 + 4 * i, 200);
	}
	expectFrame(expected, "equal-depths");
}

TEST_F(Compose, OnlyFlipTwoIsDrawnMirrored) {
	const kit::Image img = numberedImage(12, 8, 90);
	for (int flip = 0; flip <= 3; ++flip) {
		addObject(50 + 20 * flip, 60, 10, addFrame(img), flip);
	}
	Canvas expected = Canvas::background();
	for (int flip = 0; flip <= 3; ++flip) {
		expected.paste(img, 50 + 20 * flip, 60, flip == 2);
	}
	expectFrame(expected, "mirrored");
}

TEST_F(Compose, ObjectsAcrossTheScreenEdgesShowTheirVisiblePart) {
	const kit::Image img = numberedImage(16, 12, 120);
	const int places[][2] = { { -7, 100 }, { 630, 200 }, { 300, -5 }, { 400, 475 }, { -10, -10 }, { 636, 470 } };
	for (const auto &p : places) {
		addObject(p[0], p[1], 10, addFrame(img));
		// A mirrored copy goes 40 rows below the plain one, or 40 above where that would leave the
		// screen: row 475 would give 515, so the copy goes to 435.
		addObject(p[0], p[1] + 40 < 480 ? p[1] + 40 : p[1] - 40, 10, addFrame(img), 2);
	}
	Canvas expected = Canvas::background();
	for (const auto &p : places) {
		expected.paste(img, p[0], p[1]);
		expected.paste(img, p[0], p[1] + 40 < 480 ? p[1] + 40 : p[1] - 40, true);
	}
	expectFrame(expected, "screen-edges");
}

TEST_F(Compose, InactiveObjectsAreNotDrawnAndFrozenOnesAre) {
	const kit::Image img = kit::solidImage(10, 10, 220);
	// States 1 and 2 are drawn, at columns 140 and 160; 0, -1 and 3 are skipped, so being nonzero
	// or positive is not enough to be shown.
	const int states[] = { 0, -1, 1, 2, 3 };
	for (int i = 0; i < 5; ++i) {
		addObject(100 + 20 * i, 300, 10, addFrame(img), 0, states[i]);
	}
	Canvas expected = Canvas::background();
	expected.paste(img, 140, 300);
	expected.paste(img, 160, 300);
	expectFrame(expected, "states");
}

// A mask pastes the clean background on screen rows y1 - 1 .. y2 - 1.
TEST_F(Compose, AMaskHidesTheObjectsBehindItAndNotThoseInFront) {
	const kit::Image far = kit::solidImage(60, 60, 210);
	const kit::Image near = kit::solidImage(20, 60, 211);
	addObject(100, 100, 30, addFrame(far));
	addObject(150, 100, 10, addFrame(near));
	// Depth 20 lies between the objects' 30 and 10, and the rectangle meets both: the far one in
	// columns 120 to 159, the near one in 150 to 169.
	addMask(0, 120, 110, 170, 140, 20);
	Canvas expected = Canvas::background();
	expected.paste(far, 100, 100);
	expected.restore(Canvas::background(), 120, 109, 170, 139);
	expected.paste(near, 150, 100);
	expectFrame(expected, "mask-between");
}

// A mask at the nearest object's depth is pasted over it; one farther than
// every object is never pasted.
TEST_F(Compose, AMaskIsPastedOverTheNearestObjectUnlessItLiesFarther) {
	const kit::Image img = kit::solidImage(40, 40, 212);
	addObject(300, 300, 15, addFrame(img));
	for (const int z : { 14, 15, 16 }) {
		// Only the mask is replaced from one depth to the next; the object stays in the table.
		// Without this the mask of depth 14 would still be pasted in the pass for 16.
		g->_boxesCountTable[0] = 0;
		addMask(0, 310, 310, 320, 350, z);
		Canvas expected = Canvas::background();
		expected.paste(img, 300, 300);
		if (z <= 15) {
			expected.restore(Canvas::background(), 310, 309, 320, 349);
		}
		expectFrame(expected, "mask-depth-" + std::to_string(z));
	}
}

TEST_F(Compose, AMaskLeavesEndColourMinusOneColoursTransparent) {
	struct Case {
		int startColor, endColor;
		int first, last; // the background colours through which the object shows
	};
	// The transparent run starts at startColor and holds endColor - 1 colours: 16 and 9 give 16 to
	// 23, 1 and 64 give 1 to 63. A first of 1 with a last of 0 is an empty run, so the whole
	// rectangle is restored.
	const Case cases[] = {
		{ 16, 9, 16, 23 },
		{ 16, 1, 1, 0 }, // pasted whole, like endColor 0
		{ 16, 0, 1, 0 },
		{ 1, 64, 1, 63 },
	};
	for (const Case &c : cases) {
		g->_sceneObjectsCount = 0;
		g->_boxesCountTable[0] = 0;
		const kit::Image img = kit::solidImage(100, 60, 214);
		addObject(200, 200, 20, addFrame(img));
		addMask(0, 210, 210, 280, 250, 20, c.startColor, c.endColor);
		Canvas expected = Canvas::background();
		expected.paste(img, 200, 200);
		expected.restore(Canvas::background(), 210, 209, 280, 249, c.first, c.last);
		expectFrame(expected, "mask-colour-run-" + std::to_string(c.startColor) + "-" + std::to_string(c.endColor));
	}
}

TEST_F(Compose, MasksOfTheCopiedGroupsAreNeverPasted) {
	const kit::Image img = kit::solidImage(40, 40, 215);
	addObject(300, 300, 15, addFrame(img));
	// Depth 10 is nearer than the object's 15, so in group 0 these masks would be pasted over it.
	addMask(10, 310, 310, 320, 350, 10);
	addMask(19, 310, 310, 320, 350, 10);
	Canvas expected = Canvas::background();
	expected.paste(img, 300, 300);
	expectFrame(expected, "mask-groups-10-to-19");
}

TEST_F(Compose, WithNoActiveObjectNoMaskIsPasted) {
	addObject(300, 300, 15, addFrame(kit::solidImage(4, 4, 216)), 0, 0);
	addMask(0, 0, 0, 639, 479, 0);
	// A mask would paste background on background here, so the picture would be the same with or
	// without it. The trace is what tells whether redrawObjectBoxes ran.
	DebugMaskScope mask(DBG_GAME);
	testing::internal::CaptureStdout();
	g->redrawObjects();
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.find("redrawObjectBoxes"), std::string::npos) << out;
}

TEST_F(Compose, MasksArePastedBetweenConsecutiveDrawnObjectsAndAfterTheLast) {
	addObject(0, 0, 30, addFrame(kit::solidImage(4, 4, 217)));
	// State 0 keeps this one out of the drawing, so objects 0 and 2 become neighbours. The masks
	// between them are asked for as (0, 2), and the last drawn object is paired with itself as (2,
	// 2).
	addObject(0, 0, 20, addFrame(kit::solidImage(4, 4, 217)), 0, 0);
	addObject(0, 0, 10, addFrame(kit::solidImage(4, 4, 217)));
	DebugMaskScope mask(DBG_GAME);
	testing::internal::CaptureStdout();
	g->redrawObjects();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		"Game::redrawObjectBoxes(0, 2)\nGame::redrawObjectBoxes(2, 2)\n");
}

class DemoScene : public DrawTest {
protected:
	kit::Image img = kit::solidImage(10, 10, 218);

	void SetUp() override {
		DrawTest::SetUp();
		// One frame serves all sixteen objects. Depths fall from 100 to 85, so the drawing order
		// is the table order, and the 10-wide squares stand 20 apart.
		const int frame = addFrame(img);
		for (int i = 0; i < 16; ++i) {
			addObject(20 * i, 100, 100 - i, frame);
		}
	}
	Canvas allButFifteenth(bool hidden) {
		Canvas c = Canvas::background();
		for (int i = 0; i < 16; ++i) {
			if (!hidden || i != 14) {
				c.paste(img, 20 * i, 100);
			}
		}
		return c;
	}
};

TEST_F(DemoScene, TheDemosFirstSceneNeverShowsItsFifteenthObject) {
	g->_isDemo = true;
	g->_sceneNumber = 1;
	DebugMaskScope mask(DBG_GAME);
	testing::internal::CaptureStdout();
	expectFrame(allButFifteenth(true), "demo-fifteenth");
	const std::string out = testing::internal::GetCapturedStdout();
	// If object 14 were skipped like an inactive one, the trace would hold (13, 15) instead.
	EXPECT_NE(out.find("Game::redrawObjectBoxes(14, 15)"), std::string::npos) << "it counts as drawn for the masks";
}

// The object is hidden only when both conditions hold, so each half breaks one: the demo on scene
// 2, then the full version on scene 1.
TEST_F(DemoScene, OtherScenesAndTheFullVersionShowIt) {
	g->_isDemo = true;
	g->_sceneNumber = 2;
	expectFrame(allButFifteenth(false), "demo-other-scene");
	g->_isDemo = false;
	g->_sceneNumber = 1;
	expectFrame(allButFifteenth(false), "full-first-scene");
}

class RefusedFrame : public DrawTest {
protected:
	kit::Image good = kit::solidImage(10, 10, 219);

	// Draws an object with the bad frame between two good ones; the bad one
	// is left out, the others drawn, and the report is on standard error.
	void expectLeftOut(int badFrame, const std::string &message, const std::string &name) {
		addObject(10, 10, 30, addFrame(good));
		// The caller's argument adds the bad frame before this body runs, so its table index is 0,
		// and addFrameStream sets hdr.num to 0 as well: the messages name frame 0.
		addObject(15, 15, 20, badFrame);
		addObject(20, 20, 10, addFrame(good));
		Canvas expected = Canvas::background();
		expected.paste(good, 10, 10);
		expected.paste(good, 20, 20);
		testing::internal::CaptureStderr();
		expectFrame(expected, name);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(message), std::string::npos) << err;
	}
};

TEST_F(RefusedFrame, OneLargerThanTheDecodeBufferIsReportedAndLeftOut) {
	// 300 x 233 pixels and the 4-byte header: 69904 bytes.
	expectLeftOut(addFrame(kit::solidImage(300, 233, 7)),
		"ERROR: The image of frame 0 expands to 69904 bytes, more than the 65535-byte decode buffer!",
		"refused-too-large");
}

TEST_F(RefusedFrame, OneWhoseStreamIsCutShortIsReportedAndLeftOut) {
	const std::vector<uint8> raw = frameImageBytes(kit::solidImage(40, 40, 7));
	std::vector<uint8> stream = kit::compressLzss(raw.data(), raw.size());
	// Cutting the tail leaves the announced length in the header as it was. The stream must hold
	// at least 16 bytes, or the unsigned subtraction would wrap to a huge size.
	stream.resize(stream.size() - 16);
	expectLeftOut(addFrameStream(stream, 40, 40), "ERROR: The image of frame 0 is shorter than its stream header announces!",
		"refused-cut-short");
}

TEST_F(RefusedFrame, OneWhoseImageHeaderAnnouncesMorePixelsIsReportedAndLeftOut) {
	std::vector<uint8> raw = frameImageBytes(kit::solidImage(10, 10, 7));
	raw[0] = 199; // 200 columns in 104 bytes
	// Packed after the change, so the stream expands completely; only the image's own header
	// disagrees with the 100 pixels behind it.
	const std::vector<uint8> stream = kit::compressLzss(raw.data(), raw.size());
	expectLeftOut(addFrameStream(stream, 10, 10), "ERROR: The image of frame 0 holds fewer pixels than its header announces!",
		"refused-short-image");
}

TEST_F(Compose, AfterPresentingThePictureIsTheCleanBackgroundAgain) {
	// From the top row to the bottom row of the screen.
	addObject(100, 0, 10, addFrame(kit::solidImage(50, 480, 230)));
	g->_currentBagAction = 2;
	DebugMaskScope mask(DBG_WIN16);
	testing::internal::CaptureStdout();
	g->redrawObjects();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "win16_stretchBits() 0,0 640,480\n");
	// The bitmap stores its height less one, so h + 1 is 480 rows. The object covered every one of
	// them, so a row the reset forgot would still hold colour 230.
	const size_t size = (size_t)(g->_bitmapBuffer1.h + 1) * g->_bitmapBuffer1.pitch;
	EXPECT_EQ(memcmp(g->_bitmapBuffer1.bits, g->_bitmapBuffer3.bits, size), 0);
	EXPECT_EQ(g->_previousBagAction, 2);
	// The platform keeps what was presented.
	Canvas expected = Canvas::background();
	expected.paste(kit::solidImage(50, 480, 230), 100, 0);
	std::string report;
	EXPECT_TRUE(compareImages(rgbOf(expected), shown(), "draw-presented", &report)) << report;
}

TEST_F(Compose, TheBlitCutsThePictureAtTheBottomEdge) {
	// 100 x 20, stored row r holding colour r + 1.
	std::vector<uint8> pixels(100 * 20);
	for (int r = 0; r < 20; ++r) {
		memset(&pixels[r * 100], r + 1, 100);
	}
	SceneBitmap bitmap = { 99, 19, 100, pixels.data() };
	// Colour 0 everywhere makes the pixels just left of and just above the blit, (599, 470) and
	// (600, 469), tell whether it stayed in its place.
	stub.fillRect(0, 0, kGameScreenWidth, kGameScreenHeight, 0);
	// The arguments give rows before columns: 20 high and 100 wide, put at row 470, column 600.
	// Rows are stored bottom-up, so the cut picture shows stored row 9, colour 10, on row 470 and
	// stored row 0, colour 1, on row 479.
	g->win16_stretchBits(&bitmap, 20, 100, 0, 0, 20, 100, 470, 600);
	// Ten rows of 40 columns fit; the copy keeps the bitmap's stored rows 0 to 9.
	const RgbImage pic = shown();
	EXPECT_EQ(pic.pixel(600, 470), stub.paletteEntry(10));
	EXPECT_EQ(pic.pixel(639, 479), stub.paletteEntry(1));
	EXPECT_EQ(pic.pixel(599, 470), stub.paletteEntry(0));
	EXPECT_EQ(pic.pixel(600, 469), stub.paletteEntry(0));
}

} // namespace
