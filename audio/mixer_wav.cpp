#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "mixer_channel.h"
#include "files/file.h"
#include "startup/util.h"

MixerChannel_Wav::MixerChannel_Wav()
	: _buf(0), _bufSize(0), _bufReadOffset(0), _bufReadStep(0), _bitsPerSample(0), _stereo(false) {
	id = Mixer::kDefaultSoundId;
}

MixerChannel_Wav::~MixerChannel_Wav() {
	free(_buf);
}

static bool isHandledWavFormat(int formatTag, int channels, int rate, int bits) {
	return formatTag == 1 && (channels == 1 || channels == 2) &&
		(rate == 11025 || rate == 22050 || rate == 44100) && (bits == 8 || bits == 16);
}

// 16-bit samples are kept in the host's order, put so once here, so that
// mixing takes each in one aligned load (the block comes from malloc); a
// last odd byte stays as it is, unplayed.
static void toHostOrder(uint8 *data, int size) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	for (int i = 0; i + 1 < size; i += 2) {
		const int16 v = (int16)READ_LE_UINT16(data + i);
		memcpy(data + i, &v, 2);
	}
#else
	(void)data;
	(void)size;
#endif
}

static inline int sample16(const uint8 *data, int index) {
	return ((const int16 *)(const void *)data)[index];
}

// Only the 44-byte canonical layout is understood: the format chunk is taken
// to be 16 bytes long whatever its stated length.
bool MixerChannel_Wav::load(File *f, int mixerSampleRate) {
	char tag[8];
	f->seek(8, SEEK_SET);
	if (f->read(tag, 8) != 8 || memcmp(tag, "WAVEfmt ", 8) != 0) {
		debug(DBG_MIXER, "Wav file refused: no 'WAVEfmt ' at byte 8");
		return false;
	}
	f->readUint32LE();
	const int formatTag = f->readUint16LE();
	const int channels = f->readUint16LE();
	const int rate = (int)f->readUint32LE();
	f->readUint32LE();
	f->readUint16LE();
	_bitsPerSample = f->readUint16LE();
	if (!isHandledWavFormat(formatTag, channels, rate, _bitsPerSample)) {
		reportReason("the mixer plays PCM sounds (compression 1) of 1 or 2 channels at 11025, 22050 or 44100 Hz and 8 or 16 bits; "
			"sox IN.wav -r 22050 -b 16 OUT.wav converts one");
		warning("Unhandled wav/pcm format compression %d channels %d rate %d bits %d", formatTag, channels, rate, _bitsPerSample);
		return false;
	}
	// The output rate stays 0 until an audio output has been opened.
	if (mixerSampleRate <= 0) {
		warning("No audio output rate to play wav data at");
		return false;
	}
	_stereo = (channels == 2);
	_bufReadStep = (rate * 256) / mixerSampleRate;
	// Any other chunk there (a "LIST" of text, say) is not skipped.
	if (f->read(tag, 4) != 4 || memcmp(tag, "data", 4) != 0) {
		debug(DBG_MIXER, "Wav file refused: no 'data' chunk at byte 36");
		return false;
	}
	// A stated length beyond the end of the file only plays what is there.
	const uint32 dataSize = f->readUint32LE();
	const uint32 pos = f->tell();
	const uint32 fileSize = f->size();
	const uint32 available = (fileSize > pos) ? fileSize - pos : 0;
	const uint32 wanted = MIN(MIN(dataSize, available), (uint32)kMaxDataSize);
	if (wanted != 0) {
		_buf = (uint8 *)malloc(wanted);
		if (!_buf) {
			return false;
		}
		_bufSize = (int)f->read(_buf, wanted);
		if (_bitsPerSample == 16) {
			toHostOrder(_buf, _bufSize);
		}
	}
	return true;
}

bool MixerChannel_Wav::readSample(int *sample) {
	const int index = _bufReadOffset >> 8;
	if (_bitsPerSample == 8) {
		if (index >= _bufSize) {
			return false;
		}
		*sample = (_buf[index] - 128) * 256;
	} else {
		// The whole 16-bit value must lie inside the data: an odd length
		// leaves its last byte unplayed.
		if (2 * index + 2 > _bufSize) {
			return false;
		}
		*sample = sample16(_buf, index);
	}
	_bufReadOffset += _bufReadStep;
	return true;
}

// The reads from the current position that find their sample inside the
// data: positions only grow, so they are the first ones.
int MixerChannel_Wav::readsLeft() const {
	const long long samplesHeld = (_bitsPerSample == 8) ? _bufSize : _bufSize / 2;
	const long long room = samplesHeld * 256 - _bufReadOffset;
	if (room <= 0 || _bufReadStep <= 0) {
		return 0;
	}
	const long long reads = (room + _bufReadStep - 1) / _bufReadStep;
	return reads > 0x7FFFFFFF ? 0x7FFFFFFF : (int)reads;
}

static_assert(MixerChannel_Wav::kVolume <= 256, "writeSample takes volumes up to full level");

template <MixMode kMode, int kBits, bool kStereo>
static int16 *mixFrames(int16 *dst, int frames, const uint8 *buf, int *offset, int step) {
	int pos = *offset;
	for (int i = 0; i < frames; ++i) {
		const int left = (kBits == 8) ? (buf[pos >> 8] - 128) * 256 : sample16(buf, pos >> 8);
		pos += step;
		int right = left;
		if (kStereo) {
			right = (kBits == 8) ? (buf[pos >> 8] - 128) * 256 : sample16(buf, pos >> 8);
			pos += step;
		}
		putSample<kMode>(&dst[0], left, MixerChannel_Wav::kVolume);
		putSample<kMode>(&dst[1], right, MixerChannel_Wav::kVolume);
		dst += 2;
	}
	*offset = pos;
	return dst;
}

template <MixMode kMode>
int MixerChannel_Wav::put(int16 *dst, int samples) {
	// The frames whose every sample lies inside the data need no check each.
	const int whole = MIN(samples, readsLeft() / (_stereo ? 2 : 1));
	if (whole > 0) {
		if (_bitsPerSample == 8) {
			dst = _stereo ? mixFrames<kMode, 8, true>(dst, whole, _buf, &_bufReadOffset, _bufReadStep)
				: mixFrames<kMode, 8, false>(dst, whole, _buf, &_bufReadOffset, _bufReadStep);
		} else {
			dst = _stereo ? mixFrames<kMode, 16, true>(dst, whole, _buf, &_bufReadOffset, _bufReadStep)
				: mixFrames<kMode, 16, false>(dst, whole, _buf, &_bufReadOffset, _bufReadStep);
		}
	}
	if (kMode == kMixWrite && whole < samples) {
		// What follows is added, as into a silent output.
		memset(dst, 0, (size_t)(samples - MAX(whole, 0)) * 2 * sizeof(int16));
	}
	for (int i = MAX(whole, 0); i < samples; ++i) {
		int left, right;
		if (!readSample(&left)) {
			return i;
		}
		if (!_stereo) {
			right = left;
		} else if (!readSample(&right)) {
			return i;
		}
		mixSample(&dst[0], left, kVolume);
		mixSample(&dst[1], right, kVolume);
		dst += 2;
	}
	return samples;
}

int MixerChannel_Wav::read(int16 *dst, int samples) {
	return put<kMixAdd>(dst, samples);
}

int MixerChannel_Wav::write(int16 *dst, int samples) {
	return put<kMixWrite>(dst, samples);
}
