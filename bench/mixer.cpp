// The cost of one audio callback: 4096 stereo frames, about 186 ms of sound
// at 22050 Hz. The counter "fraction_of_186ms" is the time spent mixing one
// callback divided by the time its sound lasts; the callback must stay far
// below 1 on the handheld.
//
// With --callbacks=N the program instead plays the sample game's garden
// music for N callbacks through the mixer (mixCountedCallbacks; with
// --with-effects, the three effects besides), decodes the same samples with
// a plain ov_read loop of the same library on the same track
// (plainOvReadLoop), checks that the mixer played exactly those samples at
// its music volume (the music alone), and ends: an instruction counter run
// on one of the two functions gives its cost, ov_read and ov_raw_seek
// inside it being the library's part.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "audio/mixer.h"
#include "audio/vorbis.h"
#include "files/file.h"
#include "support/headless_stub.h"

namespace {

enum {
	kFrames = 4096,
	kOutputRate = 22050
};

struct SoundFile {
	std::string path;
	bool vorbis;
};

// The sounds are made once by sox in a directory that lives for the whole run.
class Sounds {
public:
	Sounds() {
		char tmpl[] = "/tmp/qx_bench_mixer_XXXXXX";
		_dir = mkdtemp(tmpl);
		_effect = make("effect.wav", "-r 22050 -c 2 -b 16", "synth 60 sine 440");
		_speech = make("speech.wav", "-r 22050 -c 1 -b 8", "synth 60 sine 300");
		_ambience = make("ambience.wav", "-r 44100 -c 1 -b 16", "synth 60 pinknoise");
		_music = make("music.ogg", "-r 22050 -c 2", "synth 60 sine 220 sine 330");
	}
	~Sounds() {
		const std::string cmd = "rm -rf '" + _dir + "'";
		if (system(cmd.c_str()) != 0) {
			fprintf(stderr, "cannot remove %s\n", _dir.c_str());
		}
	}
	SoundFile effect() const { return { _effect, false }; }
	SoundFile speech() const { return { _speech, false }; }
	SoundFile ambience() const { return { _ambience, false }; }
	SoundFile music() const { return { _music, true }; }

private:
	std::string make(const char *name, const char *format, const char *effect) {
		const std::string path = _dir + "/" + name;
		const std::string cmd = std::string("sox -n ") + format + " '" + path + "' " + effect;
		if (system(cmd.c_str()) != 0) {
			fprintf(stderr, "failed: %s\n", cmd.c_str());
			abort();
		}
		return path;
	}

	std::string _dir;
	std::string _effect, _speech, _ambience, _music;
};

const Sounds &sounds() {
	static Sounds s;
	return s;
}

int play(Mixer &mixer, const SoundFile &sound) {
	File *f = new File;
	if (!f->open(sound.path.c_str(), "rb")) {
		abort();
	}
	int id;
	if (sound.vorbis) {
		mixer.playSoundVorbis(f, &id);
	} else {
		mixer.playSoundWav(f, &id);
		delete f;
	}
	if (id == Mixer::kDefaultSoundId) {
		abort();
	}
	return id;
}

void mixCallbacks(benchmark::State &state, const std::vector<SoundFile> &playing) {
	HeadlessStub stub;
	stub.setOutputSampleRate(kOutputRate);
	Mixer mixer(&stub);
	mixer.open();
	std::vector<int> ids;
	for (const SoundFile &sound : playing) {
		ids.push_back(play(mixer, sound));
	}
	std::vector<uint8> buf(kFrames * 4);
	double mixSeconds = 0;
	for (auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		Mixer::mixCallback(&mixer, buf.data(), (int)buf.size());
		benchmark::DoNotOptimize(buf.data());
		benchmark::ClobberMemory();
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		mixSeconds += seconds;
		for (size_t i = 0; i < ids.size(); ++i) {
			if (!mixer.isSoundPlaying(ids[i])) {
				ids[i] = play(mixer, playing[i]);
			}
		}
	}
	const double callbackSeconds = (double)kFrames / kOutputRate;
	state.counters["fraction_of_186ms"] = mixSeconds / (state.iterations() * callbackSeconds);
}

// Two effects at the output rate, music, and a sound at twice the output rate.
void BM_MixFourChannels(benchmark::State &state) {
	mixCallbacks(state, { sounds().effect(), sounds().speech(), sounds().music(), sounds().ambience() });
}
BENCHMARK(BM_MixFourChannels)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MixWavOnly(benchmark::State &state) {
	mixCallbacks(state, { sounds().effect(), sounds().speech(), sounds().ambience() });
}
BENCHMARK(BM_MixWavOnly)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MixMusicOnly(benchmark::State &state) {
	mixCallbacks(state, { sounds().music() });
}
BENCHMARK(BM_MixMusicOnly)->UseManualTime()->Unit(benchmark::kMicrosecond);

const char *const kGardenMusic = QX_BINARY_DIR "/game/music/track03.ogg";

// The callbacks' output, one after another.
__attribute__((noinline)) void mixCountedCallbacks(Mixer &mixer, std::vector<int16> &out, int callbacks) {
	for (int i = 0; i < callbacks; ++i) {
		Mixer::mixCallback(&mixer, (uint8 *)(out.data() + (size_t)i * kFrames * 2), kFrames * 4);
	}
}

// What a player that loops a track does with the library alone: read until
// the end, seek back to the start, read on.
__attribute__((noinline)) bool plainOvReadLoop(OggVorbis_File *vf, std::vector<int16> &out) {
	size_t done = 0;
	bool restarted = false;
	while (done < out.size()) {
		int bitstream;
		const size_t room = MIN(out.size() - done, (size_t)2048);
		const long n = vorbisRead(vf, (char *)(out.data() + done), (int)(room * 2), &bitstream);
		if (n < 0 || (n == 0 && (restarted || ov_raw_seek(vf, 0) != 0))) {
			return false;
		}
		restarted = (n == 0);
		done += (size_t)n / 2;
	}
	return true;
}

int countCallbacks(int callbacks, bool withEffects) {
	const size_t values = (size_t)callbacks * kFrames * 2;
	HeadlessStub stub;
	stub.setOutputSampleRate(kOutputRate);
	Mixer mixer(&stub);
	mixer.open();
	play(mixer, { kGardenMusic, true });
	if (withEffects) {
		for (const SoundFile &sound : { sounds().effect(), sounds().speech(), sounds().ambience() }) {
			play(mixer, sound);
		}
	}
	std::vector<int16> mixed(values);
	mixCountedCallbacks(mixer, mixed, callbacks);

	FILE *f = fopen(kGardenMusic, "rb");
	OggVorbis_File vf;
	if (!f || ov_open(f, &vf, 0, 0) != 0) {
		fprintf(stderr, "cannot open %s\n", kGardenMusic);
		return 1;
	}
	std::vector<int16> decoded(values);
	const bool decodedAll = plainOvReadLoop(&vf, decoded);
	ov_clear(&vf);
	if (!decodedAll) {
		fprintf(stderr, "the plain loop could not decode %s\n", kGardenMusic);
		return 1;
	}
	if (withEffects) {
		printf("%d callbacks of %d frames: the music with three effects\n", callbacks, (int)kFrames);
		return 0;
	}
	for (size_t i = 0; i < values; ++i) {
		if (mixed[i] != (int16)((decoded[i] * 192) >> 8)) {
			fprintf(stderr, "the mixer's value %d is %d, the plain loop's %d at music volume %d\n",
				(int)i, mixed[i], decoded[i], (decoded[i] * 192) >> 8);
			return 1;
		}
	}
	printf("%d callbacks of %d frames: the mixer's music is the plain loop's samples at music volume\n", callbacks, (int)kFrames);
	return 0;
}

} // namespace

int main(int argc, char **argv) {
	if (argc >= 2 && strncmp(argv[1], "--callbacks=", 12) == 0) {
		return countCallbacks(atoi(argv[1] + 12), argc == 3 && strcmp(argv[2], "--with-effects") == 0);
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
