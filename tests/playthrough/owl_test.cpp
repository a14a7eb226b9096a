// The owl's lawn, west of the garden: through the gate at the west end of
// the garden's lawn, a talk with the owl, and back by the east end of the
// owl's lawn. Every screen update of the conversation counts as a frame.
#include "playthrough.h"

namespace {

const uint32 kOwlBrown = 0x785032;
const uint32 kPath = 0xC8B482;
const uint32 kHeroPortraitSky = 0xA3C8EB;
const uint32 kOwlPortraitNight = 0x50506E;
const uint32 kHeartRed = 0xDC323C;

// How many pixels of a colour lie in the rectangle x1..x2, y1..y2.
int countIn(const Look &look, uint32 colour, int x1, int y1, int x2, int y2) {
	int n = 0;
	for (int y = y1; y <= y2; ++y) {
		for (int x = x1; x <= x2; ++x) {
			n += look.at(x, y) == colour;
		}
	}
	return n;
}

// Left from the start: the hero reaches the gate, x 0, at frame 19 and
// comes in at the east end of the owl's lawn, x 592, still walking west; he
// stops at x 316, by the owl (x 300 to 351), and Enter starts the talk.
const char *const kToTheOwl =
	"at 2 press left\n"
	"at 90 release left\n"
	"at 93 tap lalt\n";

TEST_F(Playthrough, TheOwlBeyondTheGardensGateTalksAndFliesOffAfterAFriendlyAnswer) {
	const std::string input = std::string(kToTheOwl) +
		// The greeting and the owl's question, each cut short; the friendly
		// answer, first of the two, chosen and said; the owl's thanks.
		"at 99 tap lalt\n"
		"at 103 tap lalt\n"
		"at 107 tap lalt\n"
		"at 111 tap lalt\n"
		"at 115 tap lalt\n"
		"at 119 tap lalt\n"
		"at 140 press right\n" // east, off the owl's lawn at frame 213
		"at 220 release right\n"
		"at 222 press left\n"  // and back through the gate, where the owl is gone
		"at 240 release left\n";
	const std::string summary = play(input, 245, { 18, 20, 92, 100, 121, 140, 145, 214 });

	const Look gate{ shot(18), "owl-gate" };
	EXPECT_EQ(gate.at(10, 10), kGardenSky) << gate.where();
	EXPECT_EQ(gate.at(20, 420), kShirt) << "the hero is not by the gate" << gate.where();
	// The owl's lawn is a scene of its own, under a dusk sky.
	const Look arrived{ shot(20), "owl-arrived" };
	EXPECT_EQ(arrived.at(10, 10), kDuskSky) << arrived.where();
	EXPECT_EQ(arrived.at(612, 420), kShirt) << "the hero did not come in at the east end" << arrived.where();
	EXPECT_EQ(arrived.at(310, 441), kOwlBrown) << arrived.where();
	// The owl sits in front of him, its right side over his.
	const Look byTheOwl{ shot(92), "owl-by-the-owl" };
	EXPECT_EQ(byTheOwl.at(345, 420), kShirt) << byTheOwl.where();

	const Look asks{ shot(100), "owl-asks" };
	EXPECT_EQ(asks.at(540, 192), kOwlPortraitNight) << "the owl's question is not shown" << asks.where();
	EXPECT_NE(asks.at(23, 192), kHeroPortraitSky) << asks.where();
	const Look hearts{ shot(121), "owl-hearts" };
	EXPECT_EQ(hearts.at(320, 238), kHeartRed) << hearts.where();
	// It flies off up and east, six pixels right and four up a tick, its
	// wings beating: gone from its seat, on its way over the hills.
	const Look flown{ shot(140), "owl-flown" };
	EXPECT_EQ(flown.at(310, 441), kPath) << "the owl is still there" << flown.where();
	EXPECT_EQ(flown.at(336, 420), kShirt) << flown.where();
	EXPECT_GT(countIn(flown, kOwlBrown, 380, 360, 440, 410), 40) << "the owl is not flying" << flown.where();
	const Look farther{ shot(145), "owl-farther" };
	EXPECT_EQ(countIn(farther, kOwlBrown, 380, 370, 410, 410), 0) << farther.where();
	EXPECT_GT(countIn(farther, kOwlBrown, 410, 340, 470, 390), 40) << "the owl stopped" << farther.where();

	const Look home{ shot(214), "owl-home" };
	EXPECT_EQ(home.at(302, 448), kKeyGold) << "not the garden" << home.where();
	EXPECT_EQ(home.at(28, 420), kShirt) << "the hero is not inside the gate" << home.where();

	// Once flown off, the owl does not come back to its lawn.
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_03.SCN' number 3");
	const std::string owl = objectState(summary, "OWL");
	EXPECT_EQ(owl.substr(0, 8), "state 0 ") << owl;
	EXPECT_EQ(owl.substr(owl.size() - 7), " mode 0") << owl;
}

// The conversation goes on by itself as each voice ends, so the game hears
// that a sound has ended as it would on the device: the greeting gives way
// to the owl's question, which gives way to the hero's two answers, where
// the talk waits for a choice.
TEST_F(Playthrough, LeftAloneEachLineOfTheTalkEndsWithItsVoice) {
	const std::string summary = play(kToTheOwl, 170, { 100, 120, 160 });
	const Look greeting{ shot(100), "owl-alone-greeting" };
	EXPECT_EQ(greeting.at(23, 192), kHeroPortraitSky) << greeting.where();
	const Look asks{ shot(120), "owl-alone-asks" };
	EXPECT_EQ(asks.at(540, 192), kOwlPortraitNight) << "the greeting did not end" << asks.where();
	const Look answers{ shot(160), "owl-alone-answers" };
	EXPECT_EQ(answers.at(23, 192), kHeroPortraitSky) << "the owl's question did not end" << answers.where();
	EXPECT_EQ(objectState(summary, "OWL"), "state 1 x 300 y 399 mode 1");
}

} // namespace
