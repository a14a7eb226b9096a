// An update of the dialogue screen asks the platform only for what changed
// since the last one, yet shows what drawing the whole screen shows: the
// picture and the device screen's half-size sampling alike.
#include "dialogue_fixtures.h"
#include "platform/input_map.h"

namespace {

struct Shown {
	std::vector<RgbImage> pictures;
	std::vector<RgbImage> screens;
	std::vector<int> rects;
	bool reachedClosing = false;
};

class Redraw : public DialogueTest {
protected:
	void SetUp() override {
		DialogueTest::SetUp();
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
		const std::map<int, int> keys = { { 4, kKeyDown }, { 9, kKeyUp }, { 12, kKeyDown }, { 14, kKeyLAlt },
			{ 30, kKeyDown }, { 34, kKeyDown }, { 37, kKeyUp }, { 41, kKeyLAlt } };
		for (int n = 1; n <= maxUpdates; ++n) {
			actions[n] = [this, &shown, &keys, whole, n] {
				shown.pictures.push_back(stub.presentedPicture());
				shown.screens.push_back(stub.deviceImage());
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
		if (i > 0 && whole.pictures[i].rgb == whole.pictures[i - 1].rgb && whole.screens[i].rgb == whole.screens[i - 1].rgb) {
			++unchanged;
			EXPECT_EQ(ours.rects[i], 0) << "update " << i + 1 << " changes nothing yet draws";
		}
	}
	// The owl-like speaker holds still for most of its updates.
	EXPECT_GE(unchanged, 8);
}

} // namespace
