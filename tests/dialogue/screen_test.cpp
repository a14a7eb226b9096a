// The dialogue screen as the player sees and hears it, run as its own loop
// on the headless platform.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "dialogue_fixtures.h"
#include "audio/mixer.h"
#include "platform/input_map.h"

namespace {

// Plays whole conversations through the dialogue loop and checks what each update showed, sounded
// and left behind. A test writes a script whose lines hold a step id, End or Goto with its
// argument, a wav and a text, calls start(), and then fills the hooks before runDialogue() blocks
// until the conversation is over. The hooks actions and keepPictures count updates from 1, while
// the records in updates count from 0. Input given in action n therefore shows in updates[n], the
// record of update n + 1. Pictures are compared with an ExpectedScreen of portrait, animation
// frame and lines with their highlight.
class Screen : public DialogueTest {
protected:
	// Speech files every test may name.
	void SetUp() override {
		DialogueTest::SetUp();
		// The lengths are in milliseconds. The short file runs out within a few updates, the long
		// one outlasts the updates of the tests that interrupt it, and the stereo one serves as
		// raw material for the music tracks.
		write("..\\wav\\short.wav", speechWav(120));
		write("..\\wav\\long.wav", speechWav(3000));
		write("..\\wav\\stereo.wav", speechWav(1000, 2));
	}
};

// Only the two choices of the step "intro" may appear; the line of "second" belongs to a step not
// yet reached. Escape in update 1 ends the loop, hence exactly one record.
TEST_F(Screen, TheFirstUpdateShowsTheDarkenedSceneTheFramedPortraitAndTheChoices) {
	writeDlg("intro Goto second ..\\wav\\short.wav -> Hello there\n"
		"intro End 7 ..\\wav\\short.wav -> Goodbye\n"
		"second End 3 ..\\wav\\short.wav -> Fine\n");
	start();
	keepPictures = { 1 };
	actions[1] = [this] { pressEscape(); };
	runDialogue();
	ASSERT_EQ(updates.size(), 1u);
	ExpectedScreen e;
	e.portrait = 1;
	e.lines = { { "Hello there", true }, { "Goodbye", false } };
	expectPicture(1, e, "first-update");
}

// Pairs a step id with the index of the portrait expected beside its choices.
struct PortraitSide {
	const char *stepId;
	int portrait;
};

class PortraitSides : public Screen, public testing::WithParamInterface<PortraitSide> {};

TEST_P(PortraitSides, TheStepIdChoosesThePortraitAndItAnimatesFrameByFrame) {
	const PortraitSide side = GetParam();
	dialogId = side.stepId;
	// Two choices keep the screen waiting for input; a single one would be said at once and end
	// the step. As neither is chosen, x.wav need not exist.
	writeDlg(std::string(side.stepId) + " End 1 x.wav -> Yes\n" + side.stepId + " End 2 x.wav -> No\n");
	start();
	keepPictures = { 1, 2, 3 };
	actions[3] = [this] { pressEscape(); };
	runDialogue();
	for (int update = 1; update <= 3; ++update) {
		ExpectedScreen e;
		e.portrait = side.portrait;
		// The portrait has two frames and wraps: updates 1, 2 and 3 show frames 0, 1 and 0.
		e.frame = (update - 1) % 2;
		e.lines = { { "Yes", true }, { "No", false } };
		expectPicture(update, e, std::string(side.stepId) + "-" + std::to_string(update));
	}
}

// The two spellings of jenny check that case does not matter, and "kj" that a j counts only at the
// start of the id.
INSTANTIATE_TEST_SUITE_P(Steps, PortraitSides, testing::Values(PortraitSide{ "jenny", 0 }, PortraitSide{ "Jenny", 0 }, PortraitSide{ "intro", 1 }, PortraitSide{ "kj", 1 }));

TEST_F(Screen, DownAndUpMoveTheHighlightOneStepAndStopAtTheEnds) {
	writeDlg("intro End 1 x.wav -> One\nintro End 2 x.wav -> Two\nintro End 3 x.wav -> Three\n");
	start();
	// Up on the first line must not wrap to the last. Likewise the Down of update 4, with the
	// highlight already on index 2, must leave it there.
	actions[1] = [this] { tap(kKeyUp); };
	actions[2] = [this] { tap(kKeyDown); };
	actions[3] = [this] { tap(kKeyDown); };
	actions[4] = [this] { tap(kKeyDown); };
	actions[5] = [this] { tap(kKeyUp); };
	actions[6] = [this] { pressEscape(); };
	// Update 5 still shows the last line highlighted, since the Up tapped during it moves the
	// highlight only for update 6.
	keepPictures = { 5 };
	runDialogue();
	ASSERT_EQ(updates.size(), 6u);
	const int expectedIndex[] = { 0, 0, 1, 2, 2, 1 };
	for (int i = 0; i < 6; ++i) {
		EXPECT_EQ(updates[i].speechIndex, expectedIndex[i]) << "update " << i + 1;
	}
	ExpectedScreen e;
	e.frame = 0;
	e.lines = { { "One", false }, { "Two", false }, { "Three", true } };
	expectPicture(5, e, "highlight-last");
}

// The left Alt key says the highlighted line. The test follows one choice from silence through its
// speech to the step its Goto names, where two choices make the screen wait again.
TEST_F(Screen, EnterSaysTheHighlightedLineAndItsGotoFollowsWhenTheSpeechHasEnded) {
	writeDlg("intro Goto second ..\\wav\\short.wav -> Go on\n"
		"intro End 7 ..\\wav\\long.wav -> Stop\n"
		"second End 3 x.wav -> Three\n"
		"second End 4 x.wav -> Four\n");
	start();
	actions[1] = [this] { tap(kKeyLAlt); };
	// Moving the highlight while the line is said changes nothing.
	actions[2] = [this] { tap(kKeyDown); };
	actions[10] = [this] { pressEscape(); };
	keepPictures = { 10 };
	runDialogue();
	ASSERT_EQ(updates.size(), 10u);
	EXPECT_EQ(updates[0].choiceSelected, 0);
	EXPECT_EQ(updates[0].rms, 0.0);
	EXPECT_EQ(updates[1].choiceSelected, 1);
	EXPECT_GT(updates[1].rms, 1000.0);
	EXPECT_EQ(updates[2].speechIndex, 0);
	// 120 ms of speech take three ticks of sound; the next step follows.
	EXPECT_EQ(updates[9].choiceSelected, 0);
	EXPECT_EQ(updates[9].choiceCounter, 2);
	EXPECT_EQ(updates[9].rms, 0.0);
	EXPECT_STREQ(g->_tempTextBuffer, "second");
	EXPECT_EQ(g->_dialogueEndedFlag, 0);
	ExpectedScreen e;
	// The two-frame count gives (10 - 1) % 2 = 1 for update 10.
	e.frame = 1;
	e.lines = { { "Three", true }, { "Four", false } };
	expectPicture(10, e, "next-step");
}

TEST_F(Screen, EnterDuringTheSpeechStopsItAndTheChoiceIsCarriedOutOnTheSameUpdate) {
	writeDlg("intro Goto second x.wav -> Go on\nintro End 7 ..\\wav\\long.wav -> Stop\n");
	start();
	// A value that no line of the script produces, so that a result left unwritten can be told
	// from the 7 of the chosen line.
	g->_lastDialogueEndedId = 42;
	actions[1] = [this] { tap(kKeyDown); };
	actions[2] = [this] { tap(kKeyLAlt); };
	// The second tap cuts the speech short. The long file has three seconds to run, so a loop that
	// ends at update 3 can only have been ended by this key.
	actions[3] = [this] { tap(kKeyLAlt); };
	runDialogue();
	ASSERT_EQ(updates.size(), 3u);
	EXPECT_GT(updates[2].rms, 1000.0);
	EXPECT_EQ(g->_dialogueEndedFlag, 1);
	EXPECT_EQ(g->_lastDialogueEndedId, 7);
	EXPECT_FALSE(g->_mixer->isSoundPlaying(g->_mixerSoundId));
}

TEST_F(Screen, AOneChoiceStepIsSaidAtOnceAndCarriedOutWithoutInput) {
	writeDlg("intro End 5 ..\\wav\\short.wav -> Bye\n");
	start();
	keepPictures = { 1 };
	runDialogue();
	// The sound starts before the first update, and its 120 ms cover about three of them; the
	// upper bound leaves room for one more.
	ASSERT_GE(updates.size(), 3u);
	ASSERT_LE(updates.size(), 4u);
	EXPECT_EQ(updates[0].choiceSelected, 1);
	EXPECT_GT(updates[0].rms, 1000.0);
	EXPECT_EQ(g->_dialogueEndedFlag, 1);
	EXPECT_EQ(g->_lastDialogueEndedId, 5);
	ExpectedScreen e;
	e.lines = { { "Bye", true } };
	expectPicture(1, e, "one-choice");
}

TEST_F(Screen, End100PlaysTheClosingAnimationOnceAndKeepsThePreviousResult) {
	writeDlg("intro End 100 ..\\wav\\short.wav -> Come here\n");
	start();
	g->_lastDialogueEndedId = 42;
	// The update at which the closing animation begins depends on the speech, so the first twelve
	// pictures are all kept and the right three picked afterwards.
	for (int i = 1; i <= 12; ++i) {
		keepPictures.push_back(i);
	}
	runDialogue();
	int first = -1;
	for (size_t i = 0; i < updates.size(); ++i) {
		if (updates[i].spriteIndex == 2) {
			// Turns the record's index into an update number, as expectPicture counts from 1.
			first = (int)i + 1;
			break;
		}
	}
	ASSERT_NE(first, -1);
	// Each of the three frames is shown once, centred, without the texts.
	ASSERT_EQ((int)updates.size(), first + 2);
	for (int k = 0; k < 3; ++k) {
		ExpectedScreen e;
		e.portrait = 2;
		e.frame = k;
		expectPicture(first + k, e, "closing-" + std::to_string(k));
	}
	EXPECT_EQ(g->_dialogueEndedFlag, 1);
	// 100 only asks for the animation and is not stored as a result, so the earlier 42 stays.
	EXPECT_EQ(g->_lastDialogueEndedId, 42);
}

// Escape differs from Enter during a speech: it leaves at once without carrying out the choice, so
// no result is written, the choice stays marked as selected and the long file is still playing.
// The Escape input itself is used up.
TEST_F(Screen, EscapeLeavesTheResultsAndLetsTheSpeechGoOn) {
	writeDlg("intro End 1 ..\\wav\\long.wav -> One\nintro End 2 x.wav -> Two\n");
	start();
	g->_lastDialogueEndedId = 42;
	actions[1] = [this] { tap(kKeyLAlt); };
	actions[2] = [this] { pressEscape(); };
	runDialogue();
	EXPECT_EQ(updates.size(), 2u);
	EXPECT_EQ(g->_dialogueEndedFlag, 0);
	EXPECT_EQ(g->_lastDialogueEndedId, 42);
	EXPECT_EQ(g->_dialogueChoiceSelected, 1);
	EXPECT_TRUE(g->_mixer->isSoundPlaying(g->_mixerSoundId));
	EXPECT_FALSE(stub._pi.escape);
}

// The Goto is followed as far as copying the step's name into the buffer; as no line carries that
// id, the conversation stops with the ended flag still 0.
TEST_F(Screen, AGotoToAStepWithoutChoicesEndsWithoutAResult) {
	writeDlg("intro Goto nowhere ..\\wav\\short.wav -> Hm\n");
	start();
	runDialogue();
	EXPECT_GE(updates.size(), 1u);
	EXPECT_LE(updates.size(), 4u);
	EXPECT_EQ(g->_dialogueEndedFlag, 0);
	EXPECT_STREQ(g->_tempTextBuffer, "nowhere");
}

TEST_F(Screen, TheQuitFlagEndsTheConversation) {
	writeDlg("intro End 1 x.wav -> One\nintro End 2 x.wav -> Two\n");
	start();
	// No action is scripted and two choices wait for input, so only this limit can end the loop.
	maxUpdates = 3;
	runDialogue();
	EXPECT_EQ(updates.size(), 3u);
	EXPECT_EQ(g->_dialogueEndedFlag, 0);
}

TEST_F(Screen, AMissingSpeechOnlyWarnsAndTheConversationGoesOn) {
	writeDlg("intro End 9 ..\\wav\\missing.wav -> Nothing to hear\n");
	start();
	const std::string err = stderrOf([this] { runDialogue(); });
	EXPECT_NE(err.find("WARNING: Unable to open wav file '..\\wav\\missing.wav'!"), std::string::npos) << err;
	// With no sound to wait for, the only choice is carried out before a first update takes place,
	// and its End still delivers the 9.
	EXPECT_TRUE(updates.empty());
	EXPECT_EQ(g->_dialogueEndedFlag, 1);
	EXPECT_EQ(g->_lastDialogueEndedId, 9);
}

TEST_F(Screen, KeysAndInputOfTheConversationDoNotReachTheGame) {
	writeDlg("intro End 1 x.wav -> One\nintro End 2 x.wav -> Two\n");
	start();
	// Keys and player input are set before the loop starts. Had they got through, Enter would show
	// as choiceSelected 1 and Down as speechIndex 1 in the first record.
	g->_keysPressed[13] = 1;
	g->_keysPressed[40] = 1;
	stub._pi.enter = true;
	stub._pi.dirMask = PlayerInput::DIR_DOWN;
	actions[1] = [this] { pressEscape(); };
	runDialogue();
	ASSERT_EQ(updates.size(), 1u);
	// Input held when the conversation started was dropped: nothing was said or moved.
	EXPECT_EQ(updates[0].choiceSelected, 0);
	EXPECT_EQ(updates[0].speechIndex, 0);
	for (int i = 0; i < 128; ++i) {
		EXPECT_EQ(g->_keysPressed[i], 0) << i;
	}
	// Nothing the screen loaded is left behind.
	EXPECT_EQ(g->_dialogueFrameSpriteData, nullptr);
	EXPECT_EQ(g->_dialogueDescriptionBuffer, nullptr);
	EXPECT_EQ(g->_loadDialogueDataState, 1);
}

TEST_F(Screen, ALongChoiceBreaksAtItsLastBlankBeforeHalfTheTextAreaWidth) {
	// With a 100-pixel frame and the left portrait the text area is 517
	// pixels wide, so a line breaks once its widths pass 258 font pixels:
	// "mmmm " is 53, and the fifth word's last m reaches 260.
	dialogId = "jo";
	writeDlg("jo End 1 x.wav -> mmmm mmmm mmmm mmmm mmmm mmmm\njo End 2 x.wav -> Next\n");
	start();
	keepPictures = { 1 };
	actions[1] = [this] { pressEscape(); };
	runDialogue();
	// The area begins right of the portrait's frame and reaches x 640: 123 + 517.
	EXPECT_EQ(g->_dialogueTextRect.x, 123);
	EXPECT_EQ(g->_dialogueTextRect.w, 517);
	ExpectedScreen e;
	e.portrait = 0;
	// Both parts of the broken text belong to one choice, so both are highlighted, and the next
	// choice starts on the line below them.
	e.lines = { { "mmmm mmmm mmmm mmmm", true }, { "mmmm mmmm", true }, { "Next", false } };
	expectPicture(1, e, "line-break");
}

TEST_F(Screen, AWordWiderThanTheLineRunsOnAndIsCutAtTheTextAreaEdge) {
	// Without a blank there is nowhere to break, so the whole word is expected as one line.
	const std::string word(60, 'W');
	writeDlg("intro End 1 x.wav -> " + word + "\nintro End 2 x.wav -> Next\n");
	start();
	keepPictures = { 1 };
	actions[1] = [this] { pressEscape(); };
	runDialogue();
	ExpectedScreen e;
	e.lines = { { word, true }, { "Next", false } };
	expectPicture(1, e, "long-word");
}

// Encodes a WAV file of the tone into an Ogg Vorbis music track.
bool writeTrack(const std::string &wavPath, const std::string &oggPath) {
	// Needs oggenc on the PATH; when it is missing or fails, the shell's status is not 0 and the
	// caller's assertion stops the test. The quotes keep blanks in the paths together.
	const std::string cmd = "oggenc -Q -o '" + oggPath + "' '" + wavPath + "'";
	return std::system(cmd.c_str()) == 0;
}

TEST_F(Screen, TheDialogueMusicPlaysDuringTheConversationAndTheScenesAfterIt) {
	writeDlg("intro End 1 x.wav -> One\nintro End 2 x.wav -> Two\n");
	start();
	const std::string wav = kit::dataPath(data, "..\\wav\\stereo.wav");
	ASSERT_TRUE(writeTrack(wav, root + "/track04.ogg"));
	ASSERT_TRUE(writeTrack(wav, root + "/track05.ogg"));
	snprintf(g->_musicName, sizeof(g->_musicName), "%s", "..\\midi\\caves.mid");
	g->playMusic(g->_musicName);
	const int sceneMusic = g->_mixerMusicId;
	ASSERT_TRUE(g->_mixer->isSoundPlaying(sceneMusic));
	// Both start with values that fail the checks below, should the action never run.
	int dialogueMusic = -1;
	bool scenePlayedMeanwhile = true;
	// The music ids must be read while the conversation runs, because by the time runDialogue()
	// returns the dialogue's track has been stopped and _mixerMusicId names another sound.
	actions[1] = [&] {
		dialogueMusic = g->_mixerMusicId;
		scenePlayedMeanwhile = g->_mixer->isSoundPlaying(sceneMusic);
		pressEscape();
	};
	runDialogue();
	EXPECT_NE(dialogueMusic, sceneMusic);
	EXPECT_FALSE(scenePlayedMeanwhile);
	EXPECT_FALSE(g->_mixer->isSoundPlaying(dialogueMusic));
	EXPECT_TRUE(g->_mixer->isSoundPlaying(g->_mixerMusicId));
	EXPECT_NE(g->_mixerMusicId, dialogueMusic);
}

} // namespace
