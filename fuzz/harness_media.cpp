// Harnesses of the sounds, the music and the films: each is played through
// the same path as in the game, and its sound is pulled as the audio thread
// would pull it.
#include "harnesses.h"
#include "fuzz_world.h"
#include "audio/mixer.h"
#include "files/file.h"
#include "video/avi_player.h"

namespace {

// About a second and a half of output, a buffer at a time as the device asks.
const int kPulls = 32;
const int kPullFrames = 1024;

// Pulls the film's sound for the whole of each wait, as the device would
// while the player sleeps between frames.
class FilmStub : public HeadlessStub {
public:
	void sleep(int duration) override {
		HeadlessStub::sleep(duration);
		if (isAudioRunning() && duration > 0) {
			pullAudio(duration * kDefaultSampleRate / 1000 + 1);
		}
	}
};

void pullSound(FuzzWorld &w) {
	for (int i = 0; i < kPulls; ++i) {
		w.stub().pullAudio(kPullFrames);
	}
}

} // namespace

void fuzzWav(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putGameFile(kFuzzSound, data, size);
	File f;
	if (!f.open(w.dataDir().append("/wav/fuzz.wav").c_str(), "rb")) {
		abort();
	}
	Game &g = w.game();
	int id = Mixer::kDefaultSoundId;
	mustNotEndGame("a sound", [&] { g._mixer->playSoundWav(&f, &id); });
	f.close();
	pullSound(w);
	g._mixer->stopAll();
}

void fuzzOgg(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	const std::string path = w.musicDir() + "/track99.ogg";
	w.putFile("music/track99.ogg", data, size);
	File *f = new File;
	if (!f->open(path.c_str(), "rb")) {
		abort();
	}
	Game &g = w.game();
	int id = Mixer::kDefaultSoundId;
	mustNotEndGame("a music track", [&] { g._mixer->playSoundVorbis(f, &id); });
	pullSound(w);
	g._mixer->stopAll();
}

void fuzzFilm(const uint8_t *data, size_t size) {
	static FilmStub stub;
	FuzzWorld &w = FuzzWorld::instance();
	w.putFile("data/fuzz.avi", data, size);
	File f;
	if (!f.open((w.dataDir() + "/fuzz.avi").c_str(), "rb")) {
		abort();
	}
	stub.init(Game::_gameWindowTitle, kGameScreenWidth, kGameScreenHeight);
	AVI_Player player(&stub);
	mustNotEndGame("a film", [&] { player.play(&f); });
	f.close();
	stub.destroy();
}
