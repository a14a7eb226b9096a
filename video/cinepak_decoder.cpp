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
	: _data(0), _w(0), _h(0), _xPos(0), _yPos(0), _yMax(0), _yuvFrame(0), _yuvPitch(0), _changedTop(0),
	_changedBottom(0), _dataEnd(0), _screenPixels(false), _block(0) {
	memset(&_format, 0, sizeof(_format));
	memset(_channelBits, 0, sizeof(_channelBits));
	// A film that uses entries it never sent shows black-green blocks rather
	// than whatever memory held.
	memset(_vectors, 0, sizeof(_vectors));
	memset(_packedV1, 0, sizeof(_packedV1));
	memset(_packedV4, 0, sizeof(_packedV4));
}

void Cinepak_Decoder::requireData(uint32 n) {
	if ((uint32)(_dataEnd - _data) < n) {
		reportReason("the video chunk ends inside its picture (a read of %u bytes with %u left)", n, (uint32)(_dataEnd - _data));
	}
	checkCondition((uint32)(_dataEnd - _data) >= n, "Unexpected end of Cinepak frame");
}

bool Cinepak_Decoder::skipBlocks(int n) {
	_xPos += n * kBlockSize;
	_block += n * 2 * kBlockSize;
	return _xPos < _w || nextBlockRow();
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

void Cinepak_Decoder::loadEntry(int kind, int strip, int index) {
	decodeVector(_vectors[kind][strip][index]);
	packEntry(kind, strip, index);
}

void Cinepak_Decoder::packEntry(int kind, int strip, int index) {
	const Cinepak_YUV_Vector &v = _vectors[kind][strip][index];
	if (_screenPixels) {
		int r, g, b;
		cinepakChromaTerms(v.u - 128, v.v - 128, &r, &g, &b);
		const uint16 *red = _channelBits[0] + kChannelSumBias + r;
		const uint16 *green = _channelBits[1] + kChannelSumBias + g;
		const uint16 *blue = _channelBits[2] + kChannelSumBias + b;
		uint16 p[4];
		for (int i = 0; i < 4; ++i) {
			p[i] = (uint16)(red[v.y[i]] | green[v.y[i]] | blue[v.y[i]]);
		}
		if (kind == kCodebookV1) {
			const uint16 top[4] = { p[0], p[0], p[1], p[1] };
			const uint16 bottom[4] = { p[2], p[2], p[3], p[3] };
			memcpy(_packedV1[strip][index].top, top, sizeof(top));
			memcpy(_packedV1[strip][index].bottom, bottom, sizeof(bottom));
		} else {
			memcpy(&_packedV4[strip][index].top, p, 4);
			memcpy(&_packedV4[strip][index].bottom, p + 2, 4);
		}
		return;
	}
	if (kind == kCodebookV1) {
		Cinepak_PackedV1 &p = _packedV1[strip][index];
		const uint8 top[8] = { v.u, v.y[0], v.v, v.y[0], v.u, v.y[1], v.v, v.y[1] };
		const uint8 bottom[8] = { v.u, v.y[2], v.v, v.y[2], v.u, v.y[3], v.v, v.y[3] };
		memcpy(p.top, top, sizeof(top));
		memcpy(p.bottom, bottom, sizeof(bottom));
	} else {
		Cinepak_PackedV4 &p = _packedV4[strip][index];
		const uint8 top[4] = { v.u, v.y[0], v.v, v.y[1] };
		const uint8 bottom[4] = { v.u, v.y[2], v.v, v.y[3] };
		memcpy(&p.top, top, sizeof(top));
		memcpy(&p.bottom, bottom, sizeof(bottom));
	}
}

void Cinepak_Decoder::setPixelFormat(const ScreenPixelFormat16 *format) {
	const bool screenPixels = format != 0;
	if (screenPixels == _screenPixels && (!format || memcmp(format, &_format, sizeof(_format)) == 0)) {
		return;
	}
	_screenPixels = screenPixels;
	if (format) {
		_format = *format;
		const ScreenPixelFormat16 &f = _format;
		for (int i = 0; i < kChannelSums; ++i) {
			const int c = cinepakChannel(i - kChannelSumBias);
			_channelBits[0][i] = (uint16)(((c >> f.rLoss) << f.rShift) | f.alpha);
			_channelBits[1][i] = (uint16)((c >> f.gLoss) << f.gShift);
			_channelBits[2][i] = (uint16)((c >> f.bLoss) << f.bShift);
		}
	}
	for (int kind = 0; kind < 2; ++kind) {
		for (int strip = 0; strip < MAX_STRIPS; ++strip) {
			for (int i = 0; i < MAX_VECTORS; ++i) {
				packEntry(kind, strip, i);
			}
		}
	}
}

void Cinepak_Decoder::decode(const uint8 *data, uint32 dataSize) {
	_data = data;
	_dataEnd = data + dataSize;
	_changedTop = 0;
	_changedBottom = 0;
	const uint8 flags = readByte();
	readByte(); // the frame length, which the chunk size already bounds
	readWord();
	_w = readWord();
	_h = readWord();
	const int strips = readWord();
	CHECK_WHY(_w == AVI_Player::kDefaultFrameWidth && _h == AVI_Player::kDefaultFrameHeight && strips == MAX_STRIPS,
		"the picture is %d x %d in %d strips: the engine plays Cinepak pictures of %d x %d in %d strips", _w, _h, strips,
		(int)AVI_Player::kDefaultFrameWidth, (int)AVI_Player::kDefaultFrameHeight, (int)MAX_STRIPS);
	CHECK(_yuvPitch >= 2 * _w);
	_xPos = 0;
	_yPos = 0;
	_yMax = 0;
	for (int strip = 0; strip < MAX_STRIPS; ++strip) {
		if (strip > 0 && (flags & 1) == 0) {
			memcpy(_vectors[kCodebookV1][strip], _vectors[kCodebookV1][strip - 1], sizeof(_vectors[kCodebookV1][strip]));
			memcpy(_vectors[kCodebookV4][strip], _vectors[kCodebookV4][strip - 1], sizeof(_vectors[kCodebookV4][strip]));
			memcpy(_packedV1[strip], _packedV1[strip - 1], sizeof(_packedV1[strip]));
			memcpy(_packedV4[strip], _packedV4[strip - 1], sizeof(_packedV4[strip]));
		}
		readWord(); // strip id
		int stripSize = readWord() - kStripHeaderSize;
		readLong(); // top and left: strips follow each other down the frame
		_yMax += readWord();
		readWord(); // right
		CHECK_WHY(_yMax <= _h, "strip %d reaches row %d: the strips together are at most the picture's %d rows", strip + 1, _yMax, _h);
		_xPos = 0;
		_block = _yuvFrame + _yPos * _yuvPitch;
		while (stripSize > 0) {
			const uint8 *chunkStart = _data;
			const int id = readWord();
			const int size = readWord();
			// A smaller size would step back over its own header forever.
			CHECK_WHY(size >= kChunkHeaderSize, "a chunk of strip %d gives its size as %d bytes: a chunk holds at least its %d-byte header", strip + 1, size,
				(int)kChunkHeaderSize);
			stripSize -= size;
			const int payload = size - kChunkHeaderSize;
			switch (id) {
			case kChunkV4Codebook:
				loadCodebook(kCodebookV4, strip, payload);
				continue;
			case kChunkV1Codebook:
				loadCodebook(kCodebookV1, strip, payload);
				continue;
			case kChunkV4CodebookUpdate:
				updateCodebook(kCodebookV4, strip, payload);
				break;
			case kChunkV1CodebookUpdate:
				updateCodebook(kCodebookV1, strip, payload);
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
void Cinepak_Decoder::loadCodebook(int kind, int strip, int payload) {
	const int n = payload / kVectorSize;
	CHECK_WHY(n <= MAX_VECTORS, "a codebook of strip %d holds %d entries: a codebook holds at most %d", strip + 1, n, (int)MAX_VECTORS);
	for (int i = 0; i < n; ++i) {
		loadEntry(kind, strip, i);
	}
}

// Bit k (from the most significant) of flag word w stands for entry 32 w + k.
void Cinepak_Decoder::updateCodebook(int kind, int strip, int payload) {
	for (int word = 0; payload > 0; ++word) {
		const uint32 flags = readLong();
		payload -= 4;
		for (int k = 0; k < 32; ++k) {
			if (flags & (0x80000000u >> k)) {
				const int index = 32 * word + k;
				CHECK_WHY(index < MAX_VECTORS, "a codebook update of strip %d names entry %d: a codebook's entries are 0 to %d", strip + 1, index,
					(int)MAX_VECTORS - 1);
				loadEntry(kind, strip, index);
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
			payload -= decodeBlock(strip, (flags & mask) != 0);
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
		// The bits not walked yet are the top `left` bits of `flags`.
		int left = 32;
		while (left > 0) {
			if ((flags & 0x80000000u) == 0) {
				// A run of unchanged blocks, up to the next set bit or the end of the word.
				const int run = flags != 0 ? __builtin_clz(flags) : left;
				if (!skipBlocks(run)) {
					return;
				}
				if (run == left) {
					break;
				}
				flags <<= run;
				left -= run;
				continue;
			}
			bool v4;
			if (left == 1) {
				CHECK_WHY(chunkSize >= 4, "an inter-frame chunk of strip %d ends inside the flag word of a changed block", strip + 1);
				flags = readLong();
				chunkSize -= 4;
				v4 = (flags & 0x80000000u) != 0;
				flags <<= 1;
				left = 31;
			} else {
				v4 = (flags & 0x40000000u) != 0;
				flags <<= 2;
				left -= 2;
			}
			chunkSize -= decodeBlock(strip, v4);
			if (chunkSize < 0 || _yPos >= _yMax) {
				return;
			}
		}
	}
}

void Cinepak_Decoder::decodeV1Blocks(int strip, int payload) {
	while (payload > 0 && _yPos < _yMax) {
		payload -= decodeBlock(strip, false);
	}
}

int Cinepak_Decoder::decodeBlock(int strip, bool v4) {
	// Blocks come top-down: the first one written is the highest.
	if (_changedBottom == 0) {
		_changedTop = _yPos;
	}
	_changedBottom = _yPos + kBlockSize;
	int used;
	if (v4) {
		requireData(kBlockSize);
		const Cinepak_PackedV4 *codebook = _packedV4[strip];
		decodeFrameV4(_block, codebook[_data[0]], codebook[_data[1]], codebook[_data[2]], codebook[_data[3]]);
		used = kBlockSize;
	} else {
		requireData(1);
		decodeFrameV1(_block, _packedV1[strip][_data[0]]);
		used = 1;
	}
	_data += used;
	skipBlocks(1);
	return used;
}

bool Cinepak_Decoder::nextBlockRow() {
	_xPos -= _w;
	_yPos += kBlockSize;
	if (_yPos >= _yMax) {
		return false;
	}
	_block = _yuvFrame + _yPos * _yuvPitch + 2 * _xPos;
	return true;
}

namespace {

// Two words at dst, in memory order, whatever its alignment.
inline void storeWords(uint8 *dst, uint32 a, uint32 b) {
	memcpy(dst, &a, 4);
	memcpy(dst + 4, &b, 4);
}

} // namespace

// Blocks start on multiples of 4 below _yMax <= _h, so all four rows lie in
// the overlay. The entries are read before anything is written: the writes
// cannot change them.
void Cinepak_Decoder::decodeFrameV1(uint8 *dst, const Cinepak_PackedV1 &v) const {
	const uint32 t0 = v.top[0], t1 = v.top[1], b0 = v.bottom[0], b1 = v.bottom[1];
	const int pitch = _yuvPitch;
	storeWords(dst, t0, t1);
	storeWords(dst + pitch, t0, t1);
	storeWords(dst + 2 * pitch, b0, b1);
	storeWords(dst + 3 * pitch, b0, b1);
}

void Cinepak_Decoder::decodeFrameV4(uint8 *dst, const Cinepak_PackedV4 &a, const Cinepak_PackedV4 &b,
	const Cinepak_PackedV4 &c, const Cinepak_PackedV4 &d) const {
	const uint32 at = a.top, ab = a.bottom, bt = b.top, bb = b.bottom;
	const uint32 ct = c.top, cb = c.bottom, dt = d.top, db = d.bottom;
	const int pitch = _yuvPitch;
	storeWords(dst, at, bt);
	storeWords(dst + pitch, ab, bb);
	storeWords(dst + 2 * pitch, ct, dt);
	storeWords(dst + 3 * pitch, cb, db);
}
