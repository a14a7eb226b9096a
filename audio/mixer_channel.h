// The two kinds of mixer channel. Only the mixer's own files include this.
#ifndef QX_MIXER_CHANNEL_H
#define QX_MIXER_CHANNEL_H

#include "mixer.h"
#include "vorbis.h"

// Every channel adds into the output with this rule, so two loud sounds
// saturate instead of wrapping around. Written as two selections, which
// the compilers turn into conditional moves rather than branches.
inline void mixSample(int16 *dst, int sample, int volume) {
	int value = *dst + ((sample * volume) >> 8);
	value = (value < -32768) ? -32768 : value;
	value = (value > 32767) ? 32767 : value;
	*dst = (int16)value;
}

// The same rule on a silent output: a 16-bit sample at a volume of at most
// 256 stays inside 16 bits, so nothing is read back and nothing clips.
inline void writeSample(int16 *dst, int sample, int volume) {
	*dst = (int16)((sample * volume) >> 8);
}

// The two ways a channel puts its sound into the output.
enum MixMode {
	kMixAdd,
	kMixWrite
};

template <MixMode kMode>
inline void putSample(int16 *dst, int sample, int volume) {
	if (kMode == kMixAdd) {
		mixSample(dst, sample, volume);
	} else {
		writeSample(dst, sample, volume);
	}
}

// A PCM WAV file held whole in memory, resampled to the output rate by
// stepping through it without filtering.
struct MixerChannel_Wav : MixerChannel {
	enum {
		kVolume = 256,
		// Positions are 24.8 fixed point in an int: longer data is cut here so
		// that a position can never overflow.
		kMaxDataSize = (1 << 23) - 4
	};

	uint8 *_buf;
	int _bufSize;
	int _bufReadOffset;
	int _bufReadStep;
	int _bitsPerSample;
	bool _stereo;

	MixerChannel_Wav();
	~MixerChannel_Wav() override;
	bool load(File *f, int mixerSampleRate) override;
	int read(int16 *dst, int samples) override;
	int write(int16 *dst, int samples) override;
	template <MixMode kMode>
	int put(int16 *dst, int samples);
	// False once the position is past the data; the position is left as it was.
	bool readSample(int *sample);
	// How many readSample calls from here on would find their sample.
	int readsLeft() const;
};

// An Ogg Vorbis stream decoded while it plays, restarted at its end. The
// channel owns its File from load on, whether the load succeeds or not.
struct MixerChannel_Vorbis : MixerChannel {
	enum {
		kVolume = 192
	};

	OggVorbis_File _ovf;
	bool _loop;
	bool _open;
	// Decoded samples in the host's order, _readBufSize bytes.
	int16 *_readBuf;
	int _readBufSize;

	MixerChannel_Vorbis();
	~MixerChannel_Vorbis() override;
	bool load(File *f, int mixerSampleRate) override;
	int read(int16 *dst, int samples) override;
	int write(int16 *dst, int samples) override;
	// The 16-bit values put into dst go to *count, whatever the result.
	template <MixMode kMode>
	int put(int16 *dst, int samples, int *count);
};

#endif // QX_MIXER_CHANNEL_H
