// The build's Ogg Vorbis decoder against libvorbis's floating-point decode
// (oggdec, run beside the test) on the sample game's music. The float build
// decodes exactly as oggdec does; the integer decoder of the handheld's
// build stays within a small bound of it, so the music sounds the same.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <dirent.h>
#include <gtest/gtest.h>
#include "../mixer/audio_fixtures.h"

namespace {

const std::string kMusic = QX_BINARY_DIR "/game/music";

std::vector<int16_t> floatReference(const std::string &ogg, const std::string &raw) {
	const std::string cmd = "oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw + "' '" + ogg + "'";
	EXPECT_EQ(system(cmd.c_str()), 0) << cmd << " (vorbis-tools; scripts/install-deps.sh installs it)";
	std::ifstream in(raw, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int16_t> samples(bytes.size() / 2);
	for (size_t i = 0; i < samples.size(); ++i) {
		samples[i] = (int16_t)((uint8_t)bytes[2 * i] | ((uint8_t)bytes[2 * i + 1] << 8));
	}
	return samples;
}

std::vector<std::string> sampleTracks() {
	std::vector<std::string> tracks;
	if (DIR *d = opendir(kMusic.c_str())) {
		while (const dirent *e = readdir(d)) {
			const std::string name = e->d_name;
			if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0) {
				tracks.push_back(kMusic + "/" + name);
			}
		}
		closedir(d);
	}
	return tracks;
}

#ifdef QX_INTEGER_VORBIS
// Measured on the sample's five tracks, on x86 and under qemu-mipsel alike:
// the integer decode rounds differently, at most 1 step of 32768 apart on any
// sample and 0.71 steps as a root mean square (about half the samples are 1 off).
const int kMaxDifference = 1;
const double kMaxRmsDifference = 0.75;
#else
const int kMaxDifference = 0;
const double kMaxRmsDifference = 0.0;
#endif

TEST(MusicDecoder, TheSampleMusicDecodesWithinTheBoundOfTheFloatDecoder) {
	const std::vector<std::string> tracks = sampleTracks();
	ASSERT_GE(tracks.size(), 3u) << "no sample music in " << kMusic;
	TempDir dir;
	for (const std::string &track : tracks) {
		const std::vector<int16_t> mine = decodeOgg(track);
		const std::vector<int16_t> reference = floatReference(track, dir.path + "/reference.raw");
		ASSERT_FALSE(reference.empty()) << track;
		ASSERT_EQ(mine.size(), reference.size()) << track;
		int worst = 0;
		double squares = 0;
		for (size_t i = 0; i < mine.size(); ++i) {
			const int d = std::abs(mine[i] - reference[i]);
			worst = std::max(worst, d);
			squares += (double)d * d;
		}
		const double rms = std::sqrt(squares / (double)mine.size());
		printf("%s: %zu samples, largest difference %d, root mean square %.3f\n", track.c_str(), mine.size(), worst, rms);
		EXPECT_LE(worst, kMaxDifference) << track;
		EXPECT_LE(rms, kMaxRmsDifference) << track;
	}
}

} // namespace
