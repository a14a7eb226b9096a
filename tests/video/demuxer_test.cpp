/*
 * Checks how AVI_Demuxer takes a film apart, first its headers and then its chunks, against films
 * built in memory. An AviSpec describes a film, writeAvi turns it into bytes, and the fixture's
 * open() writes those to disk and hands the file to the demuxer. The tests then look at the
 * demuxer's fields or call readNextChunk() in file order, where false stands for a filler chunk
 * and does not end the film. A film of another shape makes open() return false, while data outside
 * the format raises CheckFailure with a report on stderr, which the tests compare word for word.
 */
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include "files/file.h"
#include "kit/bytes.h"
#include "startup/util.h"
#include "video/avi_demuxer.h"
#include "video_fixtures.h"

namespace {

// A demuxer opened on a film written into a directory of its own.
class DemuxerTest : public ::testing::Test {
protected:
	// The order of the three members matters: they are destroyed in reverse, so the demuxer goes
	// while the file it reads from still exists, and the file goes before its directory is
	// removed.
	TempDir dir;
	File f;
	AVI_Demuxer demux;

	// Returns the demuxer's own verdict, so a test can expect a refusal. A file that cannot be
	// opened is reported with EXPECT_TRUE because the ASSERT macros need a function returning
	// void.
	bool open(const Bytes &bytes) {
		const std::string path = dir.write("film.avi", bytes);
		EXPECT_TRUE(f.open(path.c_str(), "rb"));
		return demux.open(&f);
	}
	bool open(const AviSpec &spec) {
		return open(writeAvi(spec));
	}
};

// The accepted film from which the other tests depart. In the file each record holds the sound
// first, then the picture, then a closing JUNK chunk, so a whole record takes three reads and
// chunks[0] is the sound although filmRecord() is given the picture first.
AviSpec twoRecordFilm() {
	AviSpec spec;
	spec.records.push_back(filmRecord(Bytes(300, 7), soundChunk(100, 0)));
	spec.records.push_back(filmRecord(Bytes(200, 9), soundChunk(80, 1)));
	return spec;
}

TEST_F(DemuxerTest, TheGameShapeIsAcceptedWithItsSizesAndABufferForTheLargestChunk) {
	AviSpec spec = twoRecordFilm();
	spec.usPerFrame = 66666;
	spec.videoBufferSize = 5000;
	spec.audioBufferSize = 7000;
	ASSERT_TRUE(open(spec));
	EXPECT_EQ(2, demux._frames);
	EXPECT_EQ(320, demux._width);
	EXPECT_EQ(200, demux._height);
	EXPECT_EQ(2, demux._streams);
	EXPECT_EQ(15, demux._frameRate);
	// One buffer serves both streams, so it takes the larger of the two suggested sizes: 7000
	// rather than 5000.
	EXPECT_EQ(7000, demux._chunkDataSize);
	EXPECT_NE(nullptr, demux._chunkData);
	// Zero means that no record list has been entered yet: open() stops ahead of the first record.
	EXPECT_EQ(0, demux._recordsListSize);
}

struct RateCase {
	uint32 usPerFrame;
	int frameRate;
};

// The parameter comes through WithParamInterface because DemuxerTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class FrameRateTest : public DemuxerTest, public ::testing::WithParamInterface<RateCase> {
};

TEST_P(FrameRateTest, TheFrameRateIsWholeFramesPerSecond) {
	AviSpec spec = twoRecordFilm();
	spec.usPerFrame = GetParam().usPerFrame;
	ASSERT_TRUE(open(spec));
	EXPECT_EQ(GetParam().frameRate, demux._frameRate);
}

// The rate is a million divided by the period, with the fraction dropped: 1000000 / 66666 is
// 15.0002 and gives 15. Periods of 1 and 1000000 are the two ends of the accepted range; 0 and
// 1000001 are among the refused films below.
INSTANTIATE_TEST_SUITE_P(Periods, FrameRateTest, ::testing::Values(
	RateCase{ 66666, 15 }, RateCase{ 83333, 12 }, RateCase{ 100000, 10 }, RateCase{ 1000000, 1 }, RateCase{ 1, 1000000 }));

struct RefusedCase {
	const char *name;
	// Alters the accepted film in one respect, so that the refusal can be put down to that change.
	std::function<void(AviSpec &)> change;
	// What is reported: nothing for a film of another shape.
	const char *message;
};

class RefusedTest : public DemuxerTest, public ::testing::WithParamInterface<RefusedCase> {
};

// The exact comparison with stderr also proves silence: an empty message fails the test if
// anything at all is printed. A refused film must leave no chunk buffer behind either.
TEST_P(RefusedTest, AFilmOfAnotherShapeIsRefused) {
	AviSpec spec = twoRecordFilm();
	GetParam().change(spec);
	::testing::internal::CaptureStderr();
	const bool opened = open(spec);
	EXPECT_EQ(GetParam().message, ::testing::internal::GetCapturedStderr());
	EXPECT_FALSE(opened);
	EXPECT_EQ(nullptr, demux._chunkData);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RefusedTest, ::testing::Values(
	RefusedCase{ "OneStream", [](AviSpec &s) { s.streams = 1; }, "" },
	RefusedCase{ "Frames640x480", [](AviSpec &s) { s.width = 640; s.height = 480; }, "" },
	RefusedCase{ "Height240", [](AviSpec &s) { s.height = 240; }, "" },
	RefusedCase{ "Sound22050Hz", [](AviSpec &s) { s.sampleRate = 22050; }, "" },
	RefusedCase{ "StereoSound", [](AviSpec &s) { s.channels = 2; }, "" },
	RefusedCase{ "SixteenBitSound", [](AviSpec &s) { s.bitsPerSample = 16; }, "" },
	RefusedCase{ "SoundNotPcm", [](AviSpec &s) { s.formatTag = 2; }, "" },
	RefusedCase{ "VideoHandlerNotCinepak", [](AviSpec &s) { s.videoHandler = "MSVC"; }, "" },
	// ffmpeg writes 1 here for its PCM streams.
	RefusedCase{ "SoundHandlerNotZero", [](AviSpec &s) { s.audioHandler = 1; }, "" },
	RefusedCase{ "TextStream", [](AviSpec &s) { s.audioType = "txts"; }, "" },
	RefusedCase{ "SixteenBitBitmap", [](AviSpec &s) { s.bitCount = 16; }, "" },
	RefusedCase{ "TwoPlanes", [](AviSpec &s) { s.planes = 2; }, "" },
	RefusedCase{ "BitmapWidthDiffers", [](AviSpec &s) { s.bitmapWidth = 160; }, "" },
	RefusedCase{ "VideoFormatBeforeMainHeader", [](AviSpec &s) { s.videoFormatFirst = true; }, "" },
	RefusedCase{ "NotAnAviForm", [](AviSpec &s) { s.formType = "AVIX"; }, "" },
	RefusedCase{ "ZeroFramePeriod", [](AviSpec &s) { s.usPerFrame = 0; },
		"WARNING: Unsupported film frame period of 0 microseconds!\n" },
	RefusedCase{ "FramePeriodOverOneSecond", [](AviSpec &s) { s.usPerFrame = 1000001; },
		"WARNING: Unsupported film frame period of 1000001 microseconds!\n" }),
	[](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST_F(DemuxerTest, AFilmWithoutAMainHeaderIsRefused) {
	// The movie data straight after the form type: no header at all.
	const Bytes bare = { 'R', 'I', 'F', 'F', 16, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T', 4, 0, 0, 0, 'm', 'o', 'v', 'i' };
	EXPECT_FALSE(open(bare));
	EXPECT_EQ(nullptr, demux._chunkData);
}

// The sizes in the header are just a hint and may be absurd, so the buffer is capped at
// kMaxChunkDataSize. The film must still play from the capped buffer, hence the two reads.
TEST_F(DemuxerTest, ASuggestedBufferSizeBeyondTheShapeIsNotAllocated) {
	AviSpec spec = twoRecordFilm();
	spec.videoBufferSize = 0x7FFFFFFF;
	spec.audioBufferSize = 0xFFFFFFFF;
	ASSERT_TRUE(open(spec));
	EXPECT_EQ((int)AVI_Demuxer::kMaxChunkDataSize, demux._chunkDataSize);
	AVI_Chunk chunk;
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(soundChunk(100, 0), Bytes(chunk.data, chunk.data + chunk.dataSize));
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(Bytes(300, 7), Bytes(chunk.data, chunk.data + chunk.dataSize));
}

TEST_F(DemuxerTest, AFileThatEndsBeforeTheMovieDataIsRefused) {
	Bytes bytes = writeAvi(twoRecordFilm());
	const size_t movi = std::string(bytes.begin(), bytes.end()).find("movi");
	ASSERT_NE(std::string::npos, movi);
	// The list's tag and length take the 8 bytes before "movi", so the cut falls right after the
	// headers and the whole movie list is gone.
	bytes.resize(movi - 8);
	EXPECT_FALSE(open(bytes));
}

TEST_F(DemuxerTest, FillersAndAnInfoListBetweenTheHeadersAreSkipped) {
	AviSpec spec = twoRecordFilm();
	spec.junkSize = 20;
	spec.infoList = true;
	ASSERT_TRUE(open(spec));
	AVI_Chunk chunk;
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(kChunkAudioType, chunk.type);
	EXPECT_EQ(soundChunk(100, 0), Bytes(chunk.data, chunk.data + chunk.dataSize));
}

// Unlike a film of another shape, this one raises CheckFailure out of open(). The filler of 20
// bytes in the test above passes because its length is even.
TEST_F(DemuxerTest, AHeaderChunkOfOddLengthIsOutsideTheFormat) {
	AviSpec spec = twoRecordFilm();
	spec.junkSize = 7;
	::testing::internal::CaptureStderr();
	EXPECT_THROW(open(spec), CheckFailure);
	EXPECT_EQ("ERROR: (len & 1) == 0!\nthe film's header holds a chunk 'JUNK' of 7 bytes: the engine reads header chunks of even lengths, as qxkit build writes them\n", ::testing::internal::GetCapturedStderr());
	EXPECT_EQ(nullptr, demux._chunkData);
}

TEST_F(DemuxerTest, ChunksComeInFileOrderAndOnlyTheirLastTwoCharactersCount) {
	const Bytes picture = soundChunk(1001, 5);
	AviSpec spec;
	spec.records.push_back(filmRecord(picture, soundChunk(100, 0)));
	// The second record is put together by hand, with stream numbers 07 and 02 and no closing JUNK
	// chunk.
	AviRecord second;
	second.chunks = { { "07wb", soundChunk(10, 2) }, { "02dc", Bytes(20, 3) } };
	spec.records.push_back(second);
	ASSERT_TRUE(open(spec));

	AVI_Chunk chunk;
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(kChunkAudioType, chunk.type);
	EXPECT_EQ(soundChunk(100, 0), Bytes(chunk.data, chunk.data + chunk.dataSize));
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(kChunkVideoType, chunk.type);
	// An odd length is padded: the pad byte is part of the chunk handed out.
	ASSERT_EQ(1002, chunk.dataSize);
	EXPECT_EQ(picture, Bytes(chunk.data, chunk.data + 1001));
	EXPECT_EQ(0, chunk.data[1001]);
	EXPECT_FALSE(demux.readNextChunk(chunk)) << "the closing JUNK chunk";
	// With the first list used up to the byte, the next read has to enter the second record by
	// itself.
	EXPECT_EQ(0, demux._recordsListSize);
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(kChunkAudioType, chunk.type);
	EXPECT_EQ(10, chunk.dataSize);
	ASSERT_TRUE(demux.readNextChunk(chunk));
	EXPECT_EQ(kChunkVideoType, chunk.type);
	EXPECT_EQ(Bytes(20, 3), Bytes(chunk.data, chunk.data + chunk.dataSize));
}

struct DamageCase {
	const char *name;
	std::function<Bytes()> film;
	int chunksBefore; // chunks read (true or false) before the one that fails
	const char *message;
};

class DamagedMovieTest : public DemuxerTest, public ::testing::WithParamInterface<DamageCase> {
};

TEST_P(DamagedMovieTest, MovieDataOutsideTheFormatIsReported) {
	// Opening succeeds even for the damaged films, since the damage lies in the movie data and
	// open() reads no further than the headers.
	ASSERT_TRUE(open(GetParam().film()));
	AVI_Chunk chunk;
	for (int i = 0; i < GetParam().chunksBefore; ++i) {
		// The result is dropped because false is normal here: the closing JUNK chunk of a record
		// gives it.
		demux.readNextChunk(chunk);
	}
	::testing::internal::CaptureStderr();
	EXPECT_THROW(demux.readNextChunk(chunk), CheckFailure);
	EXPECT_EQ(GetParam().message, ::testing::internal::GetCapturedStderr());
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedMovieTest, ::testing::Values(
	DamageCase{ "ChunkLargerThanTheBuffer", [] {
		// The sound of 100 bytes just fits the buffer of 100, so the first read passes and the
		// picture of 300 bytes is the one that fails.
		AviSpec spec = twoRecordFilm();
		spec.videoBufferSize = 100;
		spec.audioBufferSize = 100;
		return writeAvi(spec);
	}, 1, "ERROR: len <= _chunkDataSize!\na chunk of 300 bytes is larger than the 100 the film's header suggests for its streams (at most 1048576): the header's buffer sizes hold the largest chunk\n" },
	DamageCase{ "LengthOfFourGigabytes", [] {
		AviSpec spec = twoRecordFilm();
		// The odd length 4294967295 is padded to 4294967296, which no longer fits in 32 bits.
		// Worked out in 32 bits it would wrap to 0 and slip past the size check.
		spec.records[0].chunks[0].declaredSize = 0xFFFFFFFF;
		return writeAvi(spec);
	}, 0, "ERROR: len <= _chunkDataSize!\na chunk of 4294967296 bytes is larger than the 300 the film's header suggests for its streams (at most 1048576): the header's buffer sizes hold the largest chunk\n" },
	DamageCase{ "RecordListOverrun", [] {
		AviSpec spec = twoRecordFilm();
		// The sound chunk of 100 bytes already overruns a list of 20, yet its own read returns;
		// the overrun is reported by the read that follows.
		spec.records[0].declaredSize = 20;
		return writeAvi(spec);
	}, 1, "ERROR: _recordsListSize >= 0!\nthe frame's last chunk runs past the end of its record list: a frame's chunks lie inside its list\n" },
	DamageCase{ "RecordListOfHugeLength", [] {
		AviSpec spec = twoRecordFilm();
		spec.records[0].declaredSize = 0xFFFFFFF0;
		// Skipped by seeking 1.25 gigabytes past the end of the file, in two steps.
		spec.records[0].chunks[2].declaredSize = 0x50000000;
		return writeAvi(spec);
	}, 3, "ERROR: Unexpected end of film!\nthe file ends before the 2 frames its header gives: it is cut short\n" },
	DamageCase{ "FileEndsInsideAPicture", [] {
		Bytes bytes = writeAvi(twoRecordFilm());
		// The four reads before the failure are the sound, picture and JUNK of the first record
		// and the sound of the second; the picture of 200 bytes is then cut short.
		bytes.resize(bytes.size() - 150);
		return bytes;
	}, 4, "ERROR: Unexpected end of film!\nthe file ends before the 2 frames its header gives: it is cut short\n" },
	DamageCase{ "FileEndsAfterTheLastRecord", [] { return writeAvi(twoRecordFilm()); }, 6,
		"ERROR: Unexpected end of film!\nthe file ends before the 2 frames its header gives: it is cut short\n" }),
	[](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// ffmpeg's own film has headers in the order every AVI writer uses, with
// fillers and extra chunks among them; only its sound handler (1, where the
// films have 0) keeps it from being accepted. Its movie data has no record
// lists, which is why the tests write their films themselves.
TEST_F(DemuxerTest, TheHeadersOfAnFfmpegFilmAreReadOnceItsSoundHandlerIsZero) {
	const std::string path = dir.path() + "/ffmpeg.avi";
	const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x200:rate=10 -f lavfi "
		"-i sine=frequency=440:sample_rate=44100 -t 0.3 -c:v cinepak -c:a pcm_u8 -ac 1 '" + path + "'";
	ASSERT_EQ(0, system(cmd.c_str())) << "ffmpeg failed (scripts/install-deps.sh installs it): " << cmd;
	Bytes bytes = kit::readFileBytes(path);
	const std::string text(bytes.begin(), bytes.end());
	// The length 12 has to be passed because the text holds zero bytes, at which a plain C string
	// would end. It spells the tag "strh", the chunk length 56 in little-endian order and the
	// stream type.
	const size_t auds = text.find("strh\x38\0\0\0auds", 0, 12);
	ASSERT_NE(std::string::npos, auds);
	// The handler follows the 4-byte tag, length and type, hence offset 12. Clearing its four
	// bytes turns ffmpeg's 1 into the 0 the demuxer asks for.
	memset(&bytes[auds + 12], 0, 4);
	ASSERT_TRUE(open(bytes));
	// 0.3 seconds at 10 frames a second make 3 frames.
	EXPECT_EQ(3, demux._frames);
	EXPECT_EQ(10, demux._frameRate);
	EXPECT_EQ(320, demux._width);
	EXPECT_EQ(200, demux._height);
}

} // namespace
