// Holding every sound while the pause panel is open: the output is silence,
// no channel moves on, and each one goes on from where it stood.
#include <gtest/gtest.h>
#include "mixer_rig.h"

namespace {

// A ramp, so that a position moved on or back shows in the samples.
WavSpec rampWav(int frames) {
	WavSpec spec;
	for (int i = 0; i < frames; ++i) {
		spec.samples.push_back((i * 37) % 30000 - 15000);
	}
	return spec;
}

std::vector<int16> joined(const std::vector<std::vector<int16>> &parts) {
	std::vector<int16> all;
	for (const auto &p : parts) {
		all.insert(all.end(), p.begin(), p.end());
	}
	return all;
}

TEST(MixerPause, APausedMixerIsSilentAndEverySoundResumesWhereItStood) {
	MixerRig plain;
	plain.playWav(rampWav(20000));
	const std::vector<int16> straight = joined({ plain.pull(3000), plain.pull(3000) });

	MixerRig rig;
	const int id = rig.playWav(rampWav(20000));
	const std::vector<int16> before = rig.pull(3000);
	rig.mixer.setPaused(true);
	const std::vector<int16> held = rig.pull(4096);
	EXPECT_EQ(held, std::vector<int16>(2 * 4096, 0));
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id)) << "a paused sound is no ended sound";
	rig.mixer.setPaused(false);
	EXPECT_EQ(joined({ before, rig.pull(3000) }), straight);
}

// A sound that would have ended while the panel was open is still there after it.
TEST(MixerPause, ASoundDoesNotEndWhilePaused) {
	MixerRig rig;
	const int id = rig.playWav(rampWav(100));
	rig.mixer.setPaused(true);
	for (int i = 0; i < 10; ++i) {
		rig.pull(4096);
	}
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
	rig.mixer.setPaused(false);
	const std::vector<int16> out = rig.pull(200);
	EXPECT_NE(out[0], 0);
	EXPECT_EQ(out[2 * 99 + 1], rampWav(100).samples[99]);
	rig.pull(10);
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

} // namespace
