/*
 * Compresses sample data with the kit's encoder, then checks that it decodes to the same bytes and
 * that the stream is built from the expected codes. Round trips go through both decodeExact and
 * kit::decompressLzss. ShapeReader walks a stream and fills a StreamShape, whose counts show which
 * codes the encoder chose, something equal output alone can't tell. The random data comes from
 * fixed seeds, so the thresholds are tested on the same bytes in every run.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "kit/lzss.h"
#include "lzss_fixtures.h"
#include "resources/decoder.h"

namespace {

Bytes randomBytes(size_t size, uint32_t seed) {
	std::mt19937 rng(seed);
	Bytes b(size);
	for (uint8_t &x : b) {
		x = (uint8_t)rng();
	}
	return b;
}

Bytes repeated(const Bytes &piece, size_t times) {
	Bytes b;
	for (size_t i = 0; i < times; ++i) {
		b.insert(b.end(), piece.begin(), piece.end());
	}
	return b;
}

Bytes text(const char *s) {
	return Bytes(s, s + strlen(s));
}

// What a stream is made of, read code by code the way the decoder reads it.
struct StreamShape {
	size_t literals = 0;
	size_t shortMatches = 0;
	size_t longMatches = 0;
	size_t runs = 0;
	// Matches whose source lies in the output of an earlier block.
	size_t matchesIntoEarlierBlocks = 0;
	// Control bytes 0, 1 and 2 in stream order. A 1 closes nothing but is kept too, so it would
	// make this list longer than blockSizes.
	std::vector<uint8_t> closingCodes;
	std::vector<size_t> blockSizes;
};

// Keeps a reference, so the stream must outlive the reader. Each block must contain a 0 or 2
// control byte, because only those leave the inner loop of read().
class ShapeReader {
public:
	explicit ShapeReader(const Bytes &s) : _s(s) {}

	StreamShape read() {
		StreamShape shape;
		uint32_t paragraphs = READ_LE_UINT32(&_s[4]);
		size_t blockStart = kLzssHeaderSize;
		size_t out = 0;
		while (paragraphs != 0) {
			const uint32_t n = std::min<uint32_t>(paragraphs, kLzssParagraphsPerBlock);
			shape.blockSizes.push_back(n * kLzssParagraphSize);
			const size_t blockOutput = out;
			// The two bytes skipped are the block's checksum.
			PlainBits in(_s.data(), blockStart + 2, blockStart + n * kLzssParagraphSize);
			while (true) {
				if (in.bit()) {
					++shape.literals;
					in.byte();
					++out;
					continue;
				}
				size_t length;
				size_t distance;
				if (!in.bit()) {
					// Two statements fix the order of the reads: the high bit comes first. Bits 1
					// then 0 give 2 + 2 + 0 = 4, and the range is 2 to 5.
					length = 2 + 2 * in.bit();
					length += in.bit();
					distance = 256 - in.byte();
					++shape.shortMatches;
				} else {
					const uint16_t code = in.word();
					// The top five bits of the code move down to bits 8 to 12 above its low byte,
					// and 0xE000 makes that a negative 16-bit offset. Code 0x0A10 gives 0xE110, a
					// distance of 7920, and its length bits hold 2, so the length is 4.
					distance = 0x10000 - (0xE000 | ((code >> 3) & 0x1F00) | (code & 0xFF));
					length = (code >> 8) & 7;
					if (length != 0) {
						length += 2;
						++shape.longMatches;
					} else {
						const uint8_t b = in.byte();
						if (b < 3) {
							shape.closingCodes.push_back(b);
							if (b != 1) {
								break;
							}
							continue;
						}
						// Bytes 3 to 255 stand for lengths 4 to 256.
						length = b + 1;
						++shape.runs;
					}
				}
				// Tested before out moves on, as distance counts back from where the match begins.
				if (out - distance < blockOutput) {
					++shape.matchesIntoEarlierBlocks;
				}
				out += length;
			}
			paragraphs -= n;
			blockStart += kLzssBlockSize;
		}
		return shape;
	}

private:
	const Bytes &_s;
};

struct RoundTrip {
	const char *name;
	Bytes data;
};

class EncoderRoundTrips : public testing::TestWithParam<RoundTrip> {};

TEST_P(EncoderRoundTrips, DecodeToTheSameBytesWithValidChecksums) {
	const Bytes &data = GetParam().data;
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	const DecodeResult r = decodeExact(stream, data.size());
	EXPECT_EQ(r.result, (int)data.size());
	EXPECT_EQ(r.output, data);
	// The decoder only logs a bad checksum and carries on, so the empty log is what proves the
	// checksums right.
	EXPECT_EQ(r.log, "");
	EXPECT_EQ(kit::decompressLzss(stream.data(), stream.size()), data);

	// Full blocks of 4096 bytes closed by the end-of-block code, the last
	// closed by the end code and cut to whole paragraphs.
	const StreamShape shape = ShapeReader(stream).read();
	// Even empty input needs a block to hold its end code, and back() below needs a non-empty
	// list.
	ASSERT_FALSE(shape.blockSizes.empty());
	EXPECT_EQ(stream.size(), kLzssHeaderSize + kLzssBlockSize * (shape.blockSizes.size() - 1) + shape.blockSizes.back());
	EXPECT_EQ(shape.closingCodes.size(), shape.blockSizes.size());
	for (size_t k = 0; k + 1 < shape.closingCodes.size(); ++k) {
		EXPECT_EQ(shape.closingCodes[k], 2) << "block " << k;
		EXPECT_EQ(shape.blockSizes[k], (size_t)kLzssBlockSize) << "block " << k;
	}
	EXPECT_EQ(shape.closingCodes.back(), 0);
}

Bytes sceneLikeRows() {
	Bytes b;
	std::mt19937 rng(7);
	for (int y = 0; y < 120; ++y) {
		for (int x = 0; x < 320; ++x) {
			b.push_back((uint8_t)(x / 5 + y / 3 + (rng() % 3 == 0 ? rng() % 4 : 0)));
		}
	}
	return b;
}

INSTANTIATE_TEST_SUITE_P(Lzss, EncoderRoundTrips, testing::Values(
	RoundTrip{"Empty", {}},
	RoundTrip{"OneByte", {0x42}},
	RoundTrip{"TwoBytes", {0x42, 0x42}},
	RoundTrip{"LongRun", Bytes(100000, 0x00)},
	RoundTrip{"Random", randomBytes(10000, 1)},
	RoundTrip{"RandomOverManyBlocks", randomBytes(50000, 2)},
	RoundTrip{"RepeatedText", repeated(text("the quick brown fox jumps over the lazy dog. "), 300)},
	RoundTrip{"RandomBlockRepeatedAcrossBlocks", repeated(randomBytes(4000, 3), 6)},
	RoundTrip{"SceneLikeRows", sceneLikeRows()},
	// Matches longer than their distance repeat the bytes they write: the
	// copy must keep that meaning at every period, short or long.
	RoundTrip{"PeriodTwo", repeated(randomBytes(2, 4), 3000)},
	RoundTrip{"PeriodThree", repeated(randomBytes(3, 5), 2000)},
	RoundTrip{"PeriodSeven", repeated(randomBytes(7, 6), 900)},
	RoundTrip{"PeriodSeventeen", repeated(randomBytes(17, 7), 400)},
	RoundTrip{"PeriodSixtyFive", repeated(randomBytes(65, 8), 150)}),
	[](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(CompressLzss, RunsBecomeRunCodes) {
	const Bytes data(4096, 0x11);
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	const StreamShape shape = ShapeReader(stream).read();
	// One literal, then runs of 256 at offset -1.
	EXPECT_EQ(shape.literals, 1u);
	// After the literal, 4095 bytes remain: 15 runs of 256 and 255 more.
	EXPECT_GE(shape.runs, 15u);
	EXPECT_LE(stream.size(), 8u + 64u);
}

TEST(CompressLzss, NearRepeatsBecomeShortMatches) {
	// Pairs of bytes recurring a few bytes apart, each pair new to the window.
	Bytes data;
	for (int i = 0; i < 120; ++i) {
		// The pair values stop at 239, below the markers 0xF0 and 0xF1, so a pair's only earlier
		// copy is the one 3 bytes back.
		const uint8_t a = (uint8_t)(i * 2), b = (uint8_t)(i * 2 + 1);
		const Bytes piece = {a, b, 0xF0, a, b, 0xF1};
		data.insert(data.end(), piece.begin(), piece.end());
	}
	const StreamShape shape = ShapeReader(kit::compressLzss(data.data(), data.size())).read();
	EXPECT_GE(shape.shortMatches, 120u);
}

TEST(CompressLzss, FarRepeatsBecomeLongMatches) {
	// A random stretch of 6000 bytes, then 1000 pieces of 8 bytes taken from
	// it far apart: only long matches reach them.
	const Bytes source = randomBytes(6000, 4);
	Bytes data = source;
	std::mt19937 rng(5);
	for (int i = 0; i < 1000; ++i) {
		// At most 5991, so the 8 bytes copied end inside source.
		const size_t from = rng() % (source.size() - 8);
		data.insert(data.end(), source.begin() + from, source.begin() + from + 8);
	}
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	const StreamShape shape = ShapeReader(stream).read();
	EXPECT_GE(shape.longMatches, 900u);
	EXPECT_EQ(kit::decompressLzss(stream.data(), stream.size()), data);
}

TEST(CompressLzss, RepeatsReachIntoEarlierBlocks) {
	const Bytes data = repeated(randomBytes(4000, 3), 6);
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	const StreamShape shape = ShapeReader(stream).read();
	// A literal costs nine bits, so 4000 random bytes take about 4500 bytes and spill out of the
	// first block.
	EXPECT_GE(shape.blockSizes.size(), 2u);
	EXPECT_GE(shape.matchesIntoEarlierBlocks, 1u);
	// The repeats cost a few runs each, not another 4000 literals.
	EXPECT_LT(stream.size(), 4000u * 9 / 8 + 1000);
}

TEST(CompressLzss, RepeatedTextShrinksFarBelowItsSize) {
	const Bytes data = repeated(text("the quick brown fox jumps over the lazy dog. "), 300);
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	// The text is 45 bytes long, 13500 in all, so the limit is 675 bytes.
	EXPECT_LT(stream.size(), data.size() / 20);
}

TEST(DecompressLzss, ThrowsOnCorruptStreams) {
	const Bytes good = kit::compressLzss(Bytes(100, 1).data(), 100);
	Bytes tooManyParagraphs = good;
	// Sets the low byte of the paragraph count: 16 paragraphs, or 256 bytes of blocks, far more
	// than 100 equal bytes compress to.
	tooManyParagraphs[4] = 0x10;
	// A short match reaching before the start of the output.
	const Bytes badMatch = handStream(3, {{0x00, 0x00, 0xFF, 0, 0, 0}});
	// Keeps any messages about the corrupt streams out of the test output.
	testing::internal::CaptureStderr();
	EXPECT_THROW(kit::decompressLzss(tooManyParagraphs.data(), tooManyParagraphs.size()), std::runtime_error);
	EXPECT_THROW(kit::decompressLzss(good.data(), 5), std::runtime_error);
	EXPECT_THROW(kit::decompressLzss(badMatch.data(), badMatch.size()), std::runtime_error);
	testing::internal::GetCapturedStderr();
}

TEST(DecompressLzss, ThrowsWhenTheHeaderAnnouncesMoreThanTheBlocksCanHold) {
	Bytes stream = kit::compressLzss(Bytes(100, 1).data(), 100);
	// The checksum covers block bytes only, so it stays valid and the announced size is the one
	// thing wrong.
	WRITE_LE_UINT32(&stream[0], 0x7FFFFFFF);
	EXPECT_THROW(kit::decompressLzss(stream.data(), stream.size()), std::runtime_error);
}

} // namespace
