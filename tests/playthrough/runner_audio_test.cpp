// What the runner plays out: one tick's worth of the mix after every tick,
// kept with --audio as a WAV file.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include "playthrough.h"
#include "support/child_process.h"
#include "startup/intern.h"

namespace {

const int kRate = 22050;

std::string readBytes(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32 le32(const std::string &b, size_t at) {
	return READ_LE_UINT32(reinterpret_cast<const uint8 *>(b.data()) + at);
}

uint16 le16(const std::string &b, size_t at) {
	return READ_LE_UINT16(reinterpret_cast<const uint8 *>(b.data()) + at);
}

// The output frame at which tick t ends.
long tickEnd(int t) {
	return (long)t * kRate / 20;
}

// Right from the start: the key goes into the bag, and chimes, at frame 55.
// The music directory is empty, so the chime is all there is to hear.
TEST_F(Playthrough, TheKeysChimeEndsAndSilenceFollowsInTheRunnersAudio) {
	const int ticks = 80;
	play("at 2 press right\n", ticks, {}, false, "--audio=" + dir + "/played.wav");
	const std::string wav = readBytes(dir + "/played.wav");
	ASSERT_GE(wav.size(), 44u);
	EXPECT_EQ(wav.substr(0, 4), "RIFF");
	EXPECT_EQ(le32(wav, 4), wav.size() - 8);
	EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
	EXPECT_EQ(le16(wav, 20), 1);
	EXPECT_EQ(le16(wav, 22), 2);
	EXPECT_EQ(le32(wav, 24), (uint32)kRate);
	EXPECT_EQ(le16(wav, 34), 16);
	EXPECT_EQ(wav.substr(36, 4), "data");
	// 1102 or 1103 frames a tick, exactly 50 ms each on average.
	const long frames = tickEnd(ticks);
	ASSERT_EQ(le32(wav, 40), (uint32)(frames * 4));
	ASSERT_EQ(wav.size(), 44 + (size_t)frames * 4);

	const std::string chime = readBytes(QX_BINARY_DIR "/game/data/wav/pickup.wav");
	ASSERT_GE(chime.size(), 44u);
	const long chimeFrames = (long)le32(chime, 40) / 2; // 16-bit mono, at the output's rate
	long first = -1, last = -1;
	for (long i = 0; i < frames; ++i) {
		if (le16(wav, 44 + i * 4) != 0 || le16(wav, 46 + i * 4) != 0) {
			last = i;
			first = first < 0 ? i : first;
		}
	}
	ASSERT_GE(first, 0) << "nothing was played";
	EXPECT_GE(first, tickEnd(54)) << "the chime started before the key was taken";
	EXPECT_LT(first, tickEnd(56)) << "the chime started late";
	EXPECT_LT(last - first, chimeFrames) << "the chime went on past its end";
	EXPECT_LT(last, tickEnd(ticks - 5)) << "the chime had not ended well before the run did";

	// The same run gives the same audio.
	std::rename((dir + "/played.wav").c_str(), (dir + "/first.wav").c_str());
	play("at 2 press right\n", ticks, {}, false, "--audio=" + dir + "/played.wav");
	EXPECT_TRUE(readBytes(dir + "/first.wav") == readBytes(dir + "/played.wav"));
}

TEST_F(Playthrough, AnAudioFileThatCannotBeWrittenIsAWrongCommandLine) {
	const std::string cmd = programCommand(kQxrunProgram) + " --datapath=" QX_BINARY_DIR "/game/data --ticks=2 --audio=" +
		dir + "/missing/played.wav > " + dir + "/out.txt 2> " + dir + "/err.txt";
	EXPECT_EQ(runShell(cmd), 2);
	EXPECT_NE(readBytes(dir + "/err.txt").find("cannot write audio"), std::string::npos);
}

} // namespace
