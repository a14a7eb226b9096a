/*
 * Plays constant-valued WAVs and reads the sum from the next callback to pin how the mixer gives
 * out and frees its four slots. An id holds the slot in its low four bits and a counter above
 * them; the counter moves on with each id made, so an old id stops matching once its slot is
 * reused. A sound that runs out frees its slot inside a callback, so a test has to pull before it
 * sees the slot free.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "mixer_rig.h"
#include "startup/util.h"

namespace {

TEST(MixerSoundIds, FirstTwoSoundsGet16And33) {
	MixerRig rig;
	// Slot 0 with counter 1 gives 0 | (1 << 4) = 16; slot 1 with counter 2 gives 1 | (2 << 4) =
	// 33.
	EXPECT_EQ(rig.playWav(constantWav(1)), 16);
	EXPECT_EQ(rig.playWav(constantWav(2)), 33);
}

TEST(MixerSoundIds, AStaleIdNoLongerMatchesItsReusedSlot) {
	MixerRig rig;
	const int shortId = rig.playWav(constantWav(1, 4));
	const int longId = rig.playWav(constantWav(2));
	rig.pull(8);
	// The first pull uses up the four frames; this one finds no data left and frees the slot.
	rig.pull(8);
	ASSERT_FALSE(rig.mixer.isSoundPlaying(shortId));
	const int reusedId = rig.playWav(constantWav(4));
	// Slot 0 again, with the counter at 3: 0 | (3 << 4).
	EXPECT_EQ(reusedId, 48);
	EXPECT_EQ(Mixer::getChannelFromSoundId(reusedId), Mixer::getChannelFromSoundId(shortId));
	EXPECT_FALSE(rig.mixer.isSoundPlaying(shortId));
	rig.mixer.stopSound(shortId);
	EXPECT_TRUE(rig.mixer.isSoundPlaying(reusedId));
	EXPECT_TRUE(rig.mixer.isSoundPlaying(longId));
	// 2 + 4: stopping the stale id took neither sound out of the mix.
	EXPECT_EQ(rig.pull(4), std::vector<int16>(8, 6));
}

TEST(MixerSoundIds, SeedWrapsAtSixteenBitsAndNeverGivesTheDefaultId) {
	Mixer mixer(0);
	mixer._channelIdSeed = 65534;
	// The counter runs 65535, 0, 1 over these three calls, so the wrapped 0 is used and slot 0
	// gets id 0.
	EXPECT_EQ(mixer.generateSoundId(1), 1 | (65535 << 4));
	EXPECT_EQ(mixer.generateSoundId(0), 0);
	EXPECT_EQ(mixer.generateSoundId(15), 15 | (1 << 4));
}

TEST(MixerSlots, AFifthSoundIsRefusedWhileFourPlay) {
	MixerRig rig;
	int ids[4];
	for (int i = 0; i < 4; ++i) {
		// The values 1, 2, 4 and 8 add up to 15, so a lost sound or an admitted fifth one (31)
		// changes the sum.
		ids[i] = rig.playWav(constantWav(1 << i));
	}
	testing::internal::CaptureStderr();
	EXPECT_EQ(rig.playWav(constantWav(16)), Mixer::kDefaultSoundId);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	for (int id : ids) {
		EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
	}
	EXPECT_EQ(rig.pull(4), std::vector<int16>(8, 15));
}

TEST(MixerSlots, StopSoundFreesOnlyItsSlot) {
	MixerRig rig;
	const int a = rig.playWav(constantWav(1));
	const int b = rig.playWav(constantWav(2));
	rig.mixer.stopSound(b);
	EXPECT_FALSE(rig.mixer.isSoundPlaying(b));
	EXPECT_TRUE(rig.mixer.isSoundPlaying(a));
	EXPECT_EQ(rig.pull(4), std::vector<int16>(8, 1));
	// The freed slot 1 is taken again, but the counter has gone on to 3.
	EXPECT_EQ(rig.playWav(constantWav(4)), 1 | (3 << 4));
}

TEST(MixerSlots, StopAllSilencesEverySound) {
	MixerRig rig;
	int ids[4];
	for (int i = 0; i < 4; ++i) {
		ids[i] = rig.playWav(constantWav(1));
	}
	rig.mixer.stopAll();
	for (int id : ids) {
		EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
	}
	EXPECT_EQ(rig.pull(4), padded({}, 4));
	// stopAll() leaves the counter alone: four sounds used 1 to 4, so slot 0 now comes with 5.
	EXPECT_EQ(rig.playWav(constantWav(1)), 0 | (5 << 4));
}

TEST(MixerSlots, TheDefaultIdIsNeverPlaying) {
	MixerRig rig;
	rig.playWav(constantWav(1));
	EXPECT_FALSE(rig.mixer.isSoundPlaying(Mixer::kDefaultSoundId));
	rig.mixer.stopSound(Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(2), std::vector<int16>(4, 1));
}

TEST(MixerSlots, CloseKeepsTheChannelsWhereTheyWere) {
	MixerRig rig;
	WavSpec spec;
	spec.samples = { 1, 2, 3, 4, 5, 6, 7, 8 };
	const int id = rig.playWav(spec);
	EXPECT_EQ(rig.pull(4), padded({ 1, 1, 2, 2, 3, 3, 4, 4 }, 4));
	rig.mixer.close();
	EXPECT_FALSE(rig.stub.isAudioRunning());
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
	rig.mixer.open();
	EXPECT_EQ(rig.pull(4), padded({ 5, 5, 6, 6, 7, 7, 8, 8 }, 4));
}

TEST(MixerSlots, OpenAndCloseTwiceCallThePlatformOnce) {
	// The rig has opened the mixer already, so the open() below is the second one.
	MixerRig rig;
	rig.mixer.open();
	EXPECT_TRUE(rig.stub.isAudioRunning());
	rig.mixer.close();
	rig.mixer.close();
	EXPECT_FALSE(rig.stub.isAudioRunning());
	rig.mixer.open();
	EXPECT_TRUE(rig.stub.isAudioRunning());
}

TEST(MixerSamples, SaturateAtBothEnds) {
	// 8-bit data is unsigned around 128: 255 becomes (255 - 128) * 256 = 32512, and two of those
	// clip to 32767. The pair 32767 and -32768 adds up to -1 and needs no clipping.
	struct Case {
		int bits, a, b, expected;
	} cases[] = {
		{ 16, 30000, 30000, 32767 },
		{ 16, -30000, -30000, -32768 },
		{ 16, 32767, -32768, -1 },
		{ 8, 255, 255, 32767 },
		{ 8, 0, 0, -32768 },
	};
	for (const Case &c : cases) {
		MixerRig rig;
		WavSpec a = constantWav(c.a, 4), b = constantWav(c.b, 4);
		a.bits = b.bits = c.bits;
		rig.playWav(a);
		rig.playWav(b);
		EXPECT_EQ(rig.pull(4), std::vector<int16>(8, c.expected)) << c.a << " + " << c.b;
	}
}

// Ids handed to the mixer come from it, so their slot is always below four.
TEST(MixerChecks, IdsOfMissingSlotsFailTheirCheck) {
	MixerRig rig;
	const int badId = 5 | (1 << 4);
	testing::internal::CaptureStderr();
	EXPECT_THROW(rig.mixer.isSoundPlaying(badId), CheckFailure);
	EXPECT_THROW(rig.mixer.stopSound(badId), CheckFailure);
	EXPECT_THROW(rig.mixer.unbindChannel(4), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"ERROR: channel >= 0 && channel < kMaxChannels!\n"
		"ERROR: channel >= 0 && channel < kMaxChannels!\n"
		"ERROR: channel >= 0 && channel < kMaxChannels!\n");
	// The lock was released on the way out: the audio thread can still mix.
	rig.playWav(constantWav(9));
	EXPECT_EQ(rig.pull(2), std::vector<int16>(4, 9));
}

TEST(MixerChecks, IdsAreMadeForSixteenSlotsAtMost) {
	Mixer mixer(0);
	testing::internal::CaptureStderr();
	// Ids have four bits for the slot, so 16 would spill into the counter.
	EXPECT_THROW(mixer.generateSoundId(16), CheckFailure);
	EXPECT_THROW(mixer.generateSoundId(-1), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"ERROR: channel >= 0 && channel < 16!\nERROR: channel >= 0 && channel < 16!\n");
}

TEST(MixerChecks, MixTakesWholeStereoFrames) {
	MixerRig rig;
	int16 buf[4];
	testing::internal::CaptureStderr();
	// The length counts single values, left and right apart, so 3 is a frame and a half.
	EXPECT_THROW(rig.mixer.mix(buf, 3), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: (len & 1) == 0!\n");
}

// The audio thread must never see an exception: a failed check there hands
// back silence and leaves the channels as they were.
TEST(MixerChecks, TheCallbackAnswersAFailedCheckWithSilence) {
	MixerRig rig;
	rig.playWav(constantWav(9, 4));
	// Five bytes end inside a sample and six inside a stereo frame, so both lengths fail.
	for (int len : { 5, 6 }) {
		uint8 buf[8];
		memset(buf, 0x55, sizeof(buf));
		testing::internal::CaptureStderr();
		Mixer::mixCallback(&rig.mixer, buf, len);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: (len & 1) == 0!\n") << len;
		for (int i = 0; i < len; ++i) {
			EXPECT_EQ(buf[i], 0) << len << " byte " << i;
		}
		// The silence stops at the given length; the byte behind it keeps its fill.
		EXPECT_EQ(buf[len], 0x55) << len;
	}
	// The sound has just four frames, and they still come out whole, so the failed callbacks used
	// up none of its data.
	EXPECT_EQ(rig.pull(4), std::vector<int16>(8, 9));
}

} // namespace
