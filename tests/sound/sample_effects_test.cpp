// The sample game's sound effects as the mixer plays them: each loud
// enough to be heard over the music (a peak of at least an eighth of full
// scale) and below half, so that none clips on top of the music.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include "sample_game.h"

namespace {

TEST(SampleEffects, EachIsHeardOverTheMusicAndNoneReachesHalfOfFullScale) {
	const char *const names[] = { "pickup", "creak", "door", "sting", "throw", "thud", "crunch" };
	for (const char *name : names) {
		const OutputSound effect = wavEffect(name, QX_BINARY_DIR "/game/data/wav/" + std::string(name) + ".wav");
		ASSERT_GT(effect.frameCount(), 0) << name;
		int peak = 0;
		for (long i = 0; i < effect.frameCount(); ++i) {
			for (int c = 0; c < 2; ++c) {
				peak = std::max(peak, std::abs(effect.mixed(i, c)));
			}
		}
		EXPECT_GE(peak, 32768 / 8) << name << " is too faint to be heard";
		EXPECT_LT(peak, 32768 / 2) << name;
	}
}

} // namespace
