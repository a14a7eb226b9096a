// A mixer on the headless platform, with its sounds made in a temporary directory.
#ifndef QX_TESTS_MIXER_RIG_H
#define QX_TESTS_MIXER_RIG_H

#include <string>
#include <vector>
#include "audio/mixer.h"
#include "audio_fixtures.h"
#include "support/headless_stub.h"

struct MixerRig {
	HeadlessStub stub;
	Mixer mixer;
	TempDir dir;
	int fileCount;

	explicit MixerRig(bool open = true);

	// The id the mixer gave, kDefaultSoundId when it refused the sound.
	int playWav(const WavSpec &spec);
	int playWavBytes(const std::vector<uint8_t> &bytes);
	// The mixer owns the file it is handed, whatever happens to the sound.
	int playOgg(const std::string &path);
	// One audio callback of that many stereo frames.
	std::vector<int16> pull(int frames) {
		return stub.pullAudio(frames);
	}
};

// A WAV whose every sample is value, long enough to outlast any test.
WavSpec constantWav(int value, int frames = 100000);

// The interleaved values, followed by silence up to frames stereo frames.
std::vector<int16> padded(const std::vector<int> &values, int frames);

#endif // QX_TESTS_MIXER_RIG_H
