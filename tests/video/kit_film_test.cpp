// Films made by "qxkit film" from videos ffmpeg reads, played through the
// engine's player: every frame must equal ffmpeg's own decode of the same
// film, and the sound must be the source's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include "files/file.h"
#include "kit/kit.h"
#include "support/child_process.h"
#include "video/avi_player.h"
#include "video_fixtures.h"

namespace {

const int kFps = 15;
const int kPeriod = 1000 / kFps;
const size_t kFrameBytes = 320 * 200 * 3;

struct CommandRun {
	int status = -1;
	std::string err;
};

std::string readText(const std::string &path) {
	const Bytes b = kit::readFileBytes(path);
	return std::string(b.begin(), b.end());
}

// Runs a shell command line in dir; its standard error is kept.
CommandRun run(const TempDir &dir, const std::string &command) {
	const std::string cmd = "cd '" + dir.path() + "' && " + command + " 2>stderr.txt";
	const int status = system(cmd.c_str());
	CommandRun r;
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	r.err = readText(dir.path() + "/stderr.txt");
	return r;
}

std::string qxkit(const std::string &args) {
	return programCommand(kQxkitProgram) + " " + args;
}

// ffmpeg's decode of a film's pictures, as 320x200 RGB frames.
std::vector<RgbImage> ffmpegFrames(const TempDir &dir, const std::string &film) {
	const CommandRun r = run(dir, "ffmpeg -nostdin -v error -y -i " + film + " -f rawvideo -pix_fmt rgb24 decoded.rgb");
	EXPECT_EQ(0, r.status) << r.err;
	const Bytes raw = kit::readFileBytes(dir.path() + "/decoded.rgb");
	std::vector<RgbImage> frames;
	for (size_t at = 0; at + kFrameBytes <= raw.size(); at += kFrameBytes) {
		RgbImage img(320, 200);
		std::copy(raw.begin() + at, raw.begin() + at + kFrameBytes, img.rgb.begin());
		frames.push_back(img);
	}
	return frames;
}

Bytes ffmpegSound(const TempDir &dir, const std::string &input) {
	const CommandRun r = run(dir, "ffmpeg -nostdin -v error -y -i " + input + " -vn -ac 1 -ar 44100 -f u8 decoded.u8");
	EXPECT_EQ(0, r.status) << r.err;
	return kit::readFileBytes(dir.path() + "/decoded.u8");
}

Bytes joined(const std::vector<std::vector<uint8_t>> &chunks) {
	Bytes all;
	for (const auto &c : chunks) {
		all.insert(all.end(), c.begin(), c.end());
	}
	return all;
}

class KitFilmTest : public ::testing::Test {
protected:
	TempDir dir;
	FilmStub stub;

	// Makes one second of a moving test picture (and a tone, unless silent)
	// at another size, rate and sample rate than the film's, then the film.
	void makeFilm(const std::string &size, bool withSound) {
		std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25";
		if (withSound) {
			cmd += " -f lavfi -i sine=frequency=330:sample_rate=48000";
		}
		cmd += " -t 1 -c:v ffv1 -c:a flac source.mkv";
		CommandRun r = run(dir, cmd);
		ASSERT_EQ(0, r.status) << "ffmpeg (scripts/install-deps.sh installs it): " << r.err;
		r = run(dir, qxkit("film source.mkv film.avi"));
		ASSERT_EQ(0, r.status) << r.err;
		film = kit::readFileBytes(dir.path() + "/film.avi");
	}

	void play() {
		File f;
		ASSERT_TRUE(f.open((dir.path() + "/film.avi").c_str(), "rb"));
		AVI_Player player(&stub);
		player.play(&f);
	}

	void expectFramesAsFfmpegDecodesThem() {
		const std::vector<RgbImage> expected = ffmpegFrames(dir, "film.avi");
		ASSERT_EQ((size_t)kFps, expected.size());
		ASSERT_EQ(expected.size(), stub.shown.size());
		for (size_t i = 0; i < expected.size(); ++i) {
			std::string report;
			EXPECT_TRUE(compareImages(expected[i], overlayToRgb(stub.shown[i].overlay, 320, 200),
				"KitFilm-frame" + std::to_string(i), &report)) << report;
			EXPECT_EQ(i * kPeriod, stub.shown[i].at) << "frame " << i;
		}
	}

	Bytes film;
};

TEST_F(KitFilmTest, AWideVideoWithSoundPlaysFrameForFrameAsFfmpegDecodesIt) {
	makeFilm("640x360", true);
	play();
	expectFramesAsFfmpegDecodesThem();

	// 640x360 fits as 320x180: ten black rows above and below.
	const RgbImage shown = overlayToRgb(stub.shown[5].overlay, 320, 200);
	for (int x = 0; x < 320; x += 7) {
		EXPECT_EQ(0u, shown.pixel(x, 3)) << "x " << x;
		EXPECT_EQ(0u, shown.pixel(x, 196)) << "x " << x;
	}

	// One even sound chunk a frame, together the source's tone at 44100 Hz.
	const auto sound = kit::aviChunks(film, "wb");
	ASSERT_EQ((size_t)kFps, sound.size());
	for (size_t i = 0; i < sound.size(); ++i) {
		EXPECT_EQ(kit::filmSoundStart(i + 1, kFps) - kit::filmSoundStart(i, kFps), sound[i].size()) << i;
		EXPECT_EQ(0u, sound[i].size() & 1) << i;
	}
	const Bytes all = joined(sound);
	EXPECT_EQ(44100u, all.size());
	Bytes source = ffmpegSound(dir, "source.mkv");
	source.resize(all.size(), 128);
	EXPECT_EQ(source, all);
	EXPECT_EQ(all, ffmpegSound(dir, "film.avi")) << "ffmpeg reads the same sound out of the film";

	// The player is silent until four chunks are queued, then plays every
	// second byte of them in order.
	const size_t perWait = kPeriod * 22050 / 1000;
	std::vector<int16> expected(3 * perWait, 0);
	const std::vector<int16> played = playedSamples(std::vector<Bytes>(sound.begin(), sound.end()));
	expected.insert(expected.end(), played.begin(), played.begin() + (kFps - 3) * perWait);
	EXPECT_EQ(expected, stub.sound);
}

TEST_F(KitFilmTest, ASilentVideoGetsASilentSoundTrack) {
	makeFilm("320x240", false);
	play();
	expectFramesAsFfmpegDecodesThem();
	const Bytes all = joined(kit::aviChunks(film, "wb"));
	EXPECT_EQ(Bytes(44100, 128), all);
	EXPECT_EQ(std::vector<int16>(stub.sound.size(), 0), stub.sound);
}

// The frame period is what the player waits: 1000000 / fps microseconds,
// which the player turns back into the same rate.
TEST(KitFilmWriter, TheHeaderCarriesTheRateAndEveryFrameGetsItsShareOfTheSound) {
	const std::vector<Bytes> &frames = movingBandsFilm().frames;
	std::vector<std::vector<uint8_t>> pictures(frames.begin(), frames.end());
	// A chunk of odd length is read with its padding byte: the buffer the
	// header asks for must hold that too.
	pictures.push_back(frames[0]);
	pictures.back().resize(pictures.back().size() | 1, 0);
	for (int fps : { 1, 7, 12, 15, 25, 50 }) {
		const Bytes sound(44100, 200);
		const Bytes avi = kit::writeFilm(pictures, sound, fps);
		TempDir dir;
		const std::string path = dir.write("f.avi", avi);
		File f;
		ASSERT_TRUE(f.open(path.c_str(), "rb"));
		AVI_Demuxer demux;
		ASSERT_TRUE(demux.open(&f)) << fps;
		EXPECT_EQ(fps, demux._frameRate);
		EXPECT_EQ((int)pictures.size(), demux._frames);
		// Each record: its sound, its picture, then the chunk that ends the frame.
		for (size_t i = 0; i < pictures.size(); ++i) {
			AVI_Chunk c;
			ASSERT_TRUE(demux.readNextChunk(c));
			EXPECT_EQ(kChunkAudioType, c.type);
			EXPECT_EQ((int)(kit::filmSoundStart(i + 1, fps) - kit::filmSoundStart(i, fps)), c.dataSize);
			ASSERT_TRUE(demux.readNextChunk(c));
			EXPECT_EQ(kChunkVideoType, c.type);
			Bytes padded = pictures[i];
			padded.resize((padded.size() + 1) & ~(size_t)1, 0);
			EXPECT_EQ(Bytes(c.data, c.data + c.dataSize), padded);
			EXPECT_FALSE(demux.readNextChunk(c));
		}
		demux.close();
	}
	EXPECT_THROW(kit::writeFilm(pictures, {}, 0), kit::KitError);
	EXPECT_THROW(kit::writeFilm({ Bytes(20, 0) }, {}, 15), kit::KitError) << "not a 320x200 two-strip frame";
}

TEST(KitFilmCommand, InputsFfmpegCannotReadAreNamed) {
	TempDir dir;
	dir.write("notes.txt", Bytes(100, 'a'));
	const struct {
		const char *args;
		int status;
		const char *message;
	} kCases[] = {
		{ "film nothere.mp4 out.avi", 1, "cannot open 'nothere.mp4'" },
		{ "film notes.txt out.avi", 1, "'notes.txt' has no video that ffmpeg can read" },
		{ "film notes.txt out.avi --fps 0", 2, "--fps takes a number of frames a second from 1 to 50" },
		{ "film notes.txt out.avi --fps 51", 2, "--fps takes" },
		{ "film notes.txt", 2, "usage: qxkit film VIDEO OUTPUT.avi [--fps N]" },
	};
	for (const auto &c : kCases) {
		const CommandRun r = run(dir, qxkit(c.args));
		EXPECT_EQ(c.status, r.status) << c.args;
		EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.args << ": " << r.err;
	}
	EXPECT_FALSE(kit::readFileBytes(dir.path() + "/notes.txt").empty());
	EXPECT_THROW(kit::readFileBytes(dir.path() + "/out.avi"), kit::KitError) << "nothing is written";
}

} // namespace
