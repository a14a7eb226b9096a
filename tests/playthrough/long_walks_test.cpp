// Two long walks through the sample game (tests/playthrough/walks): every
// frame the headless runner shows is drawn a second time by the
// straightforward reference drawing and must match it pixel for pixel, on
// the whole picture and on the device screen, through scene switches, the
// bag, the life bar and a whole conversation.
#include <fstream>
#include "playthrough.h"

namespace {

const std::string kWalks = QX_SOURCE_DIR "/tests/playthrough/walks/";

std::string walk(const std::string &name) {
	std::ifstream in(kWalks + name);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Playthrough, EveryFrameOfTheWalkThroughTheHouseAndTheBagMatchesTheReferenceDrawing) {
	const std::string summary = play(walk("house.txt"), 330, { 320 }, true, "--check-drawing");
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	// The chest opened for the chosen key (global 21).
	EXPECT_EQ(summaryLine(summary, "vars"), "vars 20=1 21=1 22=1 60=1");
	// Frame 320 is the bag's, over the garden.
	const Look bag{ shot(320), "long-walk-bag" };
	EXPECT_EQ(bag.at(5, 5), kGardenSky) << bag.where();
	EXPECT_NE(bag.at(160, 60), kGardenSky) << "the bag is not open" << bag.where();
}

TEST_F(Playthrough, EveryFrameOfTheWalkToTheOwlAndItsConversationMatchesTheReferenceDrawing) {
	const std::string summary = play(walk("owl.txt"), 250, { 100, 121 }, false, "--check-drawing");
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_03.SCN' number 3");
	const Look asks{ shot(100), "long-walk-owl-asks" };
	EXPECT_EQ(asks.at(540, 192), 0x50506Eu) << "the owl's portrait is not shown" << asks.where();
	const Look hearts{ shot(121), "long-walk-hearts" };
	EXPECT_EQ(hearts.at(320, 238), 0xDC323Cu) << "the closing hearts are not shown" << hearts.where();
}

} // namespace
