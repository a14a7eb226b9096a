// Harnesses of the sounds, the music and the films: each is played through
// the same path as in the game, and its sound is pulled as the audio thread
// would pull it. The films' frame decoder has a harness of its own, which
// reaches it without the film file around its frames.
#include <cstdlib>
#include <cstring>
#include "harnesses.h"
#include "fuzz_world.h"
#include "audio/mixer.h"
#include "files/file.h"
#include "video/avi_player.h"
#include "video/cinepak_decoder.h"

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

// The overlay the player locks for a film: exactly its size, so that a byte
// written past it lands in the allocator's red zone.
const int kOverlayPitch = 2 * AVI_Player::kDefaultFrameWidth;
const size_t kOverlaySize = (size_t)kOverlayPitch * AVI_Player::kDefaultFrameHeight;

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

// The frames follow each other, each after its size (16 bits, little-endian,
// cut to what is left), through one decoder, whose codebooks carry over from
// frame to frame as in a film. A frame the decoder refuses ends the film.
void fuzzCinepak(const uint8_t *data, size_t size) {
	static Cinepak_Decoder decoder;
	decoder = Cinepak_Decoder();
	uint8 *overlay = (uint8 *)malloc(kOverlaySize);
	memset(overlay, 0, kOverlaySize);
	size_t pos = 0;
	bool playing = true;
	while (playing && pos + 2 <= size) {
		const size_t frameSize = MIN((size_t)READ_LE_UINT16(data + pos), size - pos - 2);
		pos += 2;
		// Its own copy, so that a read past the frame is seen.
		uint8 *frame = (uint8 *)malloc(frameSize ? frameSize : 1);
		memcpy(frame, data + pos, frameSize);
		pos += frameSize;
		decoder._yuvFrame = overlay;
		decoder._yuvPitch = kOverlayPitch;
		playing = false;
		untilCheckFails([&] {
			decoder.decode(frame, (uint32)frameSize);
			playing = true;
		});
		free(frame);
	}
	free(overlay);
}
