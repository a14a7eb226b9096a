#include <cstring>
#include "decoder.h"
#include "startup/util.h"

namespace {

enum BlockResult {
	kBlockEndOfStream,
	kBlockEnd,
	kBlockCorrupt
};

// The output side: every write is checked against the limit and every match
// source against the start of the buffer.
struct Output {
	uint8 *_dst;
	uint32 _pos;
	uint32 _limit;
};

// Copies a match as if byte by byte in increasing order: an overlapping
// source repeats the bytes just written, every distance bytes.
inline void copyMatch(uint8 *p, uint32 distance, uint32 length) {
	const uint8 *q = p - distance;
	if (length <= 16) {
		for (uint32 i = 0; i < length; ++i) {
			p[i] = q[i];
		}
		return;
	}
	if (distance >= length) {
		memcpy(p, q, length);
		return;
	}
	// The bytes from q on repeat with period distance, so a copy may take
	// as many of them as have been written: distance, then twice as many.
	uint32 done = 0;
	while (done < length) {
		const uint32 n = MIN(length - done, distance + done);
		memcpy(p + done, q, n);
		done += n;
	}
}

// One block's bit stream. A control word is loaded the moment the last bit
// of the previous one is taken, so it stands in the block right after the
// data bytes read while the previous word still had bits. Every read is
// bounded by the block's end: a read past it sets cutOff and gives zeros,
// and the decoder stops before it uses them. Every code reads data after its
// last bit, so a control word missing at the end of the block always cuts a
// code off. The reader's state lives in locals so that it stays in registers
// while the output is written.
BlockResult decodeBlock(const uint8 *src, const uint8 *end, Output &out) {
	uint8 *const dst = out._dst;
	uint32 pos = out._pos;
	const uint32 limit = out._limit;
	bool cutOff = false;
	auto nextWord = [&]() -> uint32 {
		if (end - src < 2) {
			cutOff = true;
			src = end;
			return 0;
		}
		const uint32 w = READ_LE_UINT16(src);
		src += 2;
		return w;
	};
	auto nextByte = [&]() -> uint32 {
		if (src >= end) {
			cutOff = true;
			return 0;
		}
		return *src++;
	};
	uint32 bits = nextWord();
	int len = 16;
	auto nextBit = [&]() -> bool {
		const bool bit = (bits & 1) != 0;
		bits >>= 1;
		if (--len == 0) {
			len = 16;
			bits = nextWord();
		}
		return bit;
	};
	BlockResult result = kBlockCorrupt;
	while (true) {
		if (nextBit()) {
			const uint32 b = nextByte();
			if (cutOff) {
				break;
			}
			if (pos >= limit) {
				error("LZSS literal at output offset %u runs past the %u bytes of output", pos, limit);
				out._pos = pos;
				return kBlockCorrupt;
			}
			dst[pos++] = (uint8)b;
			continue;
		}
		uint32 distance;
		uint32 length;
		if (!nextBit()) {
			length = 2 + (nextBit() ? 2 : 0);
			length += nextBit() ? 1 : 0;
			distance = 256 - nextByte();
		} else {
			const uint32 code = nextWord();
			const uint32 offset = 0xE000 | ((code >> 3) & 0x1F00) | (code & 0x00FF);
			distance = 0x10000 - offset;
			length = (code >> 8) & 7;
			if (length != 0) {
				length += 2;
			} else {
				const uint32 b = nextByte();
				if (cutOff) {
					break;
				}
				if (b == kLzssEndOfStream) {
					result = kBlockEndOfStream;
					break;
				}
				if (b == kLzssNothing) {
					continue;
				}
				if (b == kLzssEndOfBlock) {
					result = kBlockEnd;
					break;
				}
				length = b + 1;
			}
		}
		if (cutOff) {
			break;
		}
		if (distance > pos) {
			error("LZSS match reaches %u bytes back from output offset %u, before the start of the buffer", distance, pos);
			out._pos = pos;
			return kBlockCorrupt;
		}
		if (length > limit - pos) {
			error("LZSS match of %u bytes at output offset %u runs past the %u bytes of output", length, pos, limit);
			out._pos = pos;
			return kBlockCorrupt;
		}
		copyMatch(dst + pos, distance, length);
		pos += length;
	}
	out._pos = pos;
	if (cutOff) {
		error("LZSS code cut off at the end of its block, at output offset %u", pos);
		return kBlockCorrupt;
	}
	return result;
}

} // namespace

uint16 lzssBlockChecksum(const uint8 *block, uint32 blockSize) {
	uint16 sum = 0;
	for (uint32 i = 2; i + 1 < blockSize; i += 2) {
		sum = (uint16)((sum >> 1) | (sum << 15)) ^ READ_LE_UINT16(block + i);
	}
	return sum;
}

bool lzssStreamHeader(const uint8 *src, uint32 srcSize, uint32 *outputSize, uint32 *inputSize) {
	if (srcSize < kLzssHeaderSize) {
		return false;
	}
	const uint32 paragraphs = READ_LE_UINT32(src + 4);
	if (paragraphs > (srcSize - kLzssHeaderSize) / kLzssParagraphSize) {
		return false;
	}
	*outputSize = READ_LE_UINT32(src);
	*inputSize = paragraphs;
	return true;
}

int decodeLzss(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize) {
	uint32 outputSize;
	uint32 inputSize;
	if (!lzssStreamHeader(src, srcSize, &outputSize, &inputSize)) {
		error("LZSS stream of %u bytes is shorter than its header announces", srcSize);
		return -1;
	}
	if (outputSize > 0x7FFFFFFF) {
		error("LZSS stream announces %u bytes of output", outputSize);
		return -1;
	}
	Output out;
	out._dst = dst;
	out._pos = 0;
	out._limit = MIN(outputSize, dstSize);
	const uint8 *block = src + kLzssHeaderSize;
	while (inputSize != 0) {
		const uint32 decodeSize = MIN(inputSize, (uint32)kLzssParagraphsPerBlock);
		const uint32 blockSize = decodeSize * kLzssParagraphSize;
		const uint16 crc = READ_LE_UINT16(block);
		const uint16 sum = lzssBlockChecksum(block, blockSize);
		if (sum != crc) {
			error("Invalid checksum, expected 0x%X got 0x%X\n", crc, sum);
		}
		switch (decodeBlock(block + 2, block + blockSize, out)) {
		case kBlockEndOfStream:
			return (int)outputSize;
		case kBlockCorrupt:
			return -1;
		case kBlockEnd:
			break;
		}
		inputSize -= decodeSize;
		block += kLzssBlockSize;
	}
	return (int)outputSize;
}
