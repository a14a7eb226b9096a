#include "decoder.h"
#include "startup/util.h"

namespace {

// The reader over the bit stream of one block. A control word is loaded the
// moment the last bit of the previous one is taken, so it stands in the block
// right after the data bytes read while the previous word still had bits.
// Every read is bounded by the block's end: a reader that ran out sets _cutOff
// and returns zeros, and the decoder stops before it uses them. Every code
// reads data after its last bit, so a control word missing at the end of the
// block always cuts a code off.
struct BitStream {
	const uint8 *_src;
	const uint8 *_end;
	bool _carry;
	uint16 _bits;
	int _len;
	bool _cutOff;

	void reset(const uint8 *src, const uint8 *end) {
		_src = src;
		_end = end;
		_carry = false;
		_cutOff = false;
		_len = 16;
		_bits = getNextWord();
	}

	bool getNextBit() {
		_carry = (_bits & 1) != 0;
		_bits >>= 1;
		--_len;
		if (_len == 0) {
			_len = 16;
			_bits = getNextWord();
		}
		return _carry;
	}

	uint8 getNextByte() {
		if (_src >= _end) {
			_cutOff = true;
			return 0;
		}
		return *_src++;
	}

	uint16 getNextWord() {
		if (_end - _src < 2) {
			_cutOff = true;
			_src = _end;
			return 0;
		}
		const uint16 w = READ_LE_UINT16(_src);
		_src += 2;
		return w;
	}
};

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

	bool copyMatch(uint32 distance, uint32 length) {
		if (distance > _pos) {
			error("LZSS match reaches %u bytes back from output offset %u, before the start of the buffer", distance, _pos);
			return false;
		}
		if (length > _limit - _pos) {
			error("LZSS match of %u bytes at output offset %u runs past the %u bytes of output", length, _pos, _limit);
			return false;
		}
		// Byte by byte, in increasing order: an overlapping source repeats
		// the bytes just written.
		uint8 *p = _dst + _pos;
		const uint8 *q = p - distance;
		for (uint32 i = 0; i < length; ++i) {
			p[i] = q[i];
		}
		_pos += length;
		return true;
	}
};

BlockResult decodeBlock(BitStream &bs, Output &out) {
	while (true) {
		if (bs.getNextBit()) {
			const uint8 b = bs.getNextByte();
			if (bs._cutOff) {
				break;
			}
			if (out._pos >= out._limit) {
				error("LZSS literal at output offset %u runs past the %u bytes of output", out._pos, out._limit);
				return kBlockCorrupt;
			}
			out._dst[out._pos++] = b;
			continue;
		}
		uint32 distance;
		uint32 length;
		if (!bs.getNextBit()) {
			length = 2 + (bs.getNextBit() ? 2 : 0);
			length += bs.getNextBit() ? 1 : 0;
			distance = 256 - bs.getNextByte();
		} else {
			const uint16 code = bs.getNextWord();
			const uint16 offset = 0xE000 | ((code >> 3) & 0x1F00) | (code & 0x00FF);
			distance = 0x10000 - offset;
			length = (code >> 8) & 7;
			if (length != 0) {
				length += 2;
			} else {
				const uint8 b = bs.getNextByte();
				if (bs._cutOff) {
					break;
				}
				switch (b) {
				case kLzssEndOfStream:
					return kBlockEndOfStream;
				case kLzssNothing:
					continue;
				case kLzssEndOfBlock:
					return kBlockEnd;
				default:
					length = b + 1;
					break;
				}
			}
		}
		if (bs._cutOff) {
			break;
		}
		if (!out.copyMatch(distance, length)) {
			return kBlockCorrupt;
		}
	}
	error("LZSS code cut off at the end of its block, at output offset %u", out._pos);
	return kBlockCorrupt;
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
	BitStream bs;
	while (inputSize != 0) {
		const uint32 decodeSize = MIN(inputSize, (uint32)kLzssParagraphsPerBlock);
		const uint32 blockSize = decodeSize * kLzssParagraphSize;
		const uint16 crc = READ_LE_UINT16(block);
		const uint16 sum = lzssBlockChecksum(block, blockSize);
		if (sum != crc) {
			error("Invalid checksum, expected 0x%X got 0x%X\n", crc, sum);
		}
		bs.reset(block + 2, block + blockSize);
		switch (decodeBlock(bs, out)) {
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
