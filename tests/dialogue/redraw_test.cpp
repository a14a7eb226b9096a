// An update of the dialogue screen asks the platform only for what changed
// since the last one, yet shows what drawing the whole screen shows: the
// picture and the device screen's half-size sampling alike.
#include "dialogue_fixtures.h"
#include "platform/input_map.h"

namespace {

struct Shown {
	std::vector<RgbImage> pictures;
	std::vector<RgbImage> screens;
	// The rectangles the three drawing steps copy after the whole screen,
	// in order: the frame image, the portrait frame, the text area.
	std::vector<std::vector<Rect>> copied;
	std::vector<int> rects;
	bool reachedLeft = false;
	bool reachedClosing = false;
};

// The device screen after the three drawing steps: each rectangle they
// copy, the whole screen first, presented in turn from its own corner.
RgbImage presentedInTurn(const RgbImage &picture, const std::vector<Rect> &copied) {
	RgbImage screen(picture.w / 2, picture.h / 2);
	std::vector<Rect> rects = { { 0, 0, picture.w, picture.h } };
	rects.insert(rects.end(), copied.begin(), copied.end());
	for (const Rect &r : rects) {
		for (int k = 0; k < r.h / 2; ++k) {
			for (int m = 0; m < r.w / 2; ++m) {
				screen.setPixel(r.x / 2 + m, r.y / 2 + k, picture.pixel(r.x + 2 * m, r.y + 2 * k));
			}
		}
	}
	return screen;
}

class Redraw : public DialogueTest {
protected:
	void SetUp() override {
		DialogueTest::SetUp();
		// A scene whose neighbouring pixels differ, so that a part presented
		// from the wrong corner shows.
		kit::Picture scene;
		scene.w = kGameScreenWidth;
		scene.h = kGameScreenHeight;
		for (int i = 1; i < 256; ++i) {
			scene.palette[i] = kit::Color{ (uint8)(i * 5), (uint8)(i * 11), (uint8)(255 - i) };
		}
		scene.palette[kSelectedIndex] = kit::Color{ 255, 246, 202 };
		scene.palette[kUnselectedIndex] = kit::Color{ 250, 198, 109 };
		scene.pixels.resize((size_t)scene.w * scene.h);
		for (int y = 0; y < scene.h; ++y) {
			for (int x = 0; x < scene.w; ++x) {
				scene.pixels[(size_t)y * scene.w + x] = (uint8)(1 + (x + 3 * y) % 61);
			}
		}
		write("..\\wgp\\scene.wgp", kit::writeWgp(scene));
		write("..\\wav\\short.wav", speechWav(120));
		// The right speaker holds still over three frames, as a slow blink
		// does: equal frames in blocks of their own.
		const kit::Image still = patternImage(50, 70, 160, 20, 0);
		portraits[1] = { still, still, still, patternImage(50, 70, 160, 20, 1) };
		writeSprite(sprite2, portraits[1]);
		// Steps on both sides, a step said at once, the highlight moved both
		// ways, a line long enough to break, and the closing animation.
		writeDlg("intro Goto jsay ..\\wav\\short.wav -> Hello there, how are you on this long and quiet evening, my friend?\n"
			"intro Goto pick ..\\wav\\short.wav -> Go away\n"
			"jsay Goto pick ..\\wav\\short.wav -> I am fine\n"
			"pick End 3 x.wav -> Three\n"
			"pick End 100 ..\\wav\\short.wav -> A hug\n"
			"pick Goto intro x.wav -> Again\n");
	}

	// One conversation; with `whole`, the screen is forgotten after every
	// update, so that every update draws everything.
	Shown play(bool whole) {
		Shown shown;
		updates.clear();
		actions.clear();
		const size_t rectsBefore = stub.presentedRects.size();
		const std::map<int, int> keys = { { 4, kKeyDown }, { 9, kKeyUp }, { 14, kKeyLAlt },
			{ 30, kKeyDown }, { 34, kKeyDown }, { 37, kKeyUp }, { 41, kKeyLAlt } };
		for (int n = 1; n <= maxUpdates; ++n) {
			actions[n] = [this, &shown, &keys, whole, n] {
				shown.pictures.push_back(stub.presentedPicture());
				shown.screens.push_back(stub.deviceImage());
				std::vector<Rect> copied = { g->_dialogueShown.frameRect, g->_dialogueShown.portraitRect };
				if (g->_dialogueSpriteIndex != 2) {
					copied.push_back(g->_dialogueTextRect);
				}
				shown.copied.push_back(copied);
				shown.reachedLeft = shown.reachedLeft || g->_dialogueSpriteIndex == 0;
				shown.reachedClosing = shown.reachedClosing || g->_dialogueSpriteIndex == 2;
				auto key = keys.find(n);
				if (key != keys.end()) {
					tap(key->second);
				}
				if (whole) {
					g->_dialogueShown.valid = false;
				}
			};
		}
		runDialogue();
		shown.rects.assign(stub.presentedRects.begin() + rectsBefore, stub.presentedRects.end());
		return shown;
	}
};

TEST_F(Redraw, EveryUpdateShowsWhatAWholeRedrawShowsAndAnUpdateThatChangesNothingDrawsNothing) {
	start();
	// The palette's whole presentation is used up before either conversation.
	stub.updateScreen();
	const Shown ours = play(false);
	const Shown whole = play(true);
	ASSERT_TRUE(whole.reachedLeft);
	ASSERT_TRUE(whole.reachedClosing);
	EXPECT_EQ(g->_dialogueEndedFlag, 1);
	ASSERT_EQ(ours.pictures.size(), whole.pictures.size());
	ASSERT_EQ(ours.rects.size(), ours.pictures.size());
	int unchanged = 0;
	for (size_t i = 0; i < whole.pictures.size(); ++i) {
		const std::string name = "redraw-" + std::to_string(i + 1);
		std::string report;
		EXPECT_TRUE(compareImages(whole.pictures[i], ours.pictures[i], name + "-picture", &report)) << "update " << i + 1 << ": " << report;
		EXPECT_TRUE(compareImages(whole.screens[i], ours.screens[i], name + "-screen", &report)) << "update " << i + 1 << ": " << report;
		EXPECT_TRUE(compareImages(presentedInTurn(whole.pictures[i], whole.copied[i]), whole.screens[i], name + "-in-turn", &report))
			<< "update " << i + 1 << ": " << report;
		if (i > 0 && whole.pictures[i].rgb == whole.pictures[i - 1].rgb && whole.screens[i].rgb == whole.screens[i - 1].rgb) {
			++unchanged;
			EXPECT_EQ(ours.rects[i], 0) << "update " << i + 1 << " changes nothing yet draws";
		}
	}
	// The owl-like speaker holds still for most of its updates.
	EXPECT_GE(unchanged, 8);
}

} // namespace
