// Decoder of the films' Cinepak frames, straight into a locked packed 4:2:2
// overlay (bytes U, Y0, V, Y1) or into a screen's 16-bit pixels in Cinepak's
// own colours. Private to video/: other folders know the film player through
// video/avi_player.h, which holds a decoder.
#ifndef QX_CINEPAK_DECODER_H
#define QX_CINEPAK_DECODER_H

#include "platform/systemstub.h"
#include "startup/intern.h"

// One codebook entry: the luminance of a 2x2 square (top-left, top-right,
// bottom-left, bottom-right) and its chroma, already offset for the overlay.
struct Cinepak_YUV_Vector {
	uint8 y[4];
	uint8 u;
	uint8 v;
};

// The same entry as the bytes its block writer puts down, made once when the
// entry is loaded: overlay bytes, or 16-bit screen pixels (2 bytes a pixel
// either way). A V1 entry covers a whole 4x4 block (rows 0 and 1 are `top`,
// rows 2 and 3 `bottom`), a V4 entry one 2x2 quadrant of it.
// The bytes are held in words, so that a block writer reads them whole on
// a processor without unaligned loads; each word holds its 4 bytes in
// memory order.
struct Cinepak_PackedV1 {
	uint32 top[2];
	uint32 bottom[2];
};

struct Cinepak_PackedV4 {
	uint32 top;
	uint32 bottom;
};

struct Cinepak_Decoder {
	enum {
		MAX_STRIPS = 2,
		MAX_VECTORS = 256
	};

	enum {
		kCodebookV1 = 0,
		kCodebookV4 = 1
	};

	const uint8 *_data;
	// The codebooks of each kind and strip; frames refer to entries sent by
	// earlier frames, so they are kept from one frame to the next.
	Cinepak_YUV_Vector _vectors[2][MAX_STRIPS][MAX_VECTORS];
	int _w;
	int _h;
	int _xPos;
	int _yPos;
	int _yMax;
	// The locked overlay, or the screen's pixels of the frame, of at least _h
	// rows of _yuvPitch bytes, set by the player before each frame.
	uint8 *_yuvFrame;
	int _yuvPitch;
	// Rows _changedTop.._changedBottom - 1 hold every block the last decode
	// wrote; none when they are equal.
	int _changedTop;
	int _changedBottom;

	Cinepak_Decoder();

	// From now on frames are drawn as 16-bit pixels of `format`, each entry
	// converted once into Cinepak's own colours, or, with null, as overlay
	// bytes; the entries already loaded are converted again when it changes.
	void setPixelFormat(const ScreenPixelFormat16 *format);

	// Decodes one frame of dataSize bytes. Nothing outside the data, the
	// codebooks or the 320x200 overlay is read or written whatever the data
	// says: a frame that does not fit them is reported and unwinds
	// (CheckFailure), leaving the blocks decoded so far in the overlay.
	void decode(const uint8 *data, uint32 dataSize);

	// Writes the 4x4 block whose top-left byte is dst, rows _yuvPitch apart.
	void decodeFrameV1(uint8 *dst, const Cinepak_PackedV1 &v) const;
	void decodeFrameV4(uint8 *dst, const Cinepak_PackedV4 &a, const Cinepak_PackedV4 &b, const Cinepak_PackedV4 &c,
		const Cinepak_PackedV4 &d) const;
	void decodeVector(Cinepak_YUV_Vector &v);

	uint8 readByte();
	uint16 readWord();
	uint32 readLong();

private:
	const uint8 *_dataEnd;
	// _vectors in the form the block writers use, kept in step with it by
	// every entry the stream loads: writing _vectors alone changes nothing drawn.
	Cinepak_PackedV1 _packedV1[MAX_STRIPS][MAX_VECTORS];
	Cinepak_PackedV4 _packedV4[MAX_STRIPS][MAX_VECTORS];
	// What _packed* hold: screen pixels of _format, or overlay bytes.
	bool _screenPixels;
	ScreenPixelFormat16 _format;
	enum {
		// A channel's luminance and chroma term together: -256 to 509.
		kChannelSumBias = 256,
		kChannelSums = 768
	};
	// Each channel's bits of a screen pixel of _format, by that sum plus
	// kChannelSumBias: red, green, blue, the alpha bits with red.
	uint16 _channelBits[3][kChannelSums];
	// The overlay byte of (_xPos, _yPos), kept by the block handlers.
	uint8 *_block;

	// The chunk handlers take the payload left in the chunk and keep it up to
	// date with what they read.
	void loadCodebook(int kind, int strip, int payload);
	void updateCodebook(int kind, int strip, int payload);
	void loadEntry(int kind, int strip, int index);
	// Makes the packed form of entry `index` from _vectors.
	void packEntry(int kind, int strip, int index);
	void decodeKeyBlocks(int strip, int payload);
	void decodeInterBlocks(int strip, int chunkSize);
	void decodeV1Blocks(int strip, int payload);
	// One coded block at the block position, which then moves on; returns
	// the payload bytes it took.
	int decodeBlock(int strip, bool v4);
	// Moves the block position on by n blocks, fewer than a row holds; false
	// once it has reached the strip's bottom limit, where nothing more of the
	// strip is drawn (each strip starts at the left edge).
	inline bool skipBlocks(int n);
	// Takes the block position from past a row's end to the next row.
	bool nextBlockRow();
	void requireData(uint32 n);
};

#endif // QX_CINEPAK_DECODER_H
