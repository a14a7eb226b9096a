// DLG files read into the entry table, and steps chosen from it.
#include <string>
#include <vector>
#include "dialogue_fixtures.h"
#include "audio/mixer.h"

namespace {

// One row of the game's entry table, copied out by value so that it can be compared by content and
// outlives unloadDialogueData().
struct Entry {
	std::string id;
	bool gotoFlag;
	std::string nextId;
	std::string speechSoundFile;
	std::string text;
};

// EXPECT_EQ on two vectors of entries needs this. A field left out here would go unchecked in
// every parse case.
bool operator==(const Entry &a, const Entry &b) {
	return a.id == b.id && a.gotoFlag == b.gotoFlag && a.nextId == b.nextId && a.speechSoundFile == b.speechSoundFile && a.text == b.text;
}

// Lets GoogleTest print a failed comparison as fields instead of raw bytes. The text stands in
// quotes so that blanks at its end can be seen.
std::ostream &operator<<(std::ostream &os, const Entry &e) {
	return os << "{" << e.id << ", " << (e.gotoFlag ? "Goto" : "not Goto") << ", " << e.nextId << ", " << e.speechSoundFile << ", \"" << e.text << "\"}";
}

// One text and what loading it must give. The name also becomes the test's name through
// caseName(), so two names must still differ once their punctuation is dropped.
struct ParseCase {
	const char *name;
	// "\n" is written as CR LF.
	std::string text;
	// In file order; the comparison covers count and order as well as the fields.
	std::vector<Entry> entries;
	// What standard error must say, the place of a report included; empty: nothing.
	std::string report;
};

// A comment is blanked out character by character: in "Hi // note" the seven characters of "//
// note" become seven blanks, so the text is "Hi " and seven more. At the end of a file a lone
// token goes silently, while an entry with more of its fields, such as "b Goto c", is dropped with
// a warning. A wrong keyword or arrow costs no entry: the word found there is consumed in its
// place, so "s.wav Hi there" leaves "there" as the text.
const ParseCase kParseCases[] = {
	{ "an entry gives its five fields", "intro Goto second hello.wav -> Hello there\n",
		{ { "intro", true, "second", "hello.wav", "Hello there" } }, "" },
	{ "End is not a Goto", "intro End 7 bye.wav -> Bye\n", { { "intro", false, "7", "bye.wav", "Bye" } }, "" },
	{ "a last line without a line end runs to the end of the file", "a End 1 s.wav -> runs to the end",
		{ { "a", false, "1", "s.wav", "runs to the end" } }, "" },
	{ "blanks inside and after the text are kept, those after the arrow are not", "a End 1 s.wav ->    two  spaces  kept  \n",
		{ { "a", false, "1", "s.wav", "two  spaces  kept  " } }, "" },
	{ "comments leave no trace but blanks at the end of a text", "; a comment\na End 1 s.wav -> Hi // note\n  ; another\nb End 2 t.wav -> There\n",
		{ { "a", false, "1", "s.wav", "Hi " + std::string(7, ' ') }, { "b", false, "2", "t.wav", "There" } }, "" },
	{ "an entry may spread over lines up to its arrow", "a\nGoto\n\tb s.wav\n->  Text\n", { { "a", true, "b", "s.wav", "Text" } }, "" },
	{ "the backquote separates tokens", "a`End`1`s.wav`->`Hi there\n", { { "a", false, "1", "s.wav", "Hi there" } }, "" },
	{ "a trailing token is not an entry", "a End 1 s.wav -> Hi\nstray", { { "a", false, "1", "s.wav", "Hi" } }, "" },
	{ "keywords are case-sensitive and a wrong one is reported but kept", "a goto b s.wav -> Hi\n",
		{ { "a", false, "b", "s.wav", "Hi" } }, "ERROR: Unexpected token 4!\n..\\dlg\\talk.dlg:1: \"goto\" is neither Goto nor End; "
		"an entry is ID Goto|End NEXT SOUND -> TEXT (keywords keep their case)\n" },
	{ "a missing arrow is reported and the word in its place is taken for it", "a Goto b s.wav Hi there\n",
		{ { "a", true, "b", "s.wav", "there" } }, "ERROR: Unexpected token 4!\n..\\dlg\\talk.dlg:1: \"Hi\" stands where \"->\" belongs; "
		"an entry is ID Goto|End NEXT SOUND -> TEXT\n" },
	{ "an arrow in the keyword's place is reported", "a -> b s.wav -> Hi\n", { { "a", false, "b", "s.wav", "Hi" } }, "ERROR: Unexpected token 2!\n"
		"..\\dlg\\talk.dlg:1: \"->\" is neither Goto nor End; an entry is ID Goto|End NEXT SOUND -> TEXT (keywords keep their case)\n" },
	{ "an empty file has no entries", "", {}, "" },
	{ "blanks and comments only have no entries", "; nothing\n\n   \n// at all\n", {}, "" },
	{ "an entry cut short by the end of the text is dropped", "a End 1 s.wav -> Hi\nb Goto c", { { "a", false, "1", "s.wav", "Hi" } },
		"WARNING: Dialogue entry 'b' is cut short by the end of the text!\n..\\dlg\\talk.dlg:2: at the end of the text\n" },
};

class DlgParser : public DialogueTest, public testing::WithParamInterface<ParseCase> {};

// Loads each text straight through loadDialogueData(), without running the screen, then unloads it
// and checks that nothing stays behind.
TEST_P(DlgParser, ReadsTheEntriesOfTheText) {
	const ParseCase &c = GetParam();
	writeDlg(c.text);
	// Loading also sets up the step named by the request. An id that no case uses keeps choices
	// and speech out of the test, and the load must still report nothing about it.
	dialogId = "no such step";
	start();
	const std::string err = stderrOf([this] { g->loadDialogueData(dialogFile.c_str()); });
	// Copied before the unload below, which sets the entry count back to 0.
	std::vector<Entry> entries;
	for (int i = 0; i < g->_dialogueChoiceSize; ++i) {
		const DialogueChoice &dc = g->_dialogueChoiceData[i];
		entries.push_back({ dc.id, dc.gotoFlag, dc.nextId, dc.speechSoundFile, dc.text });
	}
	EXPECT_EQ(entries, c.entries) << c.name;
	// Silence needs a comparison of its own, since searching for an empty string succeeds in any
	// output.
	if (c.report.empty()) {
		EXPECT_EQ(err, "") << c.name;
	} else {
		EXPECT_NE(err.find(c.report), std::string::npos) << c.name << ": " << err;
	}
	// The state is 2 while a file is loaded and 1 after an unload or a failed load.
	EXPECT_EQ(g->_loadDialogueDataState, 2);
	g->unloadDialogueData();
	EXPECT_EQ(g->_dialogueDescriptionBuffer, nullptr);
	EXPECT_EQ(g->_loadDialogueDataState, 1);
	EXPECT_EQ(g->_dialogueChoiceSize, 0);
}

// GoogleTest takes only letters, digits and underscores in these names: blanks turn into
// underscores and the rest is dropped, so "case-sensitive and" gives "casesensitive_and".
std::string caseName(const testing::TestParamInfo<ParseCase> &info) {
	std::string name;
	for (const char *p = info.param.name; *p; ++p) {
		// The cast matters because isalnum() is undefined for a negative char.
		if (isalnum((unsigned char)*p)) {
			name += *p;
		} else if (*p == ' ') {
			name += '_';
		}
	}
	return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, DlgParser, testing::ValuesIn(kParseCases), caseName);

std::string entries(int count, const std::string &id = "a") {
	std::string text;
	for (int i = 0; i < count; ++i) {
		text += id + " End " + std::to_string(i) + " s.wav -> Line " + std::to_string(i) + "\n";
	}
	return text;
}

TEST_F(DialogueTest, AFileOfExactlyFortyEntriesLoadsAndAFortyFirstIsAFailedCheck) {
	writeDlg(entries(40, "a"));
	// writeDlg() writes to the file dialogFile names, so the name is switched for the second file
	// and then put back.
	dialogFile = "..\\dlg\\more.dlg";
	writeDlg(entries(41, "a"));
	dialogFile = "..\\dlg\\talk.dlg";
	// Forty entries of one id would break the limit of ten choices if loading set up their step,
	// so the request names an id the file lacks.
	dialogId = "none";
	start();
	g->loadDialogueData("..\\dlg\\talk.dlg");
	EXPECT_EQ(g->_dialogueChoiceSize, 40);
	std::string err = stderrOf([this] {
		EXPECT_THROW(g->loadDialogueData("..\\dlg\\more.dlg"), CheckFailure);
	});
	EXPECT_NE(err.find("_dialogueChoiceSize < NUM_DIALOG_ENTRIES"), std::string::npos) << err;
	// The check fails before a forty-first entry is counted, and the text loaded by then can still
	// be unloaded.
	EXPECT_EQ(g->_dialogueChoiceSize, 40);
	g->unloadDialogueData();
	EXPECT_EQ(g->_dialogueDescriptionBuffer, nullptr);
}

// A good load comes first, with a step that exists, so that the text, the entries and the choices
// all have something to lose when the second load fails.
TEST_F(DialogueTest, AMissingFileLeavesNoTextAndNoEntries) {
	writeDlg(entries(2));
	dialogId = "a";
	start();
	g->loadDialogueData(dialogFile.c_str());
	ASSERT_EQ(g->_dialogueChoiceCounter, 2);
	const std::string err = stderrOf([this] { g->loadDialogueData("..\\dlg\\missing.dlg"); });
	EXPECT_NE(err.find("missing.dlg"), std::string::npos) << err;
	EXPECT_EQ(g->_dialogueDescriptionBuffer, nullptr);
	EXPECT_EQ(g->_loadDialogueDataState, 1);
	EXPECT_EQ(g->_dialogueChoiceSize, 0);
	EXPECT_EQ(g->_dialogueChoiceCounter, 0);
}

// The two entries of "a" are parted by one of "b", which shows that a step is gathered from the
// whole table and not from neighbouring lines.
TEST_F(DialogueTest, AStepIsEveryEntryWithItsIdInFileOrder) {
	writeDlg("a End 1 x.wav -> First\nb Goto a s.wav -> Other\na Goto b y.wav -> Second\n");
	write("s.wav", speechWav(100));
	dialogId = "A";
	start();
	g->loadDialogueData(dialogFile.c_str());
	// Ids are compared exactly: "A" is no step.
	EXPECT_EQ(g->_dialogueChoiceCounter, 0);
	g->setupDialog("a");
	ASSERT_EQ(g->_dialogueChoiceCounter, 2);
	EXPECT_STREQ(g->_dialogueChoiceText[0], "First");
	EXPECT_FALSE(g->_dialogueChoiceGotoFlag[0]);
	EXPECT_STREQ(g->_dialogueChoiceNextId[0], "1");
	EXPECT_STREQ(g->_dialogueChoiceText[1], "Second");
	EXPECT_TRUE(g->_dialogueChoiceGotoFlag[1]);
	EXPECT_STREQ(g->_dialogueChoiceSpeechSoundFile[1], "y.wav");
	EXPECT_EQ(g->_dialogueChoiceSelected, 0);
	// With two lines to choose from, setting up the step starts no sound.
	EXPECT_EQ(g->_mixerSoundId, Mixer::kDefaultSoundId);

	// Set to a value other than 0 so that the reset by setupDialog() shows.
	g->_dialogueSpeechIndex = 1;
	g->setupDialog("b");
	ASSERT_EQ(g->_dialogueChoiceCounter, 1);
	EXPECT_EQ(g->_dialogueSpeechIndex, 0);
	// A single line is said at once.
	EXPECT_EQ(g->_dialogueChoiceSelected, 1);
	EXPECT_TRUE(g->_mixer->isSoundPlaying(g->_mixerSoundId));
	g->unloadDialogueData();
}

// Both steps fit in one file, 21 entries against a limit of 40, so the limit on choices is the one
// that fails.
TEST_F(DialogueTest, AStepOfElevenChoicesIsAFailedCheck) {
	writeDlg(entries(10, "ten") + entries(11, "eleven"));
	dialogId = "none";
	start();
	g->loadDialogueData(dialogFile.c_str());
	g->setupDialog("ten");
	EXPECT_EQ(g->_dialogueChoiceCounter, 10);
	const std::string err = stderrOf([this] { EXPECT_THROW(g->setupDialog("eleven"), CheckFailure); });
	EXPECT_NE(err.find("_dialogueChoiceCounter < NUM_DIALOG_CHOICES"), std::string::npos) << err;
	// The eleventh choice is refused before it is counted.
	EXPECT_EQ(g->_dialogueChoiceCounter, 10);
	g->unloadDialogueData();
}

TEST_F(DialogueTest, TheTracesNameEveryChoiceAdded) {
	writeDlg("jo Goto b x.wav -> Hello there\njo End 3 y.wav -> Bye\n");
	dialogId = "jo";
	start();
	// Switched on after start(), so that the captured output holds the traces of the load alone.
	// The destructor puts the old mask back when the test ends.
	DebugMaskScope mask(DBG_DIALOGUE);
	testing::internal::CaptureStdout();
	g->loadDialogueData(dialogFile.c_str());
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Game::loadDialogueData(..\\dlg\\talk.dlg)"), std::string::npos) << out;
	EXPECT_NE(out.find("Game::setupDialog('jo')"), std::string::npos) << out;
	EXPECT_NE(out.find("Add dialog choice goto 1 nextId b speechSoundFile x.wav text \"Hello there\""), std::string::npos) << out;
	EXPECT_NE(out.find("Add dialog choice goto 0 nextId 3 speechSoundFile y.wav text \"Bye\""), std::string::npos) << out;
	EXPECT_EQ(g->_dialogueSpriteIndex, 0);
	g->unloadDialogueData();
}

} // namespace
