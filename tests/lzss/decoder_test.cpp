#include <gtest/gtest.h>

#include "lzss_fixtures.h"
#include "resources/decoder.h"

namespace {

const uint8_t kUntouched = 0xEE;

struct StoredStream {
	const char *name;
	Bytes stream;
	Bytes expected;
};

class StoredStreams : public testing::TestWithParam<StoredStream> {};

TEST_P(StoredStreams, DecodeToTheirBytesWithoutComplaint) {
	const StoredStream &c = GetParam();
	const DecodeResult r = decodeExact(c.stream, c.expected.size());
	EXPECT_EQ(r.result, (int)c.expected.size());
	EXPECT_EQ(r.output, c.expected);
	EXPECT_EQ(r.log, "");
}

INSTANTIATE_TEST_SUITE_P(Lzss, StoredStreams, testing::Values(
	// Three literals, then the long form with code 0x0000 and the end byte.
	StoredStream{"Literals", {0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x15, 0x67, 0x17, 0x00, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0},
		{0x61, 0x62, 0x63}},
	// A literal, then a short match of length 3 at offset -1 repeating it.
	StoredStream{"OverlappingShortMatch", {0x04, 0, 0, 0, 0x01, 0, 0, 0, 0xfa, 0x4b, 0x51, 0x00, 0x61, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
		{0x61, 0x61, 0x61, 0x61}}),
	[](const testing::TestParamInfo<StoredStream> &info) { return std::string(info.param.name); });

TEST(LzssStreamHeader, GivesTheSizesOfAStreamThatFitsItsSource) {
	const Bytes s = handStream(70000, {{0x00, 0x00}, {0x00, 0x00}});
	uint32 outputSize = 0, inputSize = 0;
	EXPECT_TRUE(lzssStreamHeader(s.data(), s.size(), &outputSize, &inputSize));
	EXPECT_EQ(outputSize, 70000u);
	EXPECT_EQ(inputSize, 257u);
	EXPECT_FALSE(lzssStreamHeader(s.data(), s.size() - 1, &outputSize, &inputSize));
	EXPECT_FALSE(lzssStreamHeader(s.data(), 7, &outputSize, &inputSize));
}

TEST(DecodeLzss, NoBlocksWriteNothingAndReturnTheStoredSize) {
	const Bytes s = {0x20, 0, 0, 0, 0, 0, 0, 0};
	const DecodeResult r = decodeExact(s, 0x20);
	EXPECT_EQ(r.result, 0x20);
	EXPECT_EQ(r.output, Bytes(0x20, kUntouched));
}

TEST(DecodeLzss, ControlCodeOneCopiesNothing) {
	// Bits: literal, long form, literal, long form.
	const Bytes s = handStream(2, {{0x2D, 0x00, 'a', 0x00, 0x00, 0x01, 'b', 0x00, 0x00, 0x00}});
	const DecodeResult r = decodeExact(s, 2);
	EXPECT_EQ(r.result, 2);
	EXPECT_EQ(r.output, (Bytes{'a', 'b'}));
}

TEST(DecodeLzss, EndOfBlockInTheLastBlockReturnsTheStoredSize) {
	const Bytes s = handStream(5, {{0x05, 0x00, 'a', 0x00, 0x00, 0x02}});
	const DecodeResult r = decodeExact(s, 5);
	EXPECT_EQ(r.result, 5);
	EXPECT_EQ(r.output, (Bytes{'a', kUntouched, kUntouched, kUntouched, kUntouched}));
}

TEST(DecodeLzss, NextBlockStartsAFullBlockLaterAndSeesTheEarlierOutput) {
	// The rest of the first block is 0xFF, literals if the reader went on.
	// The second block's long match (code 0xF9FF: offset -1, length 3)
	// repeats the byte the first block wrote.
	const Bytes s = handStream(4, {{0x05, 0x00, 'a', 0x00, 0x00, 0x02},
		{0x0A, 0x00, 0xFF, 0xF9, 0x00, 0x00, 0x00}}, 0xFF);
	ASSERT_EQ(s.size(), 8u + 4096u + 16u);
	const DecodeResult r = decodeExact(s, 4);
	EXPECT_EQ(r.result, 4);
	EXPECT_EQ(r.output, (Bytes{'a', 'a', 'a', 'a'}));
	EXPECT_EQ(r.log, "");
}

TEST(DecodeLzss, ControlWordEmptiedInsideACodeIsReadBeforeItsDataByte) {
	// Thirteen literals, then a short match whose b1 is the sixteenth bit:
	// the next control word (b0 = 0, then the long form) comes before the
	// distance byte 0xF3 (offset -13).
	Bytes bits = {0xFF, 0x9F};
	for (uint8_t c = 'A'; c <= 'M'; ++c) {
		bits.push_back(c);
	}
	const Bytes tail = {0x04, 0x00, 0xF3, 0x00, 0x00, 0x00};
	bits.insert(bits.end(), tail.begin(), tail.end());
	const DecodeResult r = decodeExact(handStream(17, {bits}), 17);
	EXPECT_EQ(r.result, 17);
	EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "ABCDEFGHIJKLMABCD");
}

TEST(DecodeLzss, ChecksumMismatchIsReportedOncePerBlockAndDecodingGoesOn) {
	const Bytes good = handStream(4, {{0x05, 0x00, 'a', 0x00, 0x00, 0x02},
		{0x0A, 0x00, 0xFF, 0xF9, 0x00, 0x00, 0x00}});
	Bytes bad = good;
	const uint16 crc0 = READ_LE_UINT16(&good[8]);
	const uint16 crc1 = READ_LE_UINT16(&good[8 + 4096]);
	WRITE_LE_UINT16(&bad[8], crc0 ^ 0x1234);
	WRITE_LE_UINT16(&bad[8 + 4096], crc1 ^ 0x0001);
	const DecodeResult r = decodeExact(bad, 4);
	EXPECT_EQ(r.result, 4);
	EXPECT_EQ(r.output, decodeExact(good, 4).output);
	EXPECT_EQ(countOccurrences(r.log, "Invalid checksum"), 2u);
	char first[80];
	snprintf(first, sizeof(first), "Invalid checksum, expected 0x%X got 0x%X\n", crc0 ^ 0x1234, crc0);
	EXPECT_NE(r.log.find(first), std::string::npos) << r.log;
}

struct CorruptStream {
	const char *name;
	Bytes stream;
	size_t srcSize;
	uint32_t dstSize;
	// The bytes written before the decoder stopped.
	Bytes written;
};

class CorruptStreams : public testing::TestWithParam<CorruptStream> {};

TEST_P(CorruptStreams, StopInsideTheirBuffersAndFail) {
	const CorruptStream &c = GetParam();
	const DecodeResult r = decodeExact(c.stream, c.dstSize, c.srcSize);
	EXPECT_EQ(r.result, -1);
	EXPECT_NE(r.log.find("ERROR: LZSS"), std::string::npos) << r.log;
	Bytes expected = c.written;
	expected.resize(c.dstSize, kUntouched);
	EXPECT_EQ(r.output, expected);
}

// One control word of literal bits for twelve bytes: the block ends first.
Bytes literalBitsPastTheBlock() {
	Bytes bits = {0xFF, 0xFF};
	bits.resize(2 + 12, 'x');
	return bits;
}

// Seven control words of literal bits in a block of 128 bytes: the last bit
// of the seventh asks for an eighth where one byte remains.
Bytes controlWordPastTheBlock() {
	Bytes bits = {0xFF, 0xFF};
	for (int bit = 1; bit <= 111; ++bit) {
		if (bit % 16 == 0) {
			bits.push_back(0xFF);
			bits.push_back(0xFF);
		}
		bits.push_back('y');
	}
	bits.push_back('z');
	return bits;
}

Bytes withParagraphCount(Bytes s, uint32_t count) {
	WRITE_LE_UINT32(&s[4], count);
	return s;
}

const Bytes kThreeLiterals = {0x17, 0x00, 'a', 'b', 'c', 0, 0, 0};
// A literal, then a run of 256 at offset -1 (code 0xF8FF, length byte 0xFF).
const Bytes kLiteralThenRun = {0x05, 0x00, 'a', 0xFF, 0xF8, 0xFF, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(Lzss, CorruptStreams, testing::Values(
	CorruptStream{"ShorterThanTheHeader", {0x03, 0, 0, 0, 0x01}, SIZE_MAX, 3, {}},
	CorruptStream{"HeaderClaimsMoreThanTheSource", withParagraphCount(handStream(3, {kThreeLiterals}), 2), SIZE_MAX, 3, {}},
	CorruptStream{"BlockCutBySourceSize", handStream(3, {kThreeLiterals}), 8 + 15, 3, {}},
	CorruptStream{"DataBytePastTheBlock", handStream(100, {literalBitsPastTheBlock()}), SIZE_MAX, 100, Bytes(12, 'x')},
	CorruptStream{"ControlWordPastTheBlock", handStream(200, {controlWordPastTheBlock()}), SIZE_MAX, 200, Bytes(111, 'y')},
	// A short match at output offset 0, reaching one byte back.
	CorruptStream{"ShortMatchBeforeTheStart", handStream(3, {{0x00, 0x00, 0xFF, 0, 0, 0}}), SIZE_MAX, 3, {}},
	// A literal, then a run at offset -2 (code 0xF8FE).
	CorruptStream{"RunBeforeTheStart", handStream(300, {{0x05, 0x00, 'a', 0xFE, 0xF8, 0xFF, 0, 0, 0}}), SIZE_MAX, 300, {'a'}},
	CorruptStream{"LiteralPastTheStoredSize", handStream(2, {kThreeLiterals}), SIZE_MAX, 2, {'a', 'b'}},
	CorruptStream{"LiteralPastTheBuffer", handStream(3, {kThreeLiterals}), SIZE_MAX, 2, {'a', 'b'}},
	CorruptStream{"RunPastTheStoredSize", handStream(100, {kLiteralThenRun}), SIZE_MAX, 200, {'a'}},
	CorruptStream{"RunPastTheBuffer", handStream(1000, {kLiteralThenRun}), SIZE_MAX, 100, {'a'}}),
	[](const testing::TestParamInfo<CorruptStream> &info) { return std::string(info.param.name); });

} // namespace
