/*
 * Encodes tones to Ogg Vorbis, plays them through the mixer and compares the mix, value by value,
 * with what libvorbisfile decodes from the same file. The expected values come from
 * atMusicVolume(), which scales the decoded data and wraps at its end, as the looping music does.
 * Other tests count open descriptors around a call, because the mixer owns the file it is given
 * and has to close it when it refuses or stops the music.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "mixer_rig.h"

namespace {

// What the mixer must produce from the decoded values, at three-quarter volume.
std::vector<int16> atMusicVolume(const std::vector<int16_t> &decoded, size_t from, size_t count) {
	std::vector<int16> v;
	for (size_t i = 0; i < count; ++i) {
		// 192 / 256 is three quarters, and the shift rounds down, so -1 stays -1. The modulo
		// starts the stream over when the count runs past its end.
		v.push_back((int16)((decoded[(from + i) % decoded.size()] * 192) >> 8));
	}
	return v;
}

TEST(MixerVorbis, PlaysTheStreamAtThreeQuarterVolume) {
	MixerRig rig;
	const std::string ogg = encodeOgg(rig.dir, "tone.ogg", 22050, 2, sineTone(22050, 2, 22050, 440, 16000));
	const std::vector<int16_t> decoded = decodeOgg(ogg);
	ASSERT_GT(decoded.size(), 8192u);
	const int id = rig.playOgg(ogg);
	ASSERT_NE(id, Mixer::kDefaultSoundId);
	const std::vector<int16> first = rig.pull(4096);
	EXPECT_EQ(first, atMusicVolume(decoded, 0, 8192));
	// 4096 frames were 8192 interleaved values, so the second callback goes on from there.
	EXPECT_EQ(rig.pull(1000), atMusicVolume(decoded, 8192, 2000));
	// Lossy, but still the tone: 440 Hz at 16000 x 3/4 peak.
	EXPECT_NEAR(rms(first.data() + 1000, 7000, 2), 16000 * 0.75 / sqrt(2.0), 300);
	// Stride 2 looks at one channel: 7000 values are 3500 frames, and a sine crosses zero twice a
	// period, about 140 times here.
	EXPECT_NEAR(zeroCrossings(first.data() + 1000, 7000, 2), 2 * 440 * 3500 / 22050.0, 3);
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerVorbis, RestartsAtTheStreamEndInsideTheSameCallback) {
	MixerRig rig;
	// 0.1 s: the callback asks for more than four times the stream.
	const std::string ogg = encodeOgg(rig.dir, "short.ogg", 22050, 2, sineTone(2205, 2, 22050, 1000, 12000));
	const std::vector<int16_t> decoded = decodeOgg(ogg);
	ASSERT_EQ(decoded.size(), 2205u * 2);
	const int id = rig.playOgg(ogg);
	ASSERT_NE(id, Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(4096), atMusicVolume(decoded, 0, 8192));
	// The stream has 4410 values, so this callback begins at 8192 - 4410 = 3782 and passes the end
	// twice more.
	EXPECT_EQ(rig.pull(4096), atMusicVolume(decoded, 8192, 8192));
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerVorbis, RefusesAnythingButStereoAtTheOutputRate) {
	struct Case {
		int rate, channels;
		const char *message;
	} cases[] = {
		{ 44100, 2, "WARNING: Unhandled ogg/pcm format ch 2 rate 44100!\n" },
		{ 22050, 1, "WARNING: Unhandled ogg/pcm format ch 1 rate 22050!\n" },
	};
	for (const Case &c : cases) {
		MixerRig rig;
		const std::string ogg = encodeOgg(rig.dir, "music.ogg", c.rate, c.channels, sineTone(c.rate / 10, c.channels, c.rate, 440, 8000));
		// Counted after the encoding, so that a difference can come only from playOgg().
		const int descriptors = openDescriptorCount();
		testing::internal::CaptureStderr();
		EXPECT_EQ(rig.playOgg(ogg), Mixer::kDefaultSoundId) << c.message;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
		EXPECT_EQ(openDescriptorCount(), descriptors) << "the refused file stays open";
		EXPECT_EQ(rig.pull(16), padded({}, 16)) << c.message;
	}
}

TEST(MixerVorbis, AFileTheDecoderCannotOpenIsClosedAndFreed) {
	MixerRig rig;
	// A valid WAV under an .ogg name: the content decides, not the extension.
	WavSpec notOgg = constantWav(1000, 512);
	const std::string path = rig.dir.write("wav.ogg", wavBytes(notOgg));
	const int descriptors = openDescriptorCount();
	testing::internal::CaptureStderr();
	EXPECT_EQ(rig.playOgg(path), Mixer::kDefaultSoundId);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Invalid .ogg file!\n");
	EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST(MixerVorbis, StoppingTheMusicClosesItsFile) {
	MixerRig rig;
	const std::string ogg = encodeOgg(rig.dir, "tone.ogg", 22050, 2, sineTone(4410, 2, 22050, 440, 8000));
	const int descriptors = openDescriptorCount();
	const int id = rig.playOgg(ogg);
	// The stream is read while it plays, so its file stays open until the sound stops.
	EXPECT_EQ(openDescriptorCount(), descriptors + 1);
	rig.mixer.stopSound(id);
	EXPECT_EQ(openDescriptorCount(), descriptors);
}

// A stream that has no samples reaches its end again right after the restart.
TEST(MixerVorbis, AStreamWithoutSamplesEndsInsteadOfRestartingForever) {
	MixerRig rig;
	const std::string ogg = encodeOgg(rig.dir, "empty.ogg", 22050, 2, {});
	const int id = rig.playOgg(ogg);
	ASSERT_NE(id, Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(64), padded({}, 64));
	// With nothing decoded, the sound is already gone after its first callback.
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerVorbis, MixesWithWavSoundsAndSaturates) {
	MixerRig rig;
	const std::string ogg = encodeOgg(rig.dir, "tone.ogg", 22050, 2, sineTone(22050, 2, 22050, 440, 30000));
	const std::vector<int16_t> decoded = decodeOgg(ogg);
	rig.playOgg(ogg);
	rig.playWav(constantWav(20000));
	const std::vector<int16> mixed = rig.pull(2048);
	for (size_t i = 0; i < mixed.size(); ++i) {
		// The music is scaled before the sum is clipped: a peak near 30000 gives about 22500, and
		// with 20000 added it passes 32767.
		const int expected = CLIP(20000 + ((decoded[i] * 192) >> 8), -32768, 32767);
		ASSERT_EQ(mixed[i], expected) << i;
	}
}

} // namespace
