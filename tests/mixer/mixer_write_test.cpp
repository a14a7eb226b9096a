#include <gtest/gtest.h>
#include "audio/mixer_channel.h"
#include "audio_fixtures.h"
#include "files/file.h"

namespace {

enum {
	kOutputRate = 22050,
	// Whatever an earlier callback left in the buffer.
	kStale = 0x5A5A
};

// A sound as the first of a callback writes what adding it into silence
// would give, and returns the same count, callback after callback up to its
// end: the buffer's old contents are never heard.
void expectWriteAsReadIntoSilence(MixerChannel &written, MixerChannel &added, const std::vector<int> &callbacks, const std::string &what) {
	for (size_t i = 0; i < callbacks.size(); ++i) {
		const int frames = callbacks[i];
		std::vector<int16> byWrite(frames * 2, (int16)kStale);
		std::vector<int16> byRead(frames * 2, 0);
		const int writeCount = written.write(byWrite.data(), frames);
		const int readCount = added.read(byRead.data(), frames);
		ASSERT_EQ(writeCount, readCount) << what << ", callback " << i;
		ASSERT_EQ(byWrite, byRead) << what << ", callback " << i;
		if (readCount <= 0) {
			return;
		}
	}
}

TEST(MixerWrite, AWavWritesWhatItAddsIntoSilenceInEveryFormat) {
	TempDir dir;
	for (int rate : { 11025, 22050, 44100 }) {
		for (int bits : { 8, 16 }) {
			for (int channels : { 1, 2 }) {
				// Ending inside the first callback, after a few, and, odd, half a 16-bit sample short.
				for (int length : { 37, 1001, 20001 }) {
					const std::string path = dir.write("sound.wav", wavBytes(scatteredWav(rate, bits, channels, length)));
					MixerChannel_Wav written, added;
					File *f = openFile(path);
					ASSERT_TRUE(written.load(f, kOutputRate));
					delete f;
					f = openFile(path);
					ASSERT_TRUE(added.load(f, kOutputRate));
					delete f;
					expectWriteAsReadIntoSilence(written, added, { 4096, 333, 4096, 4096, 4096, 4096, 4096 },
						std::to_string(rate) + " Hz " + std::to_string(bits) + "-bit " + std::to_string(channels) + " channels, " + std::to_string(length) + " samples");
				}
			}
		}
	}
}

// Two channels on the same music, each with a file of its own.
struct MusicTwice {
	MixerChannel_Vorbis written, added;

	explicit MusicTwice(const std::string &ogg) {
		EXPECT_TRUE(written.load(openFile(ogg), kOutputRate));
		EXPECT_TRUE(added.load(openFile(ogg), kOutputRate));
	}
};

TEST(MixerWrite, MusicWritesWhatItAddsIntoSilenceAcrossItsRestarts) {
	TempDir dir;
	// 0.1 s, loud: several restarts inside one callback, and values near full scale.
	const std::string ogg = encodeOgg(dir, "short.ogg", kOutputRate, 2, sineTone(2205, 2, kOutputRate, 1000, 32000));
	MusicTwice music(ogg);
	expectWriteAsReadIntoSilence(music.written, music.added, { 4096, 4096, 777, 4096 }, "looping music");
}

TEST(MixerWrite, MusicThatEndsLeavesSilenceAfterWhatItWrote) {
	TempDir dir;
	const std::string ogg = encodeOgg(dir, "tone.ogg", kOutputRate, 2, sineTone(22050, 2, kOutputRate, 440, 16000));
	MusicTwice music(ogg);
	// Played once, not restarted: its last callback is cut short.
	music.written._loop = music.added._loop = false;
	expectWriteAsReadIntoSilence(music.written, music.added, { 4096, 4096, 4096, 4096, 4096, 4096, 4096 }, "music without restart");
}

} // namespace
