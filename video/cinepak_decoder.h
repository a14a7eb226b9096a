// Decoder of the films' Cinepak frames, straight into a locked packed 4:2:2
// overlay (bytes U, Y0, V, Y1). Private to video/: other folders know the
// film player through video/avi_player.h, which holds a decoder.
#ifndef QX_CINEPAK_DECODER_H
#define QX_CINEPAK_DECODER_H

#include "startup/intern.h"

// One codebook entry: the luminance of a 2x2 square (top-left, top-right,
// bottom-left, bottom-right) and its chroma, already offset for the overlay.
struct Cinepak_YUV_Vector {
	uint8 y[4];
	uint8 u;
	uint8 v;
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
	// The locked overlay of at least _h rows of _yuvPitch bytes, set by the
	// player before each frame.
	uint8 *_yuvFrame;
	int _yuvPitch;

	Cinepak_Decoder();

	// Decodes one frame of dataSize bytes. Nothing outside the data, the
	// codebooks or the 320x200 overlay is read or written whatever the data
	// says: a frame that does not fit them is reported and unwinds
	// (CheckFailure), leaving the blocks decoded so far in the overlay.
	void decode(const uint8 *data, uint32 dataSize);

	void decodeFrameV1(const Cinepak_YUV_Vector &v);
	void decodeFrameV4(const Cinepak_YUV_Vector &a, const Cinepak_YUV_Vector &b, const Cinepak_YUV_Vector &c,
		const Cinepak_YUV_Vector &d);
	void decodeVector(Cinepak_YUV_Vector &v);

	uint8 readByte();
	uint16 readWord();
	uint32 readLong();

private:
	const uint8 *_dataEnd;

	// The chunk handlers take the payload left in the chunk and keep it up to
	// date with what they read.
	void loadCodebook(Cinepak_YUV_Vector *codebook, int payload);
	void updateCodebook(Cinepak_YUV_Vector *codebook, int payload);
	void decodeKeyBlocks(int strip, int payload);
	void decodeInterBlocks(int strip, int chunkSize);
	void decodeV1Blocks(int strip, int payload);
	void decodeBlock(int strip, bool v4);
	void nextBlock();
	void requireData(uint32 n);
};

#endif // QX_CINEPAK_DECODER_H
