// The decoder takes most of a stream in a loop that checks its room once a
// step and moves bytes in pieces, and the ends of every block and of the
// output in a careful loop. These tests hold both to a plain reader that
// takes one bit and one byte at a time: the same bytes, the same result and
// the same messages (through the same logging), on streams the kit writes and on the same streams
// damaged, with nothing written past the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "kit/lzss.h"
#include "lzss_fixtures.h"
#include "resources/decoder.h"
#include "startup/util.h"

namespace {

// The checksum as the format states it: one word at a time.
uint16_t plainChecksum(const uint8_t *block, size_t blockSize) {
	uint16_t sum = 0;
	for (size_t i = 2; i + 1 < blockSize; i += 2) {
		sum = (uint16_t)((sum >> 1) | (sum << 15)) ^ (uint16_t)(block[i] | (block[i + 1] << 8));
	}
	return sum;
}

struct Reference {
	int result = 0;
	// How many bytes the codes wrote before the stream ended or stopped.
	uint32_t written = 0;
	Bytes output;
	std::string log;
};

// The format read one bit and one byte at a time, every read and write
// checked where it happens, reporting what the engine's decoder reports.
class PlainReader {
public:
	PlainReader(const Bytes &stream, size_t srcSize, uint32_t dstSize) : _s(stream.data()), _srcSize(srcSize), _dstSize(dstSize) {}

	Reference decode() {
		Reference r;
		r.output.assign(_dstSize, 0xEE);
		testing::internal::CaptureStderr();
		r.result = run(r);
		r.log = testing::internal::GetCapturedStderr();
		return r;
	}

private:
	int run(Reference &r) {
		if (_srcSize < 8 || READ_LE_UINT32(_s + 4) > (_srcSize - 8) / 16) {
			error("LZSS stream of %u bytes is shorter than its header announces", (uint32_t)_srcSize);
			return -1;
		}
		const uint32_t outputSize = READ_LE_UINT32(_s);
		uint32_t paragraphs = READ_LE_UINT32(_s + 4);
		if (outputSize > 0x7FFFFFFF) {
			error("LZSS stream announces %u bytes of output", outputSize);
			return -1;
		}
		const uint32_t limit = std::min(outputSize, _dstSize);
		size_t block = 8;
		while (paragraphs != 0) {
			const uint32_t n = std::min<uint32_t>(paragraphs, 256);
			const uint16_t crc = READ_LE_UINT16(_s + block);
			const uint16_t sum = plainChecksum(_s + block, n * 16);
			if (sum != crc) {
				error("Invalid checksum, expected 0x%X got 0x%X\n", crc, sum);
			}
			PlainBits in(_s, block + 2, block + n * 16);
			while (true) {
				if (in.bit()) {
					const uint8_t b = in.byte();
					if (in.cut()) {
						break;
					}
					if (r.written >= limit) {
						error("LZSS literal at output offset %u runs past the %u bytes of output", r.written, limit);
						return -1;
					}
					r.output[r.written++] = b;
					continue;
				}
				uint32_t length;
				uint32_t distance;
				if (!in.bit()) {
					length = 2 + 2 * in.bit();
					length += in.bit();
					distance = 256 - in.byte();
				} else {
					const uint16_t code = in.word();
					distance = 0x10000 - (0xE000 | ((code >> 3) & 0x1F00) | (code & 0xFF));
					length = (code >> 8) & 7;
					if (length != 0) {
						length += 2;
					} else {
						const uint8_t b = in.byte();
						if (in.cut()) {
							break;
						}
						if (b == 0) {
							return (int)outputSize;
						}
						if (b == 1) {
							continue;
						}
						if (b == 2) {
							break;
						}
						length = b + 1u;
					}
				}
				if (in.cut()) {
					break;
				}
				if (distance > r.written) {
					error("LZSS match reaches %u bytes back from output offset %u, before the start of the buffer", distance, r.written);
					return -1;
				}
				if (length > limit - r.written) {
					error("LZSS match of %u bytes at output offset %u runs past the %u bytes of output", length, r.written, limit);
					return -1;
				}
				for (uint32_t i = 0; i < length; ++i, ++r.written) {
					r.output[r.written] = r.output[r.written - distance];
				}
			}
			if (in.cut()) {
				error("LZSS code cut off at the end of its block, at output offset %u", r.written);
				return -1;
			}
			paragraphs -= n;
			block += 4096;
		}
		return (int)outputSize;
	}

	const uint8_t *_s;
	size_t _srcSize;
	uint32_t _dstSize;
};

// The decoder and the plain reader agree on a stream read from srcSize of
// its bytes into dstSize bytes of output: result and messages, and every
// byte the codes wrote. A stream that stops short may leave anything in the
// rest of the output, but nothing past min(outputSize, dstSize) changes.
void expectAgreement(const Bytes &stream, size_t srcSize, uint32_t dstSize, const std::string &what) {
	const Reference want = PlainReader(stream, std::min(srcSize, stream.size()), dstSize).decode();
	// Exact buffers, for the address sanitizer.
	const DecodeResult got = decodeExact(stream, dstSize, srcSize);
	EXPECT_EQ(got.result, want.result) << what;
	EXPECT_EQ(got.log, want.log) << what;
	ASSERT_EQ(got.output.size(), want.output.size());
	EXPECT_TRUE(std::equal(want.output.begin(), want.output.begin() + want.written, got.output.begin())) << what;
	// Nothing is written at or past min(outputSize, dstSize), the end of
	// the room the decoder was given.
	const uint32_t limit = stream.size() >= 8 ? std::min(READ_LE_UINT32(stream.data()), dstSize) : 0;
	Bytes roomy(dstSize + 64, 0xEE);
	testing::internal::CaptureStderr();
	decodeLzss(stream.data(), (uint32)std::min(srcSize, stream.size()), roomy.data(), dstSize);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(Bytes(roomy.begin() + limit, roomy.end()), Bytes(roomy.size() - limit, 0xEE)) << what;
}

Bytes randomBytes(size_t size, uint32_t seed, int alphabet) {
	std::mt19937 rng(seed);
	Bytes b(size);
	for (uint8_t &x : b) {
		x = (uint8_t)(rng() % alphabet);
	}
	return b;
}

// Data that gives every kind of code: dithered-looking noise over a few
// colours (literals and short matches at every distance), periods of 1 to
// 20 bytes (matches overlapping their source), runs, and repeats from far
// back in the window.
Bytes mixedData(size_t size, uint32_t seed) {
	std::mt19937 rng(seed);
	Bytes b;
	while (b.size() < size) {
		switch (rng() % 5) {
		case 0: {
			const Bytes noise = randomBytes(1 + rng() % 300, rng(), 2 + rng() % 12);
			b.insert(b.end(), noise.begin(), noise.end());
			break;
		}
		case 1: {
			const size_t period = 1 + rng() % 20;
			const size_t n = 2 + rng() % 300;
			const Bytes unit = randomBytes(period, rng(), 256);
			for (size_t i = 0; i < n; ++i) {
				b.push_back(unit[i % period]);
			}
			break;
		}
		case 2:
			b.insert(b.end(), 1 + rng() % 600, (uint8_t)rng());
			break;
		case 3:
			if (b.size() > 20) {
				const size_t from = rng() % b.size();
				const size_t n = std::min<size_t>(2 + rng() % 40, b.size() - from);
				const Bytes copy(b.begin() + from, b.begin() + from + n);
				b.insert(b.end(), copy.begin(), copy.end());
			}
			break;
		default: {
			const Bytes noise = randomBytes(1 + rng() % 100, rng(), 256);
			b.insert(b.end(), noise.begin(), noise.end());
			break;
		}
		}
	}
	b.resize(size);
	return b;
}

TEST(LzssBlockChecksum, FoldedSumIsTheWordByWordSum) {
	std::mt19937 rng(5);
	for (size_t size : { 0, 1, 2, 3, 16, 30, 31, 32, 33, 34, 48, 50, 64, 66, 80, 4080, 4096 }) {
		Bytes block(size);
		for (uint8_t &x : block) {
			x = (uint8_t)rng();
		}
		EXPECT_EQ(lzssBlockChecksum(block.data(), (uint32)size), plainChecksum(block.data(), size)) << size << " bytes";
	}
}

TEST(LzssFastPath, StreamsOfEveryKindOfCodeDecodeAsTheyAreReadBitByBit) {
	// Sizes around the end of the window, where match distances stop being
	// checked, and small ones that never reach the fast loop.
	for (size_t size : { 1, 20, 47, 48, 49, 200, 4095, 8191, 8192, 8193, 8300, 20000, 70000 }) {
		for (uint32_t seed = 1; seed <= 3; ++seed) {
			const Bytes data = mixedData(size, seed * 7919 + (uint32_t)size);
			const Bytes stream = kit::compressLzss(data.data(), data.size());
			const DecodeResult got = decodeExact(stream, (uint32)data.size());
			ASSERT_EQ(got.result, (int)data.size());
			ASSERT_EQ(got.output, data) << size << " bytes, seed " << seed;
			EXPECT_EQ(got.log, "");
		}
	}
}

TEST(LzssFastPath, ARunEndingAtTheLastByteOfTheOutputIsCopiedExactly) {
	// Runs and periods that end exactly where the output does, the last
	// codes of the stream taken near the output's end.
	for (size_t period : { 1, 2, 3, 7, 15, 16, 17, 40 }) {
		for (size_t tail : { 16, 17, 31, 32, 33, 100, 256, 257, 300 }) {
			Bytes data = mixedData(5000, (uint32_t)(period * 1000 + tail));
			const Bytes unit = randomBytes(period, (uint32_t)tail, 256);
			for (size_t i = 0; i < tail; ++i) {
				data.push_back(unit[i % period]);
			}
			const Bytes stream = kit::compressLzss(data.data(), data.size());
			expectAgreement(stream, SIZE_MAX, (uint32)data.size(), "period " + std::to_string(period) + ", tail " + std::to_string(tail));
			EXPECT_EQ(decodeExact(stream, (uint32)data.size()).output, data);
		}
	}
}

TEST(LzssFastPath, AShorterOutputBufferStopsTheStreamWhereThePlainReaderDoes) {
	const Bytes data = mixedData(30000, 11);
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	std::mt19937 rng(3);
	for (int i = 0; i < 60; ++i) {
		const uint32_t dstSize = i < 30 ? (uint32_t)(rng() % data.size()) : (uint32_t)(data.size() - 1 - i);
		expectAgreement(stream, SIZE_MAX, dstSize, "output of " + std::to_string(dstSize) + " bytes");
	}
}

TEST(LzssFastPath, DamagedStreamsStopWhereThePlainReaderDoes) {
	Bytes data = mixedData(10000, 23);
	const Bytes noise = randomBytes(16000, 31, 6);
	data.insert(data.end(), noise.begin(), noise.end());
	const Bytes stream = kit::compressLzss(data.data(), data.size());
	ASSERT_GT(stream.size(), 8u + 2 * 4096u);
	std::mt19937 rng(17);
	// Bytes near the ends of the blocks, where the fast loop hands over to
	// the careful one, and anywhere else.
	std::vector<size_t> places;
	for (size_t block = 8; block < stream.size(); block += 4096) {
		const size_t end = std::min(stream.size(), block + 4096);
		for (size_t back = 1; back <= 40; ++back) {
			places.push_back(end - back);
		}
		places.push_back(block + 2);
		places.push_back(block + 3);
	}
	for (int i = 0; i < 60; ++i) {
		places.push_back(8 + rng() % (stream.size() - 8));
	}
	for (size_t place : places) {
		for (uint8_t value : { (uint8_t)0x00, (uint8_t)0xFF, (uint8_t)(stream[place] ^ 0x5A) }) {
			Bytes bad = stream;
			bad[place] = value;
			expectAgreement(bad, SIZE_MAX, (uint32)data.size(), "byte " + std::to_string(place) + " set to " + std::to_string(value));
		}
	}
	// Streams cut short, their header still announcing every block.
	for (size_t cut : { (size_t)9, (size_t)100, (size_t)4096, (size_t)4104, stream.size() - 1, stream.size() - 17 }) {
		expectAgreement(stream, cut, (uint32)data.size(), "cut to " + std::to_string(cut) + " bytes");
	}
}

TEST(LzssFastPath, NoiseThatBeginsLikeAStreamStopsWhereThePlainReaderDoes) {
	// Random bytes behind an honest header: matches reaching before the
	// output and runs past it are found wherever they fall.
	std::mt19937 rng(29);
	for (int i = 0; i < 200; ++i) {
		const uint32_t paragraphs = 1 + rng() % 600;
		Bytes s = randomBytes(8 + 16 * paragraphs, rng(), 256);
		// Mostly literals, the first bytes being ones that cannot reach back.
		for (size_t k = 8; k < s.size(); k += 1 + rng() % 8) {
			s[k] |= (uint8_t)(rng() & 0xF0);
		}
		WRITE_LE_UINT32(&s[0], 1000 + rng() % 60000);
		WRITE_LE_UINT32(&s[4], paragraphs);
		expectAgreement(s, SIZE_MAX, 65535, "noise " + std::to_string(i));
	}
}

} // namespace
