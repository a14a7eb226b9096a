// Faulty dialogue data: whatever the files hold, the screen reads and writes
// inside its buffers, a failed check ends the conversation and the game goes
// on with nothing of the conversation left loaded.
#include <filesystem>
#include <functional>
#include "dialogue_fixtures.h"

namespace {

// Each test begins with a complete data directory, damages one thing, and plays a conversation
// over it. The helpers work for faults that stop the conversation before its first update as well
// as for those it survives.
class Recovery : public DialogueTest {
public:
	void SetUp() override {
		DialogueTest::SetUp();
		// Two entries make the step a choice, so setting it up does not say a line at once.
		writeDlg("intro End 1 x.wav -> Yes\nintro End 2 x.wav -> No\n");
	}

	void remove(const std::string &gameName) {
		std::filesystem::remove(kit::dataPath(data, gameName));
	}

	// Runs the conversation, leaving it after the first update; returns standard error.
	std::string run() {
		// Escape ends a conversation that reaches the screen. If a fault stops it earlier, no
		// update happens, this action does not run, and runDialogue() returns by itself.
		actions[1] = [this] { pressEscape(); };
		return stderrOf([this] { runDialogue(); });
	}

	void expectNothingLeftLoaded() {
		EXPECT_EQ(g->_dialogueFrameSpriteData, nullptr);
		EXPECT_EQ(g->_dialogueDescriptionBuffer, nullptr);
		// Only the loaded state is ruled out, as a fault may strike before the file is read.
		EXPECT_NE(g->_loadDialogueDataState, 2);
		EXPECT_EQ(g->_dialogueChoiceCounter, 0);
		for (int i = 0; i < Game::kDialogueSpriteCount; ++i) {
			EXPECT_EQ(g->_dialogueSpriteFrameCountTable[i], 0);
			// Walks every slot, not just those below the frame count: the count is 0 by now and
			// would hide a pointer left behind. ASSERT leaves this helper at the first one found.
			for (int j = 0; j < Game::kDialogueSpriteFrames; ++j) {
				ASSERT_EQ(g->_dialogueSpriteDataTable[i][j], nullptr) << i << "," << j;
			}
		}
		for (int i = 0; i < 128; ++i) {
			ASSERT_EQ(g->_keysPressed[i], 0) << i;
		}
	}
};

// The same picture `count` times over, for cases where only the number or the size of the frames
// matters.
std::vector<kit::Image> frames(int count, int w, int h) {
	return std::vector<kit::Image>(count, patternImage(w, h, 130, 20));
}

// One fault and its outcome.
struct FaultCase {
	const char *name;
	// Damages the data files while no Game exists; null when the files stay whole.
	std::function<void(Recovery &)> beforeStart;
	// Alters the Game once it is made, for faults in the request itself; null for the others.
	std::function<void(Game &)> afterStart;
	// The check text or message reported.
	std::string report;
	// Whether the screen still showed the conversation.
	bool shown;
};

// count entries of the step "intro".
std::string introLines(int count) {
	std::string text;
	for (int i = 0; i < count; ++i) {
		// All entries share the step's id, so the count picks the limit that is hit: 41 fail at
		// the entry table while the file is read, 11 fit there and fail at the ten choices of a
		// step.
		text += "intro End 1 x.wav -> Line\n";
	}
	return text;
}

// Words joined by single blanks, with none at the end; 40 words make 199 characters, more than the
// table of line breaks can serve.
std::string mmmm(int words) {
	std::string text;
	for (int i = 0; i < words; ++i) {
		text += (i ? " " : "") + std::string("mmmm");
	}
	return text;
}

// The oversized images pass their limits by pixel count: 200 x 200 is 40000 against 25000 bytes
// for the frame image, and 210 x 200 is 42000 against 40535 for a portrait frame. The 106 portrait
// frames are only 4 x 4, so that their number fails and not their size.
std::vector<FaultCase> faultCases() {
	return {
		{ "the frame image is missing", [](Recovery &t) { t.remove("..\\wgp\\frame.spr"); }, nullptr, "frame.spr", false },
		{ "the frame image expands past its part of the buffer",
			[](Recovery &t) { t.write("..\\wgp\\frame.spr", kit::writePackedImage(patternImage(200, 200, 100, 30))); }, nullptr,
			"The expanded frame image must fit in the first 25000 bytes of _tempDecodeBuffer", false },
		{ "the frame image stream is cut short",
			[](Recovery &t) {
				std::vector<uint8> bytes = kit::writePackedImage(t.frameImage);
				bytes.resize(bytes.size() / 2);
				t.write("..\\wgp\\frame.spr", bytes);
			},
			nullptr, "The expanded frame image must fit in the first 25000 bytes of _tempDecodeBuffer", false },
		{ "the frame image file is only its prefix", [](Recovery &t) { t.write("..\\wgp\\frame.spr", { 0, 0 }); }, nullptr,
			"The expanded frame image must fit in the first 25000 bytes of _tempDecodeBuffer", false },
		{ "a portrait frame expands past its part of the buffer",
			[](Recovery &t) { t.writeSprite(t.sprite2, frames(1, 210, 200)); }, nullptr,
			"An expanded portrait frame must fit in the 40535 bytes from offset 25000 of _tempDecodeBuffer", false },
		{ "a portrait has more frames than its table", [](Recovery &t) { t.writeSprite(t.sprite1, frames(106, 4, 4)); }, nullptr,
			"n <= kDialogueSpriteFrames", false },
		{ "the file has more entries than the table",
			[](Recovery &t) { t.writeDlg(introLines(41)); },
			nullptr, "_dialogueChoiceSize < NUM_DIALOG_ENTRIES", false },
		{ "a step has more choices than the screen",
			[](Recovery &t) { t.writeDlg(introLines(11)); },
			nullptr, "_dialogueChoiceCounter < NUM_DIALOG_CHOICES", false },
		{ "a text needs more line breaks than its table",
			[](Recovery &t) { t.writeDlg("intro End 1 x.wav -> " + mmmm(40) + "\nintro End 2 x.wav -> No\n"); }, nullptr,
			"substringCount < 8", false },
		{ "the request names no speaker", nullptr, [](Game &g) { g._scriptDialogSprite1 = nullptr; },
			"A dialogue request names its step, its file and both speakers", false },
		// Told as a missing file, with who named it, and not as a missing step too.
		{ "the file is missing", [](Recovery &t) { t.remove(t.dialogFile); }, nullptr,
			"ERROR: Unable to open '..\\dlg\\talk.dlg'!\nthe dialogue 'intro' names it as its file; it is looked for as 'dlg/talk.dlg' in the data "
			"directory, letter case aside\n", false },
		{ "the first step has no entries", [](Recovery &t) { t.dialogId = "elsewhere"; }, nullptr,
			"WARNING: Dialogue '..\\dlg\\talk.dlg' has no step 'elsewhere'!", false },
		{ "a portrait is missing", [](Recovery &t) { t.remove(t.sprite2); }, nullptr, "right.spr", true },
		{ "a portrait file is cut short",
			[](Recovery &t) {
				std::vector<uint8> bytes = kit::writeSpr(kit::SpriteSet{ { kit::Motion{ { kit::Frame{ patternImage(50, 70, 160, 20), 1, 0, 0 },
					kit::Frame{ patternImage(50, 70, 160, 20, 1), 0, 0, 0 } } } } });
				// Cuts into the second frame only; the first stays whole, hence "1 of its 2
				// frames".
				bytes.resize(bytes.size() - 20);
				t.write(t.sprite2, bytes);
			},
			nullptr, "ERROR: Portrait file '..\\wgp\\right.spr' ends after 1 of its 2 frames!", true },
		{ "a portrait file has another signature",
			[](Recovery &t) {
				std::vector<uint8> bytes = kit::writeSpr(kit::SpriteSet{ { kit::Motion{ { kit::Frame{ patternImage(50, 70, 160, 20), 0, 0, 0 } } } } });
				// The signature is read low byte first, so 0x34 and 0x12 are reported as 1234.
				bytes[0] = 0x34;
				bytes[1] = 0x12;
				t.write(t.sprite2, bytes);
			},
			nullptr, "ERROR: Invalid spr format 1234!", true },
	};
}

TEST_F(Recovery, FaultyDataEndsTheConversationOrIsBorneAndNothingStaysLoaded) {
	for (const FaultCase &c : faultCases()) {
		SCOPED_TRACE(c.name);
		// GoogleTest has already run SetUp() once, so each round closes the previous fixture
		// before opening a fresh one, and the last round is closed by GoogleTest. Members that
		// SetUp() may leave alone are reset by hand; dialogId is among them because one case
		// changes it.
		TearDown();
		updates.clear();
		actions.clear();
		dialogId = "intro";
		SetUp();
		if (c.beforeStart) {
			c.beforeStart(*this);
		}
		start();
		if (c.afterStart) {
			c.afterStart(*g);
		}
		// A key held down beforehand, so that the check for released keys has something to find.
		g->_keysPressed[13] = 1;
		const std::string err = run();
		EXPECT_NE(err.find(c.report), std::string::npos) << err;
		EXPECT_EQ(updates.size(), c.shown ? 1u : 0u);
		// Stays 0 both when a fault stops the conversation and when Escape leaves it.
		EXPECT_EQ(g->_dialogueEndedFlag, 0);
		expectNothingLeftLoaded();
	}
}

TEST_F(Recovery, AMissingPortraitLeavesTheFrameEmptyAndACutShortOneKeepsItsWholeFrames) {
	remove(sprite2);
	start();
	keepPictures = { 1 };
	actions[1] = [this] { pressEscape(); };
	// Starts at -1, so that a count of 0 can only come from the game's table.
	int loadedFrames[3] = { -1, -1, -1 };
	// The counts are read during the update because the table is cleared once the conversation
	// ends.
	actions[1] = [&] {
		for (int i = 0; i < 3; ++i) {
			loadedFrames[i] = g->_dialogueSpriteFrameCountTable[i];
		}
		pressEscape();
	};
	stderrOf([this] { runDialogue(); });
	EXPECT_EQ(loadedFrames[0], 2);
	EXPECT_EQ(loadedFrames[1], 0);
	EXPECT_EQ(loadedFrames[2], 3);
	// The frame image alone where the portrait would be: the expected
	// screen with a portrait of the frame image's own pixels.
	portraits[1] = { frameImage };
	ExpectedScreen e;
	// The first choice is highlighted, since a step with several lines starts with choice 0
	// selected.
	e.lines = { { "Yes", true }, { "No", false } };
	expectPicture(1, e, "no-portrait");
}

} // namespace
