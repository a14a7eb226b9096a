// The scene behind the conversation: drawn as it was last shown, darkened.
#include <cstdlib>
#include <cstring>
#include "dialogue_fixtures.h"

namespace {

class Background : public DialogueTest {
public:
	int addFrame(const kit::Image &img) {
		const std::vector<uint8> raw = kit::encodeFrameImage(img);
		const std::vector<uint8> stream = kit::compressLzss(raw.data(), raw.size());
		const int i = g->_sceneObjectFramesCount++;
		SceneObjectFrame &f = g->_sceneObjectFramesTable[i];
		f.data = (uint8 *)malloc(stream.size());
		memcpy(f.data, stream.data(), stream.size());
		f.dataSize = (uint32)stream.size();
		f.hdr.w = (int16)img.w;
		f.hdr.h = (int16)img.h;
		return i;
	}

	// An object whose tick began at (xPrev, yPrev) with frame frameNumPrev
	// and has since moved, changed frame and mirror mode.
	SceneObject &addObject(int xPrev, int yPrev, int z, int frameNumPrev, int flipPrev, int statePrev) {
		SceneObject &so = g->_sceneObjectsTable[g->_sceneObjectsCount++];
		memset(&so, 0, sizeof(so));
		so.xPrev = (int16)xPrev;
		so.yPrev = (int16)yPrev;
		so.x = (int16)(xPrev + 37);
		so.y = (int16)(yPrev + 11);
		so.z = so.zPrev = (int16)z;
		so.frameNumPrev = (int16)frameNumPrev;
		so.frameNum = (int16)((frameNumPrev + 1) % g->_sceneObjectFramesCount);
		so.flipPrev = (int16)flipPrev;
		so.flip = (int16)(2 - flipPrev);
		so.statePrev = (int16)statePrev;
		so.state = 1;
		return so;
	}
};

std::vector<uint8> sceneCanvas() {
	std::vector<uint8> c((size_t)kGameScreenWidth * kGameScreenHeight);
	for (int y = 0; y < kGameScreenHeight; ++y) {
		for (int x = 0; x < kGameScreenWidth; ++x) {
			c[(size_t)y * kGameScreenWidth + x] = (uint8)sceneColour(x, y);
		}
	}
	return c;
}

void pasteInto(std::vector<uint8> &canvas, const kit::Image &img, int x0, int y0, bool mirrored) {
	for (int y = 0; y < img.h; ++y) {
		for (int x = 0; x < img.w; ++x) {
			const uint8 c = img.at(mirrored ? img.w - 1 - x : x, y);
			if (c != 0) {
				canvas[(size_t)(y0 + y) * kGameScreenWidth + x0 + x] = c;
			}
		}
	}
}

TEST_F(Background, ObjectsAreDrawnWithTheFieldsTheirTickBeganWithMasksIncluded) {
	writeDlg("intro End 1 x.wav -> Yes\nintro End 2 x.wav -> No\n");
	start();
	const kit::Image far = patternImage(40, 30, 70, 20);
	const kit::Image near = patternImage(20, 24, 200, 30, 3);
	const int farFrame = addFrame(far);
	const int nearFrame = addFrame(near);
	addObject(150, 60, 20, farFrame, 2, 1);
	addObject(400, 300, 10, nearFrame, 0, 2);
	// Not drawn: its tick began inactive.
	addObject(500, 100, 5, farFrame, 0, 0);
	// A mask between the two objects, over the far one's right part.
	Box &mask = g->_boxesTable[0][g->_boxesCountTable[0]++];
	mask.x1 = 175;
	mask.x2 = 200;
	mask.y1 = 51;
	mask.y2 = 80;
	mask.state = 2;
	mask.z = 15;
	keepPictures = { 1, 2 };
	actions[2] = [this] { pressEscape(); };
	runDialogue();

	ExpectedScreen e;
	e.lines = { { "Yes", true }, { "No", false } };
	e.scene = sceneCanvas();
	pasteInto(e.scene, far, 150, 60, true);
	for (int y = 50; y <= 79; ++y) {
		for (int x = 175; x <= 200; ++x) {
			e.scene[(size_t)y * kGameScreenWidth + x] = (uint8)sceneColour(x, y);
		}
	}
	pasteInto(e.scene, near, 400, 300, false);
	expectPicture(1, e, "objects");
	e.frame = 1;
	expectPicture(2, e, "objects-again");

	// The animated object's area is clean again in the working picture; the
	// frozen one is drawn the same way at every update, so it stays.
	const SceneBitmap &work = g->_bitmapBuffer1;
	const SceneBitmap &clean = g->_bitmapBuffer3;
	for (int y = 60; y < 90; ++y) {
		const int row = work.h - y;
		EXPECT_EQ(0, memcmp(work.bits + row * work.pitch + 150, clean.bits + row * clean.pitch + 150, 40)) << "screen row " << y;
	}
	const int nearRow = work.h - 310;
	EXPECT_NE(0, memcmp(work.bits + nearRow * work.pitch + 400, clean.bits + nearRow * clean.pitch + 400, 20));
}

// The scene's picture may be of any size the loader accepts: the dialogue
// shows it as the scene does, from the top-left corner and cut to the
// screen, and reads nothing outside its rows.
TEST_F(Background, PicturesOfOtherSizesAreShownAtTheirOwnSize) {
	const struct {
		int w, h;
	} sizes[] = { { 700, 440 }, { 320, 200 } };
	for (const auto &size : sizes) {
		SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
		TearDown();
		SetUp();
		write("..\\wgp\\scene.wgp", sceneWgpOfSize(size.w, size.h));
		writeDlg("intro End 1 x.wav -> Yes\nintro End 2 x.wav -> No\n");
		start();
		updates.clear();
		pictures.clear();
		keepPictures = { 1 };
		actions[1] = [this] { pressEscape(); };
		runDialogue();

		ExpectedScreen e;
		e.lines = { { "Yes", true }, { "No", false } };
		e.scene.assign((size_t)kGameScreenWidth * kGameScreenHeight, 0);
		for (int y = 0; y < MIN(size.h, (int)kGameScreenHeight); ++y) {
			for (int x = 0; x < MIN(size.w, (int)kGameScreenWidth); ++x) {
				e.scene[(size_t)y * kGameScreenWidth + x] = (uint8)sceneColour(x, y);
			}
		}
		expectPicture(1, e, "picture-" + std::to_string(size.w));
	}
}

} // namespace
