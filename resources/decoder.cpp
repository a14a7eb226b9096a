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

// On a wide machine the fast loop moves bytes in pieces of this size, and
// may write up to a piece past the end of a code: later codes write those
// bytes again. The copies go through memcpy, which assumes no alignment.
enum {
	kPiece = 16
};

// Two ways through the fast loop. A wide machine that runs ahead of its
// branches (the desktop's x86, the web page's engines) loses most of its
// time to branches it cannot foresee and moves 16 bytes as cheaply as one,
// so it copies in pieces past the end of a code and works out both forms
// of a match. The handheld's 32-bit MIPS pays for every instruction and
// assembles an unaligned 8-byte value from four, so it copies byte by byte
// and takes a branch per form.
#if defined(__mips__)
const bool kWideSteps = false;
#else
const bool kWideSteps = true;
#endif

inline void copyPiece(uint8 *dst, const uint8 *src) {
	// Both halves are read before either is written, so a source that
	// overlaps the destination is read as it was.
	uint64_t a, b;
	memcpy(&a, src, 8);
	memcpy(&b, src + 8, 8);
	memcpy(dst, &a, 8);
	memcpy(dst + 8, &b, 8);
}

// For a distance below a piece, the smallest multiple of it that is not.
const uint8 kPieceablePeriod[kPiece] = { 0, 16, 16, 18, 16, 20, 18, 21, 16, 18, 20, 22, 24, 26, 28, 30 };

// The same result as copyMatch, where the output has a piece of room past
// the match.
inline void copyMatchInPieces(uint8 *p, uint32 distance, uint32 length) {
	if (distance >= kPiece || distance >= length) {
		// Each piece reads only bytes written before it: all of them lie
		// before the match, or at least a piece back.
		const uint8 *q = p - distance;
		for (uint32 i = 0; i < length; i += kPiece) {
			copyPiece(p + i, q + i);
		}
		return;
	}
	// A short period: its first piece byte by byte, the rest a piece at a
	// time from a multiple of the period at least a piece back.
	const uint8 *q = p - distance;
	for (uint32 i = 0; i < kPiece; ++i) {
		p[i] = q[i];
	}
	const uint32 period = kPieceablePeriod[distance];
	for (uint32 i = kPiece; i < length; i += kPiece) {
		copyPiece(p + i, p + i - period);
	}
}

// Room the fast loop needs before one step, a run of literals and the code
// after it. On the input: at most fifteen literals, one control word, and a
// long code's word and run length (a piece of literals read at once is
// less). On the output: fifteen literals, then a piece for a match of up to
// 9 bytes; a run checks its own room.
enum {
	kFastInputRoom = 15 + 2 + 3,
	kFastOutputRoom = 15 + kPiece + 1
};

inline uint32 trailingZeros(uint32 v) {
	return (uint32)__builtin_ctz(v);
}

// The reader's state between the two loops of a block: bits holds the len
// bits still to be taken from the current control word, lowest first, and
// nothing above them; len is never 0.
struct FastReader {
	const uint8 *_src;
	uint32 _bits;
	int _len;
	uint32 _pos;
	uint32 _distance;
	uint32 _length;
};

enum FastExit {
	kFastCareful,
	kFastEndOfStream,
	kFastEndOfBlock,
	kFastBadDistance,
	kFastBadLength
};

// Decodes while every read of a step stays inside the block and every
// write inside the output, and pos is at most stepLimit, so that nothing is
// checked byte by byte; returns kFastCareful, with the reader on the next
// code, where it stops. A bad match is left undone, its distance and length
// in r. Without checkDistance, pos must be at least the window's size: no
// match can then reach before the output.
template<bool checkDistance>
FastExit decodeSteps(FastReader &r, const uint8 *end, uint8 *dst, uint32 limit, uint32 stepLimit) {
	const uint8 *src = r._src;
	uint32 bits = r._bits;
	uint32 len = (uint32)r._len;
	uint32 pos = r._pos;
	FastExit exit = kFastCareful;
	const uint8 *const fastEnd = end - kFastInputRoom;
	uint32 distance = 0;
	uint32 length = 0;
	while (src <= fastEnd && pos <= stepLimit) {
		// The literals up to the next 0 bit, as one piece.
		const uint32 run = trailingZeros(~bits);
		if (kWideSteps) {
			copyPiece(dst + pos, src);
		} else {
			// When every bit left is a literal, the last byte copied here
			// is written again below.
			for (uint32 i = 0; i < run && i < len; ++i) {
				dst[pos + i] = src[i];
			}
		}
		if (run >= len) {
			// Every bit left is a literal; the last one's byte comes after
			// the next control word.
			pos += len - 1;
			src += len - 1;
			bits = READ_LE_UINT16(src);
			len = 16;
			dst[pos++] = src[2];
			src += 3;
			continue;
		}
		pos += run;
		src += run;
		bits >>= run;
		len -= run;
		// A match. Near the end of the word its flags reach into the next
		// control word, which then stands before the match's data.
		uint32 flags = bits;
		if (len < 5) {
			flags |= (uint32)READ_LE_UINT16(src) << len;
		}
		// On a wide machine short and long form are both worked out and one
		// is chosen without a branch: in a dithered picture the choice is as
		// good as random.
		const uint32 isLong = (flags >> 1) & 1;
		const uint32 longMask = 0u - isLong;
		const uint32 flagBits = 4 - 2 * isLong;
		if (len > flagBits) {
			bits >>= flagBits;
			len -= flagBits;
		} else {
			src += 2;
			bits = flags >> flagBits;
			len += 16 - flagBits;
		}
		const uint32 shortLength = 2 + ((flags >> 1) & 2) + ((flags >> 3) & 1);
		uint32 longField;
		if (kWideSteps) {
			const uint32 code = READ_LE_UINT16(src);
			const uint32 shortDistance = 256 - (code & 0x00FF);
			longField = (code >> 8) & 7;
			const uint32 longDistance = 0x2000 - (((code >> 3) & 0x1F00) | (code & 0x00FF));
			length = shortLength ^ ((shortLength ^ (longField + 2)) & longMask);
			distance = shortDistance ^ ((shortDistance ^ longDistance) & longMask);
			src += 1 + isLong;
		} else if (isLong) {
			const uint32 code = READ_LE_UINT16(src);
			longField = (code >> 8) & 7;
			length = longField + 2;
			distance = 0x2000 - (((code >> 3) & 0x1F00) | (code & 0x00FF));
			src += 2;
		} else {
			longField = 1;
			length = shortLength;
			distance = 256 - *src++;
		}
		if ((longField | (isLong ^ 1)) == 0) {
			const uint32 b = *src++;
			if (b <= kLzssEndOfBlock) {
				if (b == kLzssNothing) {
					continue;
				}
				exit = b == kLzssEndOfStream ? kFastEndOfStream : kFastEndOfBlock;
				break;
			}
			length = b + 1;
			if (checkDistance && distance > pos) {
				exit = kFastBadDistance;
				break;
			}
			if (length + kFastOutputRoom > limit - pos) {
				// Too near the end for pieces: the careful loop goes on.
				if (length > limit - pos) {
					exit = kFastBadLength;
					break;
				}
				copyMatch(dst + pos, distance, length);
				pos += length;
				break;
			}
			if (kWideSteps) {
				copyMatchInPieces(dst + pos, distance, length);
			} else {
				copyMatch(dst + pos, distance, length);
			}
			pos += length;
			continue;
		}
		if (checkDistance && distance > pos) {
			exit = kFastBadDistance;
			break;
		}
		// At most 9 bytes: one piece when the source lies wholly before
		// them, else byte by byte, which repeats a short period as it goes.
		uint8 *const p = dst + pos;
		const uint8 *const q = p - distance;
		if (!kWideSteps) {
			for (uint32 i = 0; i < length; ++i) {
				p[i] = q[i];
			}
		} else if (distance >= length) {
			copyPiece(p, q);
		} else {
			for (uint32 i = 0; i < 9; ++i) {
				p[i] = q[i];
			}
		}
		pos += length;
	}
	r._src = src;
	r._bits = bits;
	r._len = (int)len;
	r._pos = pos;
	r._distance = distance;
	r._length = length;
	return exit;
}

// The fast loop of a block: decodeSteps, checking match distances only
// while the output is shorter than the window.
FastExit decodeFast(FastReader &r, const uint8 *end, uint8 *dst, uint32 limit) {
	if (end - r._src < kFastInputRoom || limit - r._pos < (uint32)kFastOutputRoom) {
		return kFastCareful;
	}
	const uint32 fastLimit = limit - kFastOutputRoom;
	if (r._pos < (uint32)kLzssWindowSize) {
		const FastExit exit = decodeSteps<true>(r, end, dst, limit, MIN(fastLimit, (uint32)kLzssWindowSize - 1));
		if (exit != kFastCareful || r._pos < (uint32)kLzssWindowSize) {
			return exit;
		}
	}
	return decodeSteps<false>(r, end, dst, limit, fastLimit);
}

// One block's bit stream. A control word is loaded the moment the last bit
// of the previous one is taken, so it stands in the block right after the
// data bytes read while the previous word still had bits. The fast loop
// runs while every read of a step stays inside the block and its literals
// inside the output, so it checks neither per byte; the careful loop takes
// the rest. There every read is bounded by the block's end: a read past it
// sets cutOff and gives zeros, and the decoder stops before it uses them.
// Every code reads data after its last bit, so a control word missing at
// the end of the block always cuts a code off. The reader's state lives in
// locals so that it stays in registers while the output is written.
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
	// bits holds the len bits still to be taken from the current control
	// word, lowest first, and nothing above them; len is never 0.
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
	auto badDistance = [&](uint32 distance) {
		error("LZSS match reaches %u bytes back from output offset %u, before the start of the buffer", distance, pos);
		out._pos = pos;
		return kBlockCorrupt;
	};
	auto badLength = [&](uint32 length) {
		error("LZSS match of %u bytes at output offset %u runs past the %u bytes of output", length, pos, limit);
		out._pos = pos;
		return kBlockCorrupt;
	};
	BlockResult result = kBlockCorrupt;
	if (!cutOff) {
		FastReader r = { src, bits, len, pos, 0, 0 };
		const FastExit exit = decodeFast(r, end, dst, limit);
		src = r._src;
		bits = r._bits;
		len = r._len;
		pos = r._pos;
		switch (exit) {
		case kFastEndOfStream:
		case kFastEndOfBlock:
			out._pos = pos;
			return exit == kFastEndOfStream ? kBlockEndOfStream : kBlockEnd;
		case kFastBadDistance:
			return badDistance(r._distance);
		case kFastBadLength:
			return badLength(r._length);
		case kFastCareful:
			break;
		}
	}
	while (!cutOff) {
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
			distance = 0x2000 - (((code >> 3) & 0x1F00) | (code & 0x00FF));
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
			return badDistance(distance);
		}
		if (length > limit - pos) {
			return badLength(length);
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
	// Of the n words after the crc field, word k ends up rotated right by
	// n - 1 - k: so words sixteen apart are rotated alike, and the block can
	// be folded into sixteen words by exclusive or, 32 bytes at a time,
	// before each is rotated once. The fold is byte by byte in effect, so
	// it holds on a machine of either byte order.
	const uint32 n = blockSize >= 2 ? (blockSize - 2) / 2 : 0;
	const uint8 *p = block + 2;
	uint64_t fold[4] = { 0, 0, 0, 0 };
	uint32 k = 0;
	for (; k + 16 <= n; k += 16, p += 32) {
		for (int i = 0; i < 4; ++i) {
			uint64_t v;
			memcpy(&v, p + 8 * i, 8);
			fold[i] ^= v;
		}
	}
	uint8 lanes[32];
	memcpy(lanes, fold, sizeof(lanes));
	for (uint32 i = 0; i < n - k; ++i) {
		lanes[2 * i] ^= p[2 * i];
		lanes[2 * i + 1] ^= p[2 * i + 1];
	}
	uint16 sum = 0;
	for (uint32 j = 0; j < 16; ++j) {
		const uint32 w = READ_LE_UINT16(lanes + 2 * j);
		const uint32 r = (n + 15 - j) & 15;
		sum ^= (uint16)((w >> r) | (w << (16 - r)));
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
