// A player's walks through the sample game, played by the headless runner
// from an input script: what the screen shows on the way and what the last
// tick leaves.
#include <cstdio>
#include "playthrough.h"

namespace {

// Through the garden to the key, which the bag then chooses and the top
// right of the screen shows, into the house, where the chosen key opens the
// chest, and back out to the garden, whose scene description keeps the key
// away once global 20 says it was taken.
TEST_F(Playthrough, TheKeyFromTheGardenOpensTheChestInTheHouse) {
	const std::string input =
		"at 2 press right\n"  // frames 4 to 107: 104 steps right, to x 476; the key at 300 is picked up
		"at 107 release right\n"
		"at 109 tap return\n" // the bag: Right past the three actions to the key
		"at 111 tap right\n"
		"at 113 tap right\n"
		"at 115 tap right\n"
		"at 117 tap return\n"
		"at 119 press up\n"   // up to the doorstep, where Up goes in: frame 162 chooses the house
		"at 164 release up\n"
		"at 164 press down\n" // off the doorstep, down to y 338
		"at 187 release down\n"
		"at 187 press left\n" // a turn, then left until his feet reach the chest at frame 270
		"at 274 release left\n"
		"at 274 press down\n" // down and out at the bottom of the room, back on the garden's doorstep
		"at 312 release down\n";
	const std::string summary = play(input, 322, { 2, 54, 55, 108, 118, 164, 187, 269, 270, 322 });

	const Look start{ shot(2), "playthrough-start" };
	EXPECT_EQ(start.at(10, 10), kGardenSky) << start.where();
	EXPECT_EQ(start.at(80, 420), kShirt) << start.where();
	EXPECT_EQ(start.at(76, 392), kEye) << start.where();
	EXPECT_EQ(start.at(302, 448), kKeyGold) << start.where();

	const Look beforeKey{ shot(54), "playthrough-before-key" };
	EXPECT_EQ(beforeKey.at(284, 420), kShirt) << "the hero is not at x 264" << beforeKey.where();
	EXPECT_EQ(beforeKey.at(302, 448), kKeyGold) << beforeKey.where();
	const Look afterKey{ shot(55), "playthrough-after-key" };
	EXPECT_NE(afterKey.at(302, 448), kKeyGold) << "the key is still in the garden" << afterKey.where();

	// In the bag, but not chosen: the top right shows nothing until the bag
	// chooses it, then the key in the icon's frame at (585, 23).
	const Look inTheBag{ shot(108), "playthrough-key-in-the-bag" };
	EXPECT_NE(inTheBag.at(589, 33), kKeyGold) << inTheBag.where();
	const Look chosen{ shot(118), "playthrough-key-chosen" };
	EXPECT_EQ(chosen.at(589, 33), kKeyGold) << "the chosen key is not shown" << chosen.where();

	// He stands where he stood in the garden, on the doorstep it carried over,
	// so the door behind him is open (beside his head); a few steps down it
	// shuts.
	const Look inside{ shot(164), "playthrough-inside" };
	EXPECT_EQ(inside.at(10, 10), kRoomWall) << inside.where();
	EXPECT_EQ(inside.at(496, 334), kShirt) << inside.where();
	EXPECT_EQ(inside.at(480, 305), kDoorOpenSky) << "the door is shut" << inside.where();
	const Look offTheStep{ shot(187), "playthrough-off-the-step" };
	EXPECT_EQ(offTheStep.at(480, 305), kDoorShut) << "the door stayed open" << offTheStep.where();

	const Look shut{ shot(269), "playthrough-chest-shut" };
	EXPECT_EQ(shut.at(145, 393), kRoomFloor) << shut.where();
	const Look open{ shot(270), "playthrough-chest-open" };
	EXPECT_EQ(open.at(145, 393), kChestLid) << "the chest did not open" << open.where();

	const Look back{ shot(322), "playthrough-back" };
	EXPECT_EQ(back.at(10, 10), kGardenSky) << back.where();
	EXPECT_NE(back.at(302, 448), kKeyGold) << "the key came back" << back.where();

	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_01.SCN' number 1");
	// Placed on the doorstep at y 294, then a few steps down while Down was still held.
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 470 y 308 mode 1");
	// Back in the garden the key, taken, is never placed again.
	EXPECT_EQ(objectState(summary, "KEY"), "state 0 not placed yet mode 0");
}

// The key in the bag but not chosen there (the bag still has its look
// action) does not open the chest.
TEST_F(Playthrough, TheKeyNotChosenInTheBagLeavesTheChestShut) {
	const std::string input =
		"at 2 press right\n"
		"at 107 release right\n"
		"at 107 press up\n"
		"at 152 release up\n"
		"at 152 press down\n"
		"at 175 release down\n"
		"at 175 press left\n"
		"at 290 release left\n";
	const std::string summary = play(input, 300, { 300 });
	const Look chest{ shot(300), "playthrough-key-not-chosen" };
	EXPECT_EQ(chest.at(10, 10), kRoomWall) << chest.where();
	EXPECT_EQ(chest.at(145, 393), kRoomFloor) << "the chest opened" << chest.where();
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 2 action 0 object 0");
}

// Around the key, along the top of the lawn, the hero reaches the chest
// with nothing to open it: it stays shut.
TEST_F(Playthrough, WithoutTheKeyTheChestStaysShut) {
	const std::string input =
		"at 2 press up\n"      // to the top of the lawn, y 304, above the key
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
	// Beside the hero, who stands over most of it, where the open chest's
	// lid would be.
	EXPECT_EQ(chest.at(157, 393), kRoomFloor) << "the chest opened" << chest.where();
	EXPECT_EQ(summaryLine(summary, "scene "), "scene '_02.SCN' number 2");
	EXPECT_EQ(summaryLine(summary, "bag "), "bag 1 action 0 object 0") << "the key was picked up";
	EXPECT_EQ(objectState(summary, "HERO"), "state 1 x 116 y 338 mode 1");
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
		ASSERT_EQ(look.at(40, 210), kShirt) << "the hero moved" << look.where();
		const uint32 eye = look.at(38, 196);
		ASSERT_TRUE(eye == kEye || eye == kSkin) << look.where();
		if (t <= 40) {
			ASSERT_EQ(eye, kEye) << "he looked around before standing still two seconds" << look.where();
		}
		looking += eye == kSkin;
	}
	EXPECT_GT(looking, 0);
}

} // namespace
