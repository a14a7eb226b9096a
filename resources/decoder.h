// Expansion of the game's compressed resources.
#ifndef QX_DECODER_H
#define QX_DECODER_H

#include "startup/intern.h"

enum {
	kLzssHeaderSize = 8,
	kLzssParagraphSize = 16,
	kLzssBlockSize = 4096,
	kLzssParagraphsPerBlock = kLzssBlockSize / kLzssParagraphSize,
	kLzssWindowSize = 8192
};

// The byte after a long-form code word whose length field is 0; larger
// values are the length of a run minus one.
enum {
	kLzssEndOfStream = 0,
	kLzssNothing = 1,
	kLzssEndOfBlock = 2
};

// The checksum a block stores in its first two bytes: every 16-bit word of
// the block after that field, each folded into a sum rotated right by one.
// blockSize is the block's length in bytes, a whole number of paragraphs.
uint16 lzssBlockChecksum(const uint8 *block, uint32 blockSize);

// Reads the 8-byte header at src. Returns false when src holds less than the
// header or less than the 8 + 16 x inputSize bytes the header announces, so
// a caller can check outputSize against its buffer before decoding.
bool lzssStreamHeader(const uint8 *src, uint32 srcSize, uint32 *outputSize, uint32 *inputSize);

// The most an honest header can announce for a stream of inputSize
// paragraphs: no code expands to more than 256 bytes from 26 bits.
inline uint64_t lzssMaxOutputSize(uint32 inputSize) {
	return (uint64_t)inputSize * kLzssParagraphSize * 80;
}

// Expands the whole stream at src (srcSize bytes) into dst (dstSize bytes).
// Returns the outputSize stored in the stream's header, not a count of the
// bytes written; a checksum mismatch is reported once per block and is not
// fatal. A corrupt stream (one reaching past srcSize, a match reaching before
// the start of dst, output past min(outputSize, dstSize), a code cut off at
// the end of its block) is reported through error(), decoding stops without
// reading or writing outside either buffer, and the result is -1; the bytes
// already written stay in dst. Nothing at or past min(outputSize, dstSize)
// is ever written, but below it, past the last byte the codes wrote (a
// stream stopped or ending short of outputSize), dst may hold bytes moved
// ahead of their turn. Allocates nothing and keeps no state.
int decodeLzss(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize);

#endif // QX_DECODER_H
