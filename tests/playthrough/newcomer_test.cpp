// What the sample game tells a player who has not read its README: the
// hint after the opening film, and the answer when look or take finds
// nothing where the hero stands.
#include "playthrough.h"

namespace {

// The hint lies over the garden's sky at (100, 10), 440 x 54.
int hintMismatches(const Look &look) {
	return mismatches(look, generatedImage("animations/hint.png"), 0, 0, 440, 54, 100, 10);
}

// From the first frame of the garden for six seconds (120 ticks), then gone
// for good: back in the garden from the owl's lawn, no hint.
TEST_F(Playthrough, TheHintSaysWhatToDoAfterTheOpeningAndThenGoesForGood) {
	const std::string input =
		"at 130 press left\n" // through the gate at frame 147
		"at 150 release left\n"
		"at 151 press right\n" // back into the garden at frame 157
		"at 160 release right\n";
	const std::string summary = play(input, 165, { 2, 121, 122, 165 });
	const Look first{ shot(2), "hint-first" };
	EXPECT_EQ(hintMismatches(first), 0) << "no hint" << first.where();
	const Look last{ shot(121), "hint-last" };
	EXPECT_EQ(hintMismatches(last), 0) << "the hint went early" << last.where();
	const Look gone{ shot(122), "hint-gone" };
	EXPECT_GT(hintMismatches(gone), 1000) << "the hint stayed" << gone.where();
	const Look back{ shot(165), "hint-back" };
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	EXPECT_GT(hintMismatches(back), 1000) << "the hint came back" << back.where();
}

// The answer, 156 x 26, centred over the hero's head (he stands at 60,
// 380, 40 pixels wide): for a second and a half, whichever way he faces.
TEST_F(Playthrough, LookOrTakeFindingNothingAnswersSoOverTheHerosHead) {
	const RgbImage answer = generatedImage("animations/nothing-here.png");
	const std::string input =
		"at 3 tap lalt\n"     // look, the bag's first action, at nothing
		"at 40 press left\n"  // he turns round
		"at 42 release left\n"
		"at 44 tap return\n"  // the bag: Right chooses take
		"at 46 tap right\n"
		"at 48 tap return\n"
		"at 50 tap lalt\n";   // take, at nothing
	const std::string summary = play(input, 60, { 4, 5, 33, 34, 51, 52 });
	const Look asked{ shot(4), "nothing-asked" };
	EXPECT_GT(mismatches(asked, answer, 0, 0, 156, 26, 2, 350), 1000) << asked.where();
	const Look looked{ shot(5), "nothing-looked" };
	EXPECT_EQ(mismatches(looked, answer, 0, 0, 156, 26, 2, 350), 0) << "no answer to look" << looked.where();
	const Look still{ shot(33), "nothing-still" };
	EXPECT_EQ(mismatches(still, answer, 0, 0, 156, 26, 2, 350), 0) << "the answer went early" << still.where();
	const Look gone{ shot(34), "nothing-gone" };
	EXPECT_GT(mismatches(gone, answer, 0, 0, 156, 26, 2, 350), 1000) << "the answer stayed" << gone.where();
	const Look before{ shot(51), "nothing-before-take" };
	EXPECT_GT(mismatches(before, answer, 0, 0, 156, 26, 2, 350), 1000) << before.where();
	const Look took{ shot(52), "nothing-took" };
	EXPECT_EQ(mismatches(took, answer, 0, 0, 156, 26, 2, 350), 0) << "no answer to take facing left" << took.where();
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 0 action 1 object -1");
	// The question leaves nothing behind.
	EXPECT_EQ(summaryLine(summary, "vars"), "vars");
}

} // namespace
