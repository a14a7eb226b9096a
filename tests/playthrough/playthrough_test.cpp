// A player's walks through the sample game, played by the headless runner
// from an input script: what the screen shows on the way and what the last
// tick leaves.
#include <cstdio>
#include "playthrough.h"

namespace {

// Through the garden to the key, into the house, where the key in the bag
// opens the chest, and back out to the garden, whose scene description
// keeps the key away once global 20 says it was taken.
TEST_F(Playthrough, TheKeyFromTheGardenOpensTheChestInTheHouse) {
	const std::string input =
		"at 2 press right\n"  // frames 4 to 107: 104 steps right, to x 476; the key at 300 is picked up
		"at 107 release right\n"
		"at 107 press up\n"   // up to the doorstep, where Up goes in: frame 150 chooses the house
		"at 152 release up\n"
		"at 152 press down\n" // off the doorstep, down to y 378
		"at 175 release down\n"
		"at 175 press left\n" // a turn, then left until his feet reach the chest at frame 258
		"at 262 release left\n"
		"at 262 press down\n" // down and out at the bottom of the room, back on the garden's doorstep
		"at 300 release down\n";
	const std::string summary = play(input, 310, { 2, 58, 60, 151, 175, 257, 258, 310 });

	const Look start{ shot(2), "playthrough-start" };
	EXPECT_EQ(start.at(10, 10), kGardenSky) << start.where();
	EXPECT_EQ(start.at(70, 440), kShirt) << start.where();
	EXPECT_EQ(start.at(68, 426), kEye) << start.where();
	EXPECT_EQ(start.at(301, 452), kKeyGold) << start.where();

	const Look beforeKey{ shot(58), "playthrough-before-key" };
	EXPECT_EQ(beforeKey.at(290, 440), kShirt) << "the hero is not at x 280" << beforeKey.where();
	EXPECT_EQ(beforeKey.at(301, 452), kKeyGold) << beforeKey.where();
	const Look afterKey{ shot(60), "playthrough-after-key" };
	EXPECT_NE(afterKey.at(301, 452), kKeyGold) << "the key is still in the garden" << afterKey.where();

	// He stands where he stood in the garden, on the doorstep it carried over,
	// so the door behind him is open; a few steps down it shuts.
	const Look inside{ shot(151), "playthrough-inside" };
	EXPECT_EQ(inside.at(10, 10), kRoomWall) << inside.where();
	EXPECT_EQ(inside.at(486, 354), kShirt) << inside.where();
	EXPECT_EQ(inside.at(500, 310), kDoorOpenSky) << "the door is shut" << inside.where();
	const Look offTheStep{ shot(175), "playthrough-off-the-step" };
	EXPECT_EQ(offTheStep.at(500, 310), kDoorShut) << "the door stayed open" << offTheStep.where();

	const Look shut{ shot(257), "playthrough-chest-shut" };
	EXPECT_EQ(shut.at(145, 393), kRoomFloor) << shut.where();
	const Look open{ shot(258), "playthrough-chest-open" };
	EXPECT_EQ(open.at(145, 393), kChestLid) << "the chest did not open" << open.where();

	const Look back{ shot(310), "playthrough-back" };
	EXPECT_EQ(back.at(10, 10), kGardenSky) << back.where();
	EXPECT_NE(back.at(301, 452), kKeyGold) << "the key came back" << back.where();

	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	// Placed on the doorstep at y 334, then a few steps down while Down was still held.
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 470 y 348 mode 1");
	// Back in the garden the key, taken, is never placed again.
	EXPECT_EQ(objectState(summary, "KEY"), "state 0 not placed yet mode 0");
}

// Around the key, along the top of the lawn, the hero reaches the chest
// with nothing to open it: it stays shut.
TEST_F(Playthrough, WithoutTheKeyTheChestStaysShut) {
	const std::string input =
		"at 2 press up\n"      // to the top of the lawn, y 362, above the key
		"at 40 release up\n"
		"at 40 press right\n"  // to x 476
		"at 145 release right\n"
		"at 145 press up\n"    // onto the doorstep and in
		"at 175 release up\n"
		"at 175 press down\n"
		"at 198 release down\n"
		"at 198 press left\n"  // over the chest and past it
		"at 290 release left\n";
	const std::string summary = play(input, 300, { 300 });
	const Look chest{ shot(300), "playthrough-no-key" };
	EXPECT_EQ(chest.at(10, 10), kRoomWall) << chest.where();
	EXPECT_EQ(chest.at(145, 393), kRoomFloor) << "the chest opened" << chest.where();
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_02.SCN' number 2");
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 116 y 378 mode 1");
}

// Standing still for two seconds, the hero starts to look around at random
// moments: his eye leaves its place for a few frames. Before that he never
// does, so the first frames are always the same.
TEST_F(Playthrough, StandingStillTheHeroLooksAroundNowAndThen) {
	std::vector<int> frames;
	for (int t = 4; t <= 600; t += 4) {
		frames.push_back(t);
	}
	play("", 600, frames, true);
	int looking = 0;
	for (int t : frames) {
		char name[32];
		snprintf(name, sizeof(name), "playthrough-idle-%d", t);
		// The device shows the picture's even pixels at half size.
		const Look look{ shot(t), name };
		ASSERT_EQ(look.at(35, 220), kShirt) << "the hero moved" << look.where();
		const uint32 eye = look.at(34, 213);
		ASSERT_TRUE(eye == kEye || eye == kSkin) << look.where();
		if (t <= 40) {
			ASSERT_EQ(eye, kEye) << "he looked around before standing still two seconds" << look.where();
		}
		looking += eye == kSkin;
	}
	EXPECT_GT(looking, 0);
}

} // namespace
