/*
 * Plays WAV data through a mixer on a stubbed platform and compares the frames it delivers with
 * values worked out by hand or by a reference loop. Each test describes a sound in a WavSpec,
 * hands it to a MixerRig and pulls audio callbacks one by one, so time passes only when a test
 * asks for frames. The output rate has to be known before a sound is played, because the
 * resampling step depends on it. A refused sound shows as kDefaultSoundId and silence; an accepted
 * one stays listed until a callback finds no data left for it.
 */
#include <gtest/gtest.h>
#include "mixer_rig.h"
#include "startup/util.h"

namespace {

struct ResampleCase {
	const char *what;
	int rate, bits, channels;
	std::vector<int> samples;
	// Interleaved left, right values of the frames the sound produces.
	std::vector<int> expected;
};

TEST(MixerWav, StepsThroughTheDataAtTheOutputRate) {
	const ResampleCase cases[] = {
		{ "22050 Hz mono 8-bit: each byte feeds both channels once", 22050, 8, 1,
			{ 0, 128, 255, 64 },
			{ -32768, -32768, 0, 0, 32512, 32512, -16384, -16384 } },
		{ "11025 Hz mono 16-bit: each sample lasts two frames", 11025, 16, 1,
			{ 1000, -2000, 3000 },
			{ 1000, 1000, 1000, 1000, -2000, -2000, -2000, -2000, 3000, 3000, 3000, 3000 } },
		{ "44100 Hz mono 16-bit: every second sample is used", 44100, 16, 1,
			{ 10, 20, 30, 40, 50, 60 },
			{ 10, 10, 30, 30, 50, 50 } },
		{ "22050 Hz stereo 16-bit: left and right in turn", 22050, 16, 2,
			{ 100, -100, 200, -200 },
			{ 100, -100, 200, -200 } },
		// The position moves one step for the right sample too, so away from
		// the output rate the two sides come from the interleaved data in turn.
		{ "44100 Hz stereo 16-bit: the right sample is two values after the left", 44100, 16, 2,
			{ 1, 2, 3, 4, 5, 6, 7, 8 },
			{ 1, 3, 5, 7 } },
		{ "11025 Hz stereo 8-bit: each value plays on both sides once", 11025, 8, 2,
			{ 130, 126, 132, 124 },
			{ 512, 512, -512, -512, 1024, 1024, -1024, -1024 } },
	};
	for (const ResampleCase &c : cases) {
		// A fresh rig for each case keeps a sound that has not yet been dropped from mixing into
		// the next one.
		MixerRig rig;
		WavSpec spec;
		spec.rate = c.rate;
		spec.bits = c.bits;
		spec.channels = c.channels;
		spec.samples = c.samples;
		ASSERT_NE(rig.playWav(spec), Mixer::kDefaultSoundId) << c.what;
		// Sixteen frames are more than any case produces, so the padding also checks that silence
		// follows the last sample.
		EXPECT_EQ(rig.pull(16), padded(c.expected, 16)) << c.what;
	}
}

// Every format at every rate, of lengths that end inside a frame or a
// callback, pulled in callbacks of odd sizes: the mix is what stepping
// through the data sample by sample gives, and the sound ends in the
// callback after the one its data ran out in.
TEST(MixerWav, EveryFormatMixesAsSteppingSampleBySampleWould) {
	for (int rate : { 11025, 22050, 44100 }) {
		for (int bits : { 8, 16 }) {
			for (int channels : { 1, 2 }) {
				// Odd lengths in stereo leave a left sample without its right one.
				for (int length : { 1, 2, 3, 37, 100, 101 }) {
					const WavSpec spec = scatteredWav(rate, bits, channels, length);
					// Stepping through the data as one sample a read, 24.8 fixed point.
					std::vector<int16> expected;
					// One whole sample is 256, so the step is 128 at 11025 Hz, 256 at 22050 and
					// 512 at 44100. At 128 the positions 0, 128, 256 give the indexes 0, 0, 1.
					const int step = rate * 256 / 22050;
					for (int pos = 0;;) {
						int frame[2];
						bool ended = false;
						for (int side = 0; side < channels; ++side) {
							const int index = pos >> 8;
							// A frame whose right sample is missing is dropped whole. With 3
							// stereo samples at 22050 Hz the second frame finds index 2 for the
							// left but not index 3 for the right, so one frame is expected.
							if (index >= length) {
								ended = true;
								break;
							}
							// 8-bit data is unsigned around 128 and is scaled to 16 bits: 0
							// becomes -32768, 128 becomes 0 and 255 becomes 32512.
							frame[side] = bits == 8 ? (spec.samples[index] - 128) * 256 : spec.samples[index];
							// The position moves for each side, not for each frame, so a stereo
							// frame advances by two steps.
							pos += step;
						}
						if (ended) {
							break;
						}
						expected.push_back((int16)frame[0]);
						// In mono, channels - 1 is 0 and the one sample goes to both sides; in
						// stereo it picks the right one.
						expected.push_back((int16)frame[channels - 1]);
					}
					MixerRig rig;
					ASSERT_NE(rig.playWav(spec), Mixer::kDefaultSoundId);
					std::vector<int16> mixed;
					for (int pulls = 0; pulls < 12; ++pulls) {
						// Callbacks of 13, 14 and 15 frames repeat four times, 168 frames in all,
						// so boundaries fall at uneven places in the data.
						const std::vector<int16> part = rig.pull(13 + pulls % 3);
						mixed.insert(mixed.end(), part.begin(), part.end());
					}
					// This pads a short sound with silence and also cuts a long one: 101 mono
					// samples at 11025 Hz would give 202 frames, of which the first 168 are
					// compared.
					expected.resize(mixed.size(), 0);
					EXPECT_EQ(mixed, expected) << rate << " Hz " << bits << "-bit " << channels << " channels, " << length << " samples";
				}
			}
		}
	}
}

TEST(MixerWav, ResamplesToAnotherOutputRate) {
	MixerRig rig(false);
	// The rate is set before open, while the rig's mixer is still closed, so the sound is stepped
	// for 44100 Hz. The 22050 Hz data then moves half a sample a frame and each value lasts two
	// frames.
	rig.stub.setOutputSampleRate(44100);
	rig.mixer.open();
	WavSpec spec;
	spec.samples = { 7, -7 };
	ASSERT_NE(rig.playWav(spec), Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(8), padded({ 7, 7, 7, 7, -7, -7, -7, -7 }, 8));
}

TEST(MixerWav, EndsInTheCallbackAfterItsDataRanOut) {
	MixerRig rig;
	const int id = rig.playWav(constantWav(500, 10));
	EXPECT_EQ(rig.pull(16), padded(std::vector<int>(20, 500), 16));
	// The data ran out after 10 of the 16 frames, yet the id is still listed: the sound is dropped
	// by the next callback, which gets nothing from it.
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
	EXPECT_EQ(rig.pull(16), padded({}, 16));
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerWav, DataFillingTheWholeCallbackEndsInTheNextOne) {
	MixerRig rig;
	const int id = rig.playWav(constantWav(-3, 16));
	// Sixteen samples fill the sixteen frames exactly, so this callback has no shortfall that
	// could show the end.
	EXPECT_EQ(rig.pull(16), std::vector<int16>(32, -3));
	EXPECT_TRUE(rig.mixer.isSoundPlaying(id));
	rig.pull(16);
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerWav, RefusesUnhandledFormatsWithTheirWarningAndWhatItPlays) {
	struct Case {
		int formatTag, channels, rate, bits;
		const char *message;
	} cases[] = {
		{ 3, 1, 22050, 16, "WARNING: Unhandled wav/pcm format compression 3 channels 1 rate 22050 bits 16!\n" },
		{ 1, 0, 22050, 16, "WARNING: Unhandled wav/pcm format compression 1 channels 0 rate 22050 bits 16!\n" },
		{ 1, 3, 22050, 16, "WARNING: Unhandled wav/pcm format compression 1 channels 3 rate 22050 bits 16!\n" },
		{ 1, 1, 8000, 8, "WARNING: Unhandled wav/pcm format compression 1 channels 1 rate 8000 bits 8!\n" },
		{ 1, 2, 48000, 16, "WARNING: Unhandled wav/pcm format compression 1 channels 2 rate 48000 bits 16!\n" },
		{ 1, 1, 22050, 24, "WARNING: Unhandled wav/pcm format compression 1 channels 1 rate 22050 bits 24!\n" },
	};
	for (const Case &c : cases) {
		MixerRig rig;
		// Nonzero samples make a wrongly accepted sound audible in the pull below.
		WavSpec spec = constantWav(1000, 64);
		spec.formatTag = c.formatTag;
		spec.channels = c.channels;
		spec.rate = c.rate;
		spec.bits = c.bits;
		testing::internal::CaptureStderr();
		EXPECT_EQ(rig.playWav(spec), Mixer::kDefaultSoundId) << c.message;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.message) +
			"the mixer plays PCM sounds (compression 1) of 1 or 2 channels at 11025, 22050 or 44100 Hz and 8 or 16 bits; "
			"sox IN.wav -r 22050 -b 16 OUT.wav converts one\n");
		EXPECT_EQ(rig.pull(8), padded({}, 8)) << c.message;
	}
}

// Only the mixer's trace channel says why.
TEST(MixerWav, RefusesWrongTagsWithoutAMessage) {
	struct Case {
		const char *fmtTag, *dataTag, *trace;
	} cases[] = {
		{ "WAVEfmt_", "data", "Wav file refused: no 'WAVEfmt ' at byte 8\n" },
		{ "wavefmt ", "data", "Wav file refused: no 'WAVEfmt ' at byte 8\n" },
		{ "WAVEfmt ", "LIST", "Wav file refused: no 'data' chunk at byte 36\n" },
	};
	// The mask is global to the program, so it is put back after each case; otherwise later tests
	// would trace too.
	const uint16 mask = g_debugMask;
	for (const Case &c : cases) {
		MixerRig rig;
		WavSpec spec = constantWav(1000, 64);
		spec.fmtTag = c.fmtTag;
		spec.dataTag = c.dataTag;
		testing::internal::CaptureStderr();
		EXPECT_EQ(rig.playWav(spec), Mixer::kDefaultSoundId) << c.fmtTag << c.dataTag;
		// The first attempt runs with the mask as it was and must say nothing; the second, with
		// the mixer channel on, gives the reason on stdout.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_EQ(rig.pull(8), padded({}, 8));
		g_debugMask = DBG_MIXER;
		testing::internal::CaptureStdout();
		EXPECT_EQ(rig.playWav(spec), Mixer::kDefaultSoundId);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace);
		g_debugMask = mask;
	}
}

// The step divides by the output rate, which is unknown until an output opened.
TEST(MixerWav, WithoutAnOutputRateIsRefusedWithAWarning) {
	MixerRig rig(false);
	testing::internal::CaptureStderr();
	EXPECT_EQ(rig.playWav(constantWav(1000, 64)), Mixer::kDefaultSoundId);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: No audio output rate to play wav data at!\n");
	rig.mixer.open();
	// Silence here shows that the refused sound was not kept back to start once an output exists.
	EXPECT_EQ(rig.pull(8), padded({}, 8));
}

TEST(MixerWav, AfterAFailedDeviceOpenIsRefusedWithAWarning) {
	MixerRig rig(false);
	rig.stub.setAudioDeviceAvailable(false);
	testing::internal::CaptureStderr();
	rig.mixer.open();
	EXPECT_EQ(rig.playWav(constantWav(1000, 64)), Mixer::kDefaultSoundId);
	// The capture also covers open, whose own messages may stand in the same text, so the warning
	// is searched for and not compared whole.
	EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING: No audio output rate to play wav data at!\n"), std::string::npos);
}

TEST(MixerWav, DataLengthBeyondTheFilePlaysOnlyTheBytesRead) {
	MixerRig rig;
	WavSpec spec;
	spec.samples = { 100, 200, 300 };
	// The header claims 1000000 bytes where the file holds 6, so the sound has to end after three
	// samples.
	spec.statedLength = 1000000;
	const int id = rig.playWav(spec);
	ASSERT_NE(id, Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(8), padded({ 100, 100, 200, 200, 300, 300 }, 8));
	rig.pull(8);
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerWav, OddDataLengthLeavesTheHalfSampleUnplayed) {
	MixerRig rig;
	WavSpec spec;
	spec.samples = { 1000, 2000, 0x7F7F };
	spec.statedLength = 5;
	std::vector<uint8_t> bytes = wavBytes(spec);
	// Three samples are 6 bytes; without the last one the file matches the stated 5. Two samples
	// play, and the remaining 0x7F byte must not be heard as a third.
	bytes.pop_back();
	const int id = rig.playWavBytes(bytes);
	ASSERT_NE(id, Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(8), padded({ 1000, 1000, 2000, 2000 }, 8));
	rig.pull(8);
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

TEST(MixerWav, EmptyDataEndsAtOnce) {
	MixerRig rig;
	const int id = rig.playWav(WavSpec());
	ASSERT_NE(id, Mixer::kDefaultSoundId);
	EXPECT_EQ(rig.pull(8), padded({}, 8));
	// With no frame to give, the sound is gone after its first callback, where one that delivers
	// something needs a further one.
	EXPECT_FALSE(rig.mixer.isSoundPlaying(id));
}

} // namespace
