#include <cstring>
#include "cinepak_decoder.h"
#include "startup/util.h"
#include "video/avi_player.h"

enum {
	kStripHeaderSize = 12,
	kChunkHeaderSize = 4,
	kVectorSize = 6,
	kBlockSize = 4
};

enum {
	kChunkV4Codebook = 0x2000,
	kChunkV4CodebookUpdate = 0x2100,
	kChunkV1Codebook = 0x2200,
	kChunkV1CodebookUpdate = 0x2300,
	kChunkKeyBlocks = 0x3000,
	kChunkInterBlocks = 0x3100,
	kChunkV1Blocks = 0x3200
};

Cinepak_Decoder::Cinepak_Decoder()
	: _data(0), _w(0), _h(0), _xPos(0), _yPos(0), _yMax(0), _yuvFrame(0), _yuvPitch(0), _dataEnd(0) {
	// A film that uses entries it never sent shows black-green blocks rather
	// than whatever memory held.
	memset(_vectors, 0, sizeof(_vectors));
}

void Cinepak_Decoder::requireData(uint32 n) {
	checkCondition((uint32)(_dataEnd - _data) >= n, "Unexpected end of Cinepak frame");
}

uint8 Cinepak_Decoder::readByte() {
	requireData(1);
	return *_data++;
}

uint16 Cinepak_Decoder::readWord() {
	requireData(2);
	const uint16 w = (uint16)((_data[0] << 8) | _data[1]);
	_data += 2;
	return w;
}

uint32 Cinepak_Decoder::readLong() {
	requireData(4);
	const uint32 l = ((uint32)_data[0] << 24) | ((uint32)_data[1] << 16) | ((uint32)_data[2] << 8) | _data[3];
	_data += 4;
	return l;
}

// The stream holds chroma as signed bytes; the overlay wants them offset by 128.
void Cinepak_Decoder::decodeVector(Cinepak_YUV_Vector &v) {
	requireData(kVectorSize);
	for (int i = 0; i < 4; ++i) {
		v.y[i] = _data[i];
	}
	v.u = (uint8)(_data[4] + 128);
	v.v = (uint8)(_data[5] + 128);
	_data += kVectorSize;
}

void Cinepak_Decoder::decode(const uint8 *data, uint32 dataSize) {
	_data = data;
	_dataEnd = data + dataSize;
	const uint8 flags = readByte();
	readByte(); // the frame length, which the chunk size already bounds
	readWord();
	_w = readWord();
	_h = readWord();
	const int strips = readWord();
	CHECK(_w == AVI_Player::kDefaultFrameWidth && _h == AVI_Player::kDefaultFrameHeight && strips == MAX_STRIPS);
	CHECK(_yuvPitch >= 2 * _w);
	_xPos = 0;
	_yPos = 0;
	_yMax = 0;
	for (int strip = 0; strip < MAX_STRIPS; ++strip) {
		if (strip > 0 && (flags & 1) == 0) {
			memcpy(_vectors[kCodebookV1][strip], _vectors[kCodebookV1][strip - 1], sizeof(_vectors[kCodebookV1][strip]));
			memcpy(_vectors[kCodebookV4][strip], _vectors[kCodebookV4][strip - 1], sizeof(_vectors[kCodebookV4][strip]));
		}
		readWord(); // strip id
		int stripSize = readWord() - kStripHeaderSize;
		readLong(); // top and left: strips follow each other down the frame
		_yMax += readWord();
		readWord(); // right
		CHECK(_yMax <= _h);
		_xPos = 0;
		while (stripSize > 0) {
			const uint8 *chunkStart = _data;
			const int id = readWord();
			const int size = readWord();
			// A smaller size would step back over its own header forever.
			CHECK(size >= kChunkHeaderSize);
			stripSize -= size;
			const int payload = size - kChunkHeaderSize;
			switch (id) {
			case kChunkV4Codebook:
				loadCodebook(_vectors[kCodebookV4][strip], payload);
				continue;
			case kChunkV1Codebook:
				loadCodebook(_vectors[kCodebookV1][strip], payload);
				continue;
			case kChunkV4CodebookUpdate:
				updateCodebook(_vectors[kCodebookV4][strip], payload);
				break;
			case kChunkV1CodebookUpdate:
				updateCodebook(_vectors[kCodebookV1][strip], payload);
				break;
			case kChunkKeyBlocks:
				decodeKeyBlocks(strip, payload);
				break;
			case kChunkInterBlocks:
				decodeInterBlocks(strip, payload);
				break;
			case kChunkV1Blocks:
				decodeV1Blocks(strip, payload);
				break;
			default:
				break;
			}
			// The next chunk starts where this one's size says, whether the
			// handler stopped short of it or read past it.
			const uint32 left = (uint32)(_dataEnd - chunkStart);
			_data = chunkStart + MIN((uint32)size, left);
		}
	}
}

// Entries are read from index 0 and the read position stays after the last
// whole one: the bytes of a payload that is not a multiple of 6 are left to
// be read as the next chunk header.
void Cinepak_Decoder::loadCodebook(Cinepak_YUV_Vector *codebook, int payload) {
	const int n = payload / kVectorSize;
	CHECK(n <= MAX_VECTORS);
	for (int i = 0; i < n; ++i) {
		decodeVector(codebook[i]);
	}
}

// Bit k (from the most significant) of flag word w stands for entry 32 w + k.
void Cinepak_Decoder::updateCodebook(Cinepak_YUV_Vector *codebook, int payload) {
	for (int word = 0; payload > 0; ++word) {
		const uint32 flags = readLong();
		payload -= 4;
		for (int k = 0; k < 32; ++k) {
			if (flags & (0x80000000u >> k)) {
				const int index = 32 * word + k;
				CHECK(index < MAX_VECTORS);
				decodeVector(codebook[index]);
				payload -= kVectorSize;
			}
		}
	}
}

void Cinepak_Decoder::decodeKeyBlocks(int strip, int payload) {
	while (payload > 0 && _yPos < _yMax) {
		const uint32 flags = readLong();
		payload -= 4;
		for (uint32 mask = 0x80000000u; mask != 0 && _yPos < _yMax; mask >>= 1) {
			const bool v4 = (flags & mask) != 0;
			decodeBlock(strip, v4);
			payload -= v4 ? 4 : 1;
		}
	}
}

// A clear bit leaves the block as the previous frame drew it; a set bit is
// followed by the kind bit, which may be the first bit of the next word.
void Cinepak_Decoder::decodeInterBlocks(int strip, int chunkSize) {
	while (chunkSize > 0 && _yPos < _yMax) {
		uint32 flags = readLong();
		chunkSize -= 4;
		if (chunkSize < 0) {
			return;
		}
		int j = 0;
		while (j < 32) {
			if ((flags & (0x80000000u >> j)) == 0) {
				++j;
				nextBlock();
			} else {
				bool v4;
				if (j == 31) {
					CHECK(chunkSize >= 4);
					flags = readLong();
					chunkSize -= 4;
					v4 = (flags & 0x80000000u) != 0;
					j = 1;
				} else {
					v4 = (flags & (0x80000000u >> (j + 1))) != 0;
					j += 2;
				}
				decodeBlock(strip, v4);
				chunkSize -= v4 ? 4 : 1;
			}
			if (chunkSize < 0 || _yPos >= _yMax) {
				return;
			}
		}
	}
}

void Cinepak_Decoder::decodeV1Blocks(int strip, int payload) {
	while (payload > 0 && _yPos < _yMax) {
		decodeBlock(strip, false);
		--payload;
	}
}

void Cinepak_Decoder::decodeBlock(int strip, bool v4) {
	if (v4) {
		const Cinepak_YUV_Vector *codebook = _vectors[kCodebookV4][strip];
		const uint8 a = readByte();
		const uint8 b = readByte();
		const uint8 c = readByte();
		const uint8 d = readByte();
		decodeFrameV4(codebook[a], codebook[b], codebook[c], codebook[d]);
	} else {
		decodeFrameV1(_vectors[kCodebookV1][strip][readByte()]);
	}
	nextBlock();
}

void Cinepak_Decoder::nextBlock() {
	_xPos += kBlockSize;
	if (_xPos >= _w) {
		_xPos = 0;
		_yPos += kBlockSize;
	}
}

// Blocks start on multiples of 4 below _yMax <= _h, so all four rows lie in the overlay.
void Cinepak_Decoder::decodeFrameV1(const Cinepak_YUV_Vector &v) {
	uint8 *p = _yuvFrame + _yPos * _yuvPitch + 2 * _xPos;
	for (int r = 0; r < 4; ++r, p += _yuvPitch) {
		const uint8 left = v.y[(r & 2)];
		const uint8 right = v.y[(r & 2) + 1];
		p[0] = v.u;
		p[1] = left;
		p[2] = v.v;
		p[3] = left;
		p[4] = v.u;
		p[5] = right;
		p[6] = v.v;
		p[7] = right;
	}
}

void Cinepak_Decoder::decodeFrameV4(const Cinepak_YUV_Vector &a, const Cinepak_YUV_Vector &b,
	const Cinepak_YUV_Vector &c, const Cinepak_YUV_Vector &d) {
	uint8 *p = _yuvFrame + _yPos * _yuvPitch + 2 * _xPos;
	for (int r = 0; r < 4; ++r, p += _yuvPitch) {
		const Cinepak_YUV_Vector &l = (r < 2) ? a : c;
		const Cinepak_YUV_Vector &rt = (r < 2) ? b : d;
		const int i = (r & 1) * 2;
		p[0] = l.u;
		p[1] = l.y[i];
		p[2] = l.v;
		p[3] = l.y[i + 1];
		p[4] = rt.u;
		p[5] = rt.y[i];
		p[6] = rt.v;
		p[7] = rt.y[i + 1];
	}
}
