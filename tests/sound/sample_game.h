// The sample game as the sound tests watch it: what each shown frame left of
// the game, and what the game should sound like, to hold what was played
// against: its tracks as the mixer loops them, its effects as the mixer
// steps through them, and their mix once each sound is placed where it
// started and stopped.
#ifndef QX_TESTS_SAMPLE_GAME_H
#define QX_TESTS_SAMPLE_GAME_H

#include <string>
#include <vector>
#include "startup/intern.h"

struct Game;

// What the end of a tick left, as far as the sounds go.
struct GameMoment {
	int scene = 0;
	int objects = 0; // 0 until the first scene is loaded
	int heroX = 0;
	bool keyTaken = false;  // global 20: the key went into the bag
	bool chestOpen = false; // global 21
	bool doorOpen = false;  // the room's door shows its open motion
};

GameMoment momentOf(const Game &g);

// The first index from `from` on whose moment satisfies `what`, or -1.
template <typename Pred>
int firstMoment(const std::vector<GameMoment> &moments, Pred what, int from = 0) {
	for (int i = from; i < (int)moments.size(); ++i) {
		if (what(moments[i])) {
			return i;
		}
	}
	return -1;
}

// The output the game plays into: 22050 Hz, interleaved stereo.
const int kOutputRate = 22050;

// A sound as it reaches the output: stereo frames at the output's rate, at
// the level the mixer gives it.
struct OutputSound {
	std::string name;
	std::vector<int16> frames; // interleaved left, right
	int volume = 256;          // the mixer's scale, 256 for full level
	bool loops = false;

	long frameCount() const { return (long)frames.size() / 2; }
	// The sample of channel c at output frame i of the sound, as mixed.
	int mixed(long i, int c) const;
};

// A looping music track, decoded by libvorbisfile, at the music's level.
OutputSound musicTrack(const std::string &name, const std::string &oggPath);
// A WAV effect of the game data at full level, each frame taken the way the
// mixer steps through the file (11025 Hz samples twice, mono on both sides).
// The name of a missing or foreign file fails the test and gives no frames.
OutputSound wavEffect(const std::string &name, const std::string &wavPath);

// The sample game's sounds, read from a build of its data.
struct SampleSounds {
	OutputSound gardenMusic, roomMusic, pickup, creak, door;

	SampleSounds();
};

// One sound between two output frames (end: the first frame without it).
struct Placed {
	const OutputSound *sound;
	long start;
	long end;
};

// The unclipped sum of the placed sounds over `frames` stereo frames.
std::vector<int> mixPlaced(const std::vector<Placed> &placed, long frames);

// Something that happened to the sound, in the order the game does it.
struct SoundEvent {
	const OutputSound *sound;
	bool stops; // false: it starts
};

// Finds where each event of `events` took effect in `played`, assuming each
// happens at one of the `boundaries` (sorted frame numbers; the output is
// only ever changed between two callbacks) and that every frame between is
// exactly the sum of the sounds then playing. Fills `placed` with what was
// found and `at` with each event's frame. Returns an empty text when the
// whole of `played` is explained, else what could not be, with the frame.
std::string placeEvents(const std::vector<int16> &played, const std::vector<long> &boundaries,
	const std::vector<SoundEvent> &events, std::vector<Placed> *placed, std::vector<long> *at);

// The largest magnitude of the unclipped sum: 32767 or more means clipping.
int mixPeak(const std::vector<Placed> &placed, long frames);

// Samples at the limits of the 16-bit range in `played`: a sign of clipping.
long fullScaleSamples(const std::vector<int16> &played);

// Writes <name>.txt (the levels, every 0.1 s, of what was played and of the
// expected mix, and `notes`) and <name>.png (their envelopes, the played one
// in red over the expected one in grey, a blue line at each event) into the
// failure directory; returns the text file's path.
std::string saveSoundReport(const std::string &name, const std::vector<int16> &played,
	const std::vector<int> &expected, const std::vector<long> &marks, const std::string &notes);

#endif // QX_TESTS_SAMPLE_GAME_H
