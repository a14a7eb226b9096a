// The sample game played on the headless platform, whose audio is pulled
// through the mixer's callback at the end of every tick, as much as the
// virtual clock says has passed: each sound must start exactly at the pull of
// the tick whose script started it, and the rest must be the music, sample
// for sample.
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include "engine/game.h"
#include "platform/input_map.h"
#include "sample_game.h"
#include "support/headless_stub.h"

namespace {

// Indexed by frame, 1 for the first shown; entry 0 stands for the start.
struct Played {
	std::vector<int16> audio;
	std::vector<long> pullStart; // the output frame each frame's pull began at
	std::vector<GameMoment> moments;
};

// Through the garden over the key, which the bag then chooses (Return
// opens it, Right three times steps past the actions to the key, Return
// closes it), into the house, to the chest, which the key opens, and back
// out: the playthrough's walk.
Played playTheWalk() {
	const std::multimap<int, std::pair<int, bool>> input = {
		{ 2, { kKeyRight, true } }, { 107, { kKeyRight, false } },
		{ 108, { kKeyReturn, true } }, { 109, { kKeyReturn, false } },
		{ 110, { kKeyRight, true } }, { 111, { kKeyRight, false } },
		{ 112, { kKeyRight, true } }, { 113, { kKeyRight, false } },
		{ 114, { kKeyRight, true } }, { 115, { kKeyRight, false } },
		{ 116, { kKeyReturn, true } }, { 117, { kKeyReturn, false } }, { 118, { kKeyUp, true } },
		{ 163, { kKeyUp, false } }, { 163, { kKeyDown, true } }, { 186, { kKeyDown, false } },
		{ 186, { kKeyLeft, true } }, { 273, { kKeyLeft, false } }, { 273, { kKeyDown, true } },
		{ 311, { kKeyDown, false } }
	};
	const int lastFrame = 321;

	Played played;
	played.pullStart.push_back(0);
	played.moments.push_back(GameMoment());
	HeadlessStub stub;
	// The walk saves nothing.
	Game g(&stub, QX_BINARY_DIR "/game/data", "/nonexistent-saves", QX_BINARY_DIR "/game/music");
	stub.setUpdateHook([&](HeadlessStub &s, int frame) {
		const long pulled = (long)played.audio.size() / 2;
		const long due = (long)((uint64_t)s.getTimeStamp() * kOutputRate / 1000);
		if (due > pulled) {
			const std::vector<int16> more = s.pullAudio((int)(due - pulled));
			played.audio.insert(played.audio.end(), more.begin(), more.end());
		}
		played.pullStart.push_back(pulled);
		played.moments.push_back(momentOf(g));
		const uint32 now = s.getTimeStamp();
		for (auto it = input.lower_bound(frame); it != input.upper_bound(frame); ++it) {
			s.scheduleKey(now, it->second.first, it->second.second);
		}
		if (frame == lastFrame) {
			s.scheduleQuit(now);
		}
	});
	g.mainLoop();
	stub.destroy();
	return played;
}

class HeadlessSound : public testing::Test {
protected:
	static SampleSounds *sounds;
	static Played *played;
	static std::vector<Placed> placed;
	static std::vector<long> at;
	static std::string unexplained;

	enum {
		kGardenStarts,
		kKeyChimes,
		kGardenStops,
		kRoomStarts,
		kDoorOpens,
		kChestCreaks,
		kRoomStops,
		kGardenStartsAgain
	};

	static void SetUpTestSuite() {
		sounds = new SampleSounds;
		played = new Played(playTheWalk());
		const std::vector<long> boundaries(played->pullStart.begin() + 1, played->pullStart.end());
		const std::vector<SoundEvent> events = {
			{ &sounds->gardenMusic, false }, { &sounds->pickup, false }, { &sounds->gardenMusic, true },
			{ &sounds->roomMusic, false }, { &sounds->door, false }, { &sounds->creak, false },
			{ &sounds->roomMusic, true }, { &sounds->gardenMusic, false }
		};
		unexplained = placeEvents(played->audio, boundaries, events, &placed, &at);
		if (!unexplained.empty()) {
			const std::string report = saveSoundReport("headless-sound", played->audio,
				mixPlaced(placed, (long)played->audio.size() / 2), at, unexplained);
			unexplained += " (see " + report + ")";
		}
	}

	static void TearDownTestSuite() {
		delete played;
		delete sounds;
	}

	void SetUp() override {
		ASSERT_GE(played->moments.size(), 300u) << "the game stopped early";
		ASSERT_EQ(unexplained, "");
	}

	template <typename Pred>
	static int firstFrame(Pred what, int from = 1) {
		return firstMoment(played->moments, what, from);
	}

	static long pullOf(int frame) { return frame < 0 ? -1 : played->pullStart[frame]; }
};

SampleSounds *HeadlessSound::sounds;
Played *HeadlessSound::played;
std::vector<Placed> HeadlessSound::placed;
std::vector<long> HeadlessSound::at;
std::string HeadlessSound::unexplained;

TEST_F(HeadlessSound, EachSceneHasItsOwnLoopingTrackFromItsFirstFrame) {
	const int inside = firstFrame([](const GameMoment &m) { return m.scene == 2; });
	ASSERT_GT(inside, 0) << "the hero never went in";
	const int outside = firstFrame([](const GameMoment &m) { return m.scene == 1; }, inside);
	ASSERT_GT(outside, 0) << "the hero never came out";
	EXPECT_EQ(at[kGardenStarts], 0) << "the garden's track is not there from the start";
	EXPECT_EQ(at[kGardenStops], pullOf(inside));
	EXPECT_EQ(at[kRoomStarts], pullOf(inside));
	EXPECT_EQ(at[kRoomStops], pullOf(outside));
	EXPECT_EQ(at[kGardenStartsAgain], pullOf(outside)) << "back in the garden, its track starts over";
	// Seven seconds in the garden: its 4.2-second track was heard to its end
	// and again from its start.
	EXPECT_GT(at[kGardenStops], sounds->gardenMusic.frameCount());
}

// Walking right from frame 4 on, 4 pixels a tick, the hero's feet (40
// pixels wide from x 60) reach the key (at x 300) in frame 55, the first
// whose picture shows it gone: that frame's script put it into the bag,
// with its chime.
TEST_F(HeadlessSound, TheKeyChimesInTheTickItGoesIntoTheBag) {
	const int taken = firstFrame([](const GameMoment &m) { return m.keyTaken; });
	EXPECT_EQ(taken, 55);
	EXPECT_EQ(at[kKeyChimes], pullOf(taken));
}

// The room's first frame places the hero on the doorstep carried over from
// the garden; in the next, the door sees him there and swings open.
TEST_F(HeadlessSound, TheDoorSoundsAsItOpensAndTheChestCreaksAsItOpens) {
	const int inside = firstFrame([](const GameMoment &m) { return m.scene == 2; });
	const int doorOpens = firstFrame([](const GameMoment &m) { return m.doorOpen; });
	const int chestOpens = firstFrame([](const GameMoment &m) { return m.chestOpen; });
	EXPECT_EQ(inside, 162);
	EXPECT_EQ(doorOpens, 163);
	EXPECT_EQ(chestOpens, 269);
	EXPECT_EQ(at[kDoorOpens], pullOf(doorOpens));
	EXPECT_EQ(at[kChestCreaks], pullOf(chestOpens));
}

TEST_F(HeadlessSound, NothingClips) {
	EXPECT_LT(mixPeak(placed, (long)played->audio.size() / 2), 32767) << "the sounds together reach full scale";
	EXPECT_EQ(fullScaleSamples(played->audio), 0);
}

} // namespace
