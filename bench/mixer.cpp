// The cost of one audio callback: 4096 stereo frames, about 186 ms of sound
// at 22050 Hz. The counter "fraction_of_186ms" is the time spent mixing one
// callback divided by the time its sound lasts; the callback must stay far
// below 1 on the handheld.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "audio/mixer.h"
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

} // namespace

BENCHMARK_MAIN();
