/*
 * Plays small films through AVI_Player on a stub platform and compares the overlay pictures, their
 * times and the sound with what went into the film. PlayerTest writes each film to a file and runs
 * the whole playing loop; the damage cases reuse it with a table of broken films and the exact
 * error text of each. PlayerSoundTest leaves the loop out, queues chunks by hand and pulls the
 * audio callback through the platform. Sound expectations share one rule: silence until four
 * chunks are queued, then every second byte in order.
 */
#include <functional>
#include <gtest/gtest.h>
#include "files/file.h"
#include "platform/input_map.h"
#include "startup/util.h"
#include "video/avi_player.h"
#include "video_fixtures.h"

namespace {

// At 10 frames a second each wait pulls 2205 output frames: exactly one
// 4410-byte sound chunk played at every second byte.
const int kPeriod = 100;
const int kSoundChunkSize = 4410;
const int kFramesPerWait = 2205;
const int kTolerance = 2;

std::vector<Bytes> soundChunks(int n) {
	std::vector<Bytes> chunks;
	for (int i = 0; i < n; ++i) {
		chunks.push_back(soundChunk(kSoundChunkSize, i));
	}
	return chunks;
}

// The six moving-bands frames with a sound chunk each.
AviSpec bandsFilm(int sounds = 6) {
	// With fewer sounds than frames the film still has all six pictures.
	return filmSpec(movingBandsFilm().frames, soundChunks(sounds));
}

class PlayerTest : public ::testing::Test {
protected:
	TempDir dir;
	FilmStub stub;

	// The player is gone when this returns, while the stub lives on, so the tests can check what
	// playing left behind. A failed ASSERT leaves this helper only; the calling test goes on.
	void play(const Bytes &film) {
		const std::string path = dir.write("film.avi", film);
		File f;
		ASSERT_TRUE(f.open(path.c_str(), "rb"));
		AVI_Player player(&stub);
		player.play(&f);
	}
	void play(const AviSpec &spec) {
		play(writeAvi(spec));
	}

	void expectReleased() {
		EXPECT_FALSE(stub.hasOverlay());
		EXPECT_FALSE(stub.isAudioRunning());
	}
	void expectFramesShown(size_t n) {
		// Asserted first because the loop indexes stub.shown up to n.
		ASSERT_EQ(n, stub.shown.size());
		for (size_t i = 0; i < n; ++i) {
			expectOverlayShows(movingBandsFilm().pictures[i], stub.shown[i].overlay, kTolerance,
				"frame" + std::to_string(i));
		}
	}
};

TEST_F(PlayerTest, EveryFrameIsShownOncePerPeriodAndTheOverlayAndSoundAreReleased) {
	play(bandsFilm());
	expectFramesShown(6);
	for (size_t i = 0; i < stub.shown.size(); ++i) {
		// Frames appear at 0, 100, up to 500 ms. The last one also gets its full period, hence the
		// end at 600.
		EXPECT_EQ(i * kPeriod, stub.shown[i].at) << "frame " << i;
	}
	EXPECT_EQ(6u * kPeriod, stub.getTimeStamp());
	EXPECT_EQ(1, stub.overlaysCreated);
	EXPECT_EQ(1, stub.audioStarts);
	expectReleased();
}

TEST_F(PlayerTest, TheSoundStartsOnceFourChunksAreQueuedAndPlaysEverySecondByte) {
	play(bandsFilm());
	const std::vector<Bytes> chunks = soundChunks(6);
	// One chunk is queued per frame, so the fourth arrives with frame 3. Three waits are silent,
	// the other three play chunks 0 to 2, and chunks 3 to 5 are never heard before the film ends.
	std::vector<int16> expected(3 * kFramesPerWait, 0);
	const std::vector<int16> played = playedSamples({ chunks[0], chunks[1], chunks[2] });
	expected.insert(expected.end(), played.begin(), played.end());
	EXPECT_EQ(expected, stub.sound);
}

TEST_F(PlayerTest, AFilmWithFewerThanFourSoundChunksPlaysSilently) {
	play(bandsFilm(3));
	// Three chunks never reach the threshold of four, so all six waits give zeros.
	EXPECT_EQ(std::vector<int16>(6 * kFramesPerWait, 0), stub.sound);
	expectFramesShown(6);
}

TEST_F(PlayerTest, TheConfirmKeyStopsTheFilmAtTheNextFrameAndIsConsumed) {
	// The press falls in the wait after frame 1, shown at 100 ms, so frame 2 at 200 ms is not
	// reached. No release is scheduled: the flag can be false afterwards only because the player
	// cleared it.
	stub.scheduleKey(150, kKeyLAlt, true);
	play(bandsFilm());
	expectFramesShown(2);
	EXPECT_FALSE(stub._pi.enter);
	EXPECT_FALSE(stub._quit);
	expectReleased();
}

TEST_F(PlayerTest, AQuitRequestStopsTheFilmAndStaysSet) {
	// Frames at 0, 100 and 200 ms are out before the request. Unlike the confirm key, it is not
	// consumed.
	stub.scheduleQuit(250);
	play(bandsFilm());
	expectFramesShown(3);
	EXPECT_TRUE(stub._quit);
	expectReleased();
}

TEST_F(PlayerTest, ARecordWithoutAClosingChunkReadsOnIntoTheNextRecordInTheSameFrame) {
	AviSpec spec = bandsFilm();
	spec.records.resize(3);
	// The last argument leaves out the chunk that ends a frame, so reading runs on into record 1.
	spec.records[0] = filmRecord(movingBandsFilm().frames[0], soundChunk(kSoundChunkSize, 0), false);
	// Records 0 and 1 count as one frame, so three records make two frames and pictures 0 and 1
	// share time 0.
	spec.frames = 2;
	play(spec);
	expectFramesShown(3);
	EXPECT_EQ(0u, stub.shown[1].at);
	EXPECT_EQ((uint32)kPeriod, stub.shown[2].at);
}

TEST_F(PlayerTest, AFrameSlowerThanItsPeriodIsFollowedAtOnceByTheNext) {
	// Makes each frame cost 150 ms against a period of 100. No wait is left, so the player must
	// not sleep, and frame 5 comes at 5 * 150 = 750.
	stub.onShow = [this] { stub.setTimeStamp(stub.getTimeStamp() + 150); };
	play(bandsFilm());
	expectFramesShown(6);
	EXPECT_EQ(0, stub.sleeps);
	EXPECT_EQ(750u, stub.shown[5].at);
}

TEST_F(PlayerTest, WithoutTheOverlayLockTimingAndSoundGoOn) {
	// Pictures cannot be written, but the chunks must still be read and queued, or the sound would
	// fall behind the clock.
	stub.refuseLock = true;
	play(bandsFilm());
	EXPECT_TRUE(stub.shown.empty());
	EXPECT_EQ(6u * kPeriod, stub.getTimeStamp());
	const std::vector<Bytes> chunks = soundChunks(6);
	const std::vector<int16> played = playedSamples({ chunks[0], chunks[1], chunks[2] });
	ASSERT_EQ(6u * kFramesPerWait, stub.sound.size());
	EXPECT_EQ(played, std::vector<int16>(stub.sound.begin() + 3 * kFramesPerWait, stub.sound.end()));
	expectReleased();
}

TEST_F(PlayerTest, WithoutASoundDeviceTheFilmIsStillShown) {
	stub.setAudioDeviceAvailable(false);
	::testing::internal::CaptureStderr();
	play(bandsFilm());
	::testing::internal::GetCapturedStderr();
	expectFramesShown(6);
	EXPECT_TRUE(stub.sound.empty());
	expectReleased();
}

TEST_F(PlayerTest, ARefusedFilmShowsNothingAndOpensNoSound) {
	AviSpec spec = bandsFilm();
	// This refusal happens before the overlay, the sound or the clock is touched.
	spec.streams = 1;
	play(spec);
	EXPECT_EQ(0, stub.overlaysCreated);
	EXPECT_EQ(0, stub.audioStarts);
	EXPECT_TRUE(stub.shown.empty());
	EXPECT_EQ(0u, stub.getTimeStamp());
}

TEST_F(PlayerTest, AHeaderOutsideTheFormatIsReportedAndTheFilmRefused) {
	AviSpec spec = bandsFilm();
	spec.junkSize = 7;
	::testing::internal::CaptureStderr();
	play(spec);
	// The player's report has no film name in it; the name is added by Game::playVideo.
	EXPECT_EQ("ERROR: (len & 1) == 0!\nthe film's header holds a chunk 'JUNK' of 7 bytes: the engine reads header chunks of even lengths, as qxkit build writes them\n", ::testing::internal::GetCapturedStderr());
	EXPECT_EQ(0, stub.overlaysCreated);
	EXPECT_EQ(0, stub.audioStarts);
}

struct DamagedFilmCase {
	const char *name;
	// A function, so the bytes are built when the test runs, not when the cases are registered.
	std::function<Bytes()> film;
	// Counts the intact frames only, without the partial one.
	size_t framesShown;
	const char *message;
	// The damaged frame itself is shown too, as far as it was decoded.
	bool partialFrame = false;
};

class DamagedFilmTest : public PlayerTest, public ::testing::WithParamInterface<DamagedFilmCase> {
};

// The recovery boundary of a film: the damage is reported, what came before
// it was shown, and the overlay and the sound are released for the game.
TEST_P(DamagedFilmTest, ADamagedFilmIsReportedAndEndsCleanly) {
	::testing::internal::CaptureStderr();
	play(GetParam().film());
	EXPECT_EQ(GetParam().message, ::testing::internal::GetCapturedStderr());
	const size_t n = GetParam().framesShown;
	if (GetParam().partialFrame) {
		ASSERT_EQ(n + 1, stub.shown.size());
		// The partial frame's content is not compared; only its presence is checked.
		stub.shown.pop_back();
	}
	expectFramesShown(n);
	expectReleased();
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedFilmTest, ::testing::Values(
	DamagedFilmCase{ "PictureLargerThanTheBuffer", [] {
		AviSpec spec = bandsFilm();
		// In a record, chunk 0 is the sound and chunk 1 the picture. Just the declared size
		// changes, to 268435456; the data stays as it was.
		spec.records[2].chunks[1].declaredSize = 0x10000000;
		return writeAvi(spec);
	}, 2, "ERROR: len <= _chunkDataSize!\na chunk of 268435456 bytes is larger than the 4410 the film's header suggests for its streams (at most 1048576): the header's buffer sizes hold the largest chunk\n" },
	DamagedFilmCase{ "RecordListOverrun", [] {
		AviSpec spec = bandsFilm();
		// The 4410-byte sound chunk alone is longer than a list of 20 bytes.
		spec.records[1].declaredSize = 20;
		return writeAvi(spec);
	}, 1, "ERROR: _recordsListSize >= 0!\nthe frame's last chunk runs past the end of its record list: a frame's chunks lie inside its list\n" },
	DamagedFilmCase{ "FileCutInsideARecord", [] {
		// Inside the sound chunk of record 3: the headers of a shorter film have the same size.
		AviSpec shorter = bandsFilm();
		shorter.records.resize(3);
		Bytes bytes = writeAvi(bandsFilm());
		// Keeps three whole records and 100 bytes of the fourth, so frames 0 to 2 are intact.
		bytes.resize(writeAvi(shorter).size() + 100);
		return bytes;
	}, 3, "ERROR: Unexpected end of film!\nthe file ends before the 6 frames its header gives: it is cut short\n" },
	DamagedFilmCase{ "MoreFramesThanRecords", [] {
		AviSpec spec = bandsFilm();
		spec.frames = 8;
		return writeAvi(spec);
	}, 6, "ERROR: Unexpected end of film!\nthe file ends before the 8 frames its header gives: it is cut short\n" },
	DamagedFilmCase{ "CinepakFrameOfThreeStrips", [] {
		AviSpec spec = bandsFilm();
		CvidStrip s;
		s.height = 50;
		// The record itself reads well and the fault appears only in the decoder, so this frame is
		// still shown: four in all, three of them intact.
		spec.records[3].chunks[1].data = cvidFrame({ s, s, s });
		return writeAvi(spec);
	}, 3, "ERROR: _w == AVI_Player::kDefaultFrameWidth && _h == AVI_Player::kDefaultFrameHeight && "
		"strips == MAX_STRIPS!\nthe picture is 320 x 200 in 3 strips: the engine plays Cinepak pictures of 320 x 200 in 2 strips\n", true }),
	[](const ::testing::TestParamInfo<DamagedFilmCase> &info) { return std::string(info.param.name); });

// --- The audio callback, pulled through the platform's audio output ---

class PlayerSoundTest : public ::testing::Test {
protected:
	HeadlessStub stub;
	// Declared after the stub, whose address it takes, so it is also destroyed first.
	AVI_Player player{ &stub };

	void SetUp() override {
		stub.init("films", 640, 480);
		stub.startAudio(AVI_Player::mixCallback, &player);
	}
	void TearDown() override {
		// The callback holds a pointer to the player, so the audio has to stop before the player
		// is destroyed.
		stub.stopAudio();
	}
	void queue(Bytes &bytes) {
		AVI_Chunk chunk{ kChunkAudioType, bytes.data(), (int)bytes.size() };
		player.decodeAudioChunk(chunk);
	}
	// The left values, after checking that the right ones equal them.
	std::vector<int16> pull(int frames) {
		const std::vector<int16> stereo = stub.pullAudio(frames);
		std::vector<int16> left;
		// The output interleaves left and right, two values a frame.
		for (size_t i = 0; i < stereo.size(); i += 2) {
			EXPECT_EQ(stereo[i], stereo[i + 1]);
			left.push_back(stereo[i]);
		}
		return left;
	}
};

TEST_F(PlayerSoundTest, SoundWaitsForFourChunksThenEach4410ByteChunkGives2205Frames) {
	std::vector<Bytes> chunks = soundChunks(4);
	for (int i = 0; i < 3; ++i) {
		queue(chunks[i]);
	}
	EXPECT_EQ(std::vector<int16>(100, 0), pull(100));
	queue(chunks[3]);
	std::vector<int16> expected = playedSamples(chunks);
	ASSERT_EQ(4u * 2205, expected.size());
	// Four chunks last 8820 frames; the extra 100 show that an exhausted queue gives silence. The
	// earlier silent pull used up no sound.
	expected.insert(expected.end(), 100, 0);
	EXPECT_EQ(expected, pull(4 * 2205 + 100));
	EXPECT_EQ(nullptr, player._soundQueue);
}

TEST_F(PlayerSoundTest, AnEmptySoundChunkIsDroppedUncounted) {
	Bytes empty;
	queue(empty);
	EXPECT_EQ(nullptr, player._soundQueue);
	// Counting it would let the sound start with fewer than four real chunks.
	EXPECT_EQ(0, player._soundQueuePreloadSize);
}

TEST_F(PlayerSoundTest, ACallbackLengthThatIsNotWholeFramesIsReportedAndSilent) {
	std::vector<Bytes> chunks = soundChunks(4);
	for (Bytes &c : chunks) {
		queue(c);
	}
	// Six bytes are one and a half stereo frames of four bytes. The filling is not zero, so the
	// test can see the callback write silence.
	uint8 buf[6] = { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 };
	::testing::internal::CaptureStderr();
	AVI_Player::mixCallback(&player, buf, sizeof(buf));
	EXPECT_EQ("ERROR: (len & 3) == 0!\n", ::testing::internal::GetCapturedStderr());
	EXPECT_EQ(Bytes(6, 0), Bytes(buf, buf + 6));
	// Four chunks were ready to play, so an offset of 0 shows that the refused call consumed none
	// of them.
	EXPECT_EQ(0, player._soundQueue->offset);
}

} // namespace
