/*
 * Drives sounds and music through a Game, from the file name down to the mixed output.
 * win16_sndPlaySound() is told what to do by a number: in these tests 3 plays a WAV, 6 and 7 stop
 * the current one and 22 asks whether it has ended. The game remembers one sound id and one music
 * id; sounds may overlap, while a new track replaces the old. Music names are looked up in a
 * mapping to Ogg tracks, which MusicRig encodes so that the output tells which one plays.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "engine/game.h"
#include "mixer_rig.h"

namespace {

// A game on a data directory with a wav/ folder and a music directory, its
// mixer open on the headless platform.
struct GameRig {
	HeadlessStub stub;
	TempDir data, music, saves;
	Game *game;

	explicit GameRig(const std::vector<std::pair<std::string, WavSpec>> &wavs = {}) {
		// The folder has to exist before the WAVs are written into it.
		mkdir((data.path + "/wav").c_str(), 0755);
		for (const auto &w : wavs) {
			data.write("wav/" + w.first, wavBytes(w.second));
		}
		// What the game's constructor prints to stderr is captured and dropped.
		testing::internal::CaptureStderr();
		game = new Game(&stub, data.path.c_str(), saves.path.c_str(), music.path.c_str());
		testing::internal::GetCapturedStderr();
		game->_mixer->open();
	}
	~GameRig() {
		// Runs before the members are destroyed, so the stub and the directories outlive the game
		// that uses them.
		delete game;
	}
	int sndPlaySound(int op, const char *name = 0) {
		return game->win16_sndPlaySound(op, (void *)name);
	}
	std::vector<int16> pull(int frames) {
		return stub.pullAudio(frames);
	}
};

TEST(SoundCall, EndedAnswerFollowsTheCurrentSound) {
	GameRig rig({ { "short.wav", constantWav(5, 10) }, { "long.wav", constantWav(7) } });
	EXPECT_EQ(rig.sndPlaySound(22), 1);
	EXPECT_EQ(rig.sndPlaySound(3, "..\\wav\\SHORT.WAV"), 0);
	EXPECT_EQ(rig.sndPlaySound(22), 0);
	EXPECT_EQ(rig.pull(16), padded(std::vector<int>(20, 5), 16));
	// The ten frames have run out, but the mixer ends the sound only in the next callback, so the
	// answer is still 0.
	EXPECT_EQ(rig.sndPlaySound(22), 0);
	rig.pull(16);
	EXPECT_EQ(rig.sndPlaySound(22), 1);
	for (int stopOp : { 6, 7 }) {
		rig.sndPlaySound(3, "..\\wav\\long.wav");
		EXPECT_EQ(rig.sndPlaySound(22), 0) << stopOp;
		EXPECT_EQ(rig.sndPlaySound(stopOp), 0);
		EXPECT_EQ(rig.sndPlaySound(22), 1) << stopOp;
		EXPECT_EQ(rig.pull(4), padded({}, 4)) << stopOp;
	}
}

TEST(SoundCall, ASecondSoundTakesOverTheCurrentId) {
	GameRig rig({ { "a.wav", constantWav(1) }, { "b.wav", constantWav(2) } });
	rig.sndPlaySound(3, "..\\wav\\a.wav");
	const int first = rig.game->_mixerSoundId;
	rig.sndPlaySound(3, "..\\wav\\b.wav");
	const int second = rig.game->_mixerSoundId;
	EXPECT_NE(second, first);
	EXPECT_NE(second, (int)Mixer::kDefaultSoundId);
	// 1 + 2: starting the second sound did not stop the first.
	EXPECT_EQ(rig.pull(2), std::vector<int16>(4, 3));
	// Stops the remembered id, which is the second sound's; the first plays on.
	rig.sndPlaySound(6);
	EXPECT_FALSE(rig.game->_mixer->isSoundPlaying(second));
	EXPECT_TRUE(rig.game->_mixer->isSoundPlaying(first));
	EXPECT_EQ(rig.pull(2), std::vector<int16>(4, 1));
}

TEST(SoundCall, AMissingWavKeepsTheCurrentSound) {
	GameRig rig({ { "a.wav", constantWav(1) } });
	rig.sndPlaySound(3, "..\\wav\\a.wav");
	const int id = rig.game->_mixerSoundId;
	testing::internal::CaptureStderr();
	// The call answers 0 here as it does for a sound that plays, so the warning is what tells them
	// apart.
	EXPECT_EQ(rig.sndPlaySound(3, "..\\wav\\missing.wav"), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unable to open wav file '..\\wav\\missing.wav'!\n");
	EXPECT_EQ(rig.game->_mixerSoundId, id);
	EXPECT_EQ(rig.sndPlaySound(22), 0);
	EXPECT_EQ(rig.pull(2), std::vector<int16>(4, 1));
}

// A refused file names itself on the mixer's trace channel, beside the reason.
TEST(SoundCall, ARefusedWavIsNamedOnTheMixersTraceChannel) {
	WavSpec listed = constantWav(1, 8);
	listed.dataTag = "LIST";
	GameRig rig({ { "listed.wav", listed } });
	const uint16 mask = g_debugMask;
	// Set to this one channel, so that the whole of stdout can be compared below.
	g_debugMask = DBG_MIXER;
	testing::internal::CaptureStdout();
	rig.sndPlaySound(3, "..\\wav\\listed.wav");
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = mask;
	EXPECT_EQ(out, "Wav file refused: no 'data' chunk at byte 36\nWav file '..\\wav\\listed.wav' not played\n");
	// The refused file was opened and handed to the mixer, so its default id replaces the current
	// one; a file that cannot be opened leaves the id alone.
	EXPECT_EQ(rig.game->_mixerSoundId, (int)Mixer::kDefaultSoundId);
}

TEST(SoundCall, AnUnknownOpIsOnlyAWarning) {
	GameRig rig({ { "a.wav", constantWav(1) } });
	rig.sndPlaySound(3, "..\\wav\\a.wav");
	testing::internal::CaptureStderr();
	EXPECT_EQ(rig.sndPlaySound(5), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unhandled op 5 in win16_sndPlaySound!\n");
	// 0 means not ended: the unknown number left the current sound playing.
	EXPECT_EQ(rig.sndPlaySound(22), 0);
}

// Music rigs hold two distinct tones: track03 at 330 Hz and track05 at 550 Hz.
struct MusicRig : GameRig {
	std::vector<int16_t> track03, track05;

	MusicRig() {
		// GameRig's constructor has already made the game, so the tracks reach the music directory
		// after it.
		track03 = decodeOgg(encodeOgg(music, "track03.ogg", 22050, 2, sineTone(22050, 2, 22050, 330, 10000)));
		track05 = decodeOgg(encodeOgg(music, "track05.ogg", 22050, 2, sineTone(22050, 2, 22050, 550, 10000)));
	}
	// True when the next callback is the start of that track.
	bool plays(const std::vector<int16_t> &track) {
		// Uses up 1024 frames, so a second call would compare a later part of the track with its
		// start. The track must hold at least 2048 values.
		const std::vector<int16> mixed = pull(1024);
		for (size_t i = 0; i < mixed.size(); ++i) {
			// Music plays at 192 / 256 of its volume; any other sound in the mix would break the
			// match.
			if (mixed[i] != (int16)((track[i] * 192) >> 8)) {
				return false;
			}
		}
		return true;
	}
	bool silent() {
		return pull(256) == padded({}, 256);
	}
};

TEST(Music, TheMappingIgnoresCase) {
	MusicRig rig;
	rig.game->playMusic("..\\MIDI\\CAVES.MID");
	EXPECT_TRUE(rig.game->_mixer->isSoundPlaying(rig.game->_mixerMusicId));
	EXPECT_TRUE(rig.plays(rig.track05));
}

TEST(Music, ANameWithoutItsDirectoryHasNoMapping) {
	MusicRig rig;
	testing::internal::CaptureStderr();
	rig.game->playMusic("caves.mid");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unable to find mapping for midi music 'caves.mid'!\n");
	EXPECT_TRUE(rig.silent());
}

TEST(Music, MusikAndJungle1ShareATrack) {
	for (const char *name : { "..\\midi\\musik.mid", "..\\midi\\jungle1.mid" }) {
		// A fresh rig for each name, so that the track heard second cannot be left over from the
		// first.
		MusicRig rig;
		rig.game->playMusic(name);
		EXPECT_TRUE(rig.plays(rig.track03)) << name;
	}
}

TEST(Music, AnEmptyNameKeepsTheMusicPlaying) {
	MusicRig rig;
	rig.game->playMusic("..\\midi\\caves.mid");
	const int id = rig.game->_mixerMusicId;
	rig.game->playMusic("");
	// The same id shows that the music was not restarted; the output alone would not, as nothing
	// had been pulled yet.
	EXPECT_EQ(rig.game->_mixerMusicId, id);
	EXPECT_TRUE(rig.plays(rig.track05));
}

TEST(Music, AnUnmappedNameStopsTheMusic) {
	MusicRig rig;
	rig.game->playMusic("..\\midi\\caves.mid");
	// Saved first, so that the check below asks about the old track whatever playMusic() stores.
	const int id = rig.game->_mixerMusicId;
	testing::internal::CaptureStderr();
	rig.game->playMusic("..\\midi\\unknown.mid");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unable to find mapping for midi music '..\\midi\\unknown.mid'!\n");
	EXPECT_FALSE(rig.game->_mixer->isSoundPlaying(id));
	EXPECT_TRUE(rig.silent());
}

TEST(Music, AMissingTrackFileStopsTheMusicSilently) {
	MusicRig rig;
	rig.game->playMusic("..\\midi\\caves.mid");
	testing::internal::CaptureStderr();
	// This name has a mapping, hence no warning, but the rig made no file for its track. The old
	// music is stopped all the same.
	rig.game->playMusic("..\\midi\\flyaway.mid");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_FALSE(rig.game->_mixer->isSoundPlaying(rig.game->_mixerMusicId));
	EXPECT_TRUE(rig.silent());
}

TEST(Music, ANewTrackReplacesThePlayingOne) {
	MusicRig rig;
	rig.game->playMusic("..\\midi\\caves.mid");
	const int first = rig.game->_mixerMusicId;
	rig.game->playMusic("..\\midi\\jungle1.mid");
	EXPECT_FALSE(rig.game->_mixer->isSoundPlaying(first));
	// Would fail if the old track were still mixed in.
	EXPECT_TRUE(rig.plays(rig.track03));
	rig.game->stopMusic();
	EXPECT_TRUE(rig.silent());
}

TEST(Music, ATrackNumberFromTheSceneIsIgnoredWithATrace) {
	MusicRig rig;
	rig.game->_musicTrack = 4;
	const uint16 mask = g_debugMask;
	// Added to the channels already on, so other lines may be printed too and the trace is
	// searched, not compared.
	g_debugMask |= DBG_GAME;
	testing::internal::CaptureStdout();
	rig.game->playMusic("..\\midi\\caves.mid");
	const std::string trace = testing::internal::GetCapturedStdout();
	g_debugMask = mask;
	EXPECT_NE(trace.find("Game::playMusic() ignoring music track 4\n"), std::string::npos) << trace;
	EXPECT_NE(trace.find("playMusic('..\\midi\\caves.mid') track " + rig.music.path + "/track05.ogg\n"), std::string::npos) << trace;
	// The name decides: caves.mid still leads to track05, whatever _musicTrack holds.
	EXPECT_TRUE(rig.plays(rig.track05));
}

} // namespace
