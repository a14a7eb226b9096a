// The game's random numbers: a 32-bit generator computed in 16-bit halves.
#include <ctime>
#include <gtest/gtest.h>
#include "script/random.h"

namespace {

struct Draw {
	uint32 state;
	uint16 number;
};

TEST(RandomGenerator, FromState0TheFirstThreeNumbersAndStates) {
	RandomGenerator rnd;
	rnd._randomSeed = 0;
	// Each number is the low 15 bits of the state just reached: 0x689EA52F ends in 0xA52F, and
	// without its top bit that is 0x252F, or 9519.
	const Draw expected[] = { { 0x00000001, 1 }, { 0x015A4E36, 20022 }, { 0x689EA52F, 9519 } };
	for (const Draw &d : expected) {
		EXPECT_EQ(rnd.getNumber(), d.number);
		EXPECT_EQ(rnd._randomSeed, d.state);
	}
}

// 0xFFFF * 20021 is 0x4E34B1CB. Its low half plus 1 gives 0xB1CC, while the upper half 0x4E34 is
// dropped; adding it to 0xB071 would give the 0xFEA5 of a full multiplication.
TEST(RandomGenerator, TheLowPartialProductDoesNotCarryIntoTheHighHalf) {
	RandomGenerator rnd;
	rnd._randomSeed = 0xFFFFFFFF;
	EXPECT_EQ(rnd.getNumber(), 0x31CC);
	EXPECT_EQ(rnd._randomSeed, 0xB071B1CCu) << "a full multiplication would leave 0xFEA5B1CC";
}

TEST(RandomGenerator, TheAddedOneCarriesIntoTheHighHalf) {
	// 0xEBE3 * 20021 ends in 0xFFFF and 0xEBE3 * 346 in 0xD0CE.
	RandomGenerator rnd;
	rnd._randomSeed = 0xEBE3;
	EXPECT_EQ(rnd.getNumber(), 0);
	EXPECT_EQ(rnd._randomSeed, 0xD0CF0000u);
}

TEST(RandomGenerator, NumbersNeverExceed32767) {
	RandomGenerator rnd;
	for (uint32 seed : { 0u, 0xFFFFFFFFu, 0x7FFF7FFFu }) {
		rnd._randomSeed = seed;
		for (int i = 0; i < 20000; ++i) {
			ASSERT_LE(rnd.getNumber(), 32767);
		}
	}
}

TEST(RandomGenerator, SetSeedTakesTheWholeState) {
	RandomGenerator rnd;
	// The upper bits are set first, so a setSeed that replaced only the low half would show.
	rnd._randomSeed = 0xDEAD0000;
	rnd.setSeed(0xBEEF);
	EXPECT_EQ(rnd._randomSeed, 0xBEEFu);
}

TEST(RandomGenerator, SeedsFromTheLow16BitsOfTheClock) {
	// The second may change during construction, so the clock is read on both sides and either
	// value is accepted.
	const uint32 before = (uint32)time(0) & 0xFFFF;
	RandomGenerator rnd;
	const uint32 after = (uint32)time(0) & 0xFFFF;
	EXPECT_TRUE(rnd._randomSeed == before || rnd._randomSeed == after) << rnd._randomSeed;
}

} // namespace
