/*
 * Streams Ogg Vorbis from a File, which the decoder reaches through the four callbacks below. load
 * accepts only stereo at the mixer's own rate, since nothing here resamples. From then on read and
 * write both go through put, which decodes into _readBuf, scales the samples into the output and
 * rewinds at the end of the stream.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "mixer_channel.h"
#include "files/file.h"
#include "startup/util.h"

static size_t file_vorbis_read_helper(void *ptr, size_t size, size_t nmemb, void *datasource) {
	if (size == 0 || nmemb == 0) {
		return 0;
	}
	const uint32 n = ((File *)datasource)->read(ptr, (uint32)(size * nmemb));
	// The decoder expects whole items, as from fread: 10 bytes read in items of 4 count as 2.
	return n / size;
}

static int file_vorbis_seek_helper(void *datasource, ogg_int64_t offset, int whence) {
	((File *)datasource)->seek((int)offset, whence);
	return 0;
}

// Reached through ov_clear, or directly when opening fails; f must have been allocated with new.
static int file_vorbis_close_helper(void *datasource) {
	File *f = (File *)datasource;
	f->close();
	delete f;
	return 0;
}

static long file_vorbis_tell_helper(void *datasource) {
	return ((File *)datasource)->tell();
}

MixerChannel_Vorbis::MixerChannel_Vorbis()
	: _loop(true), _open(false), _readBuf(0), _readBufSize(0) {
	id = Mixer::kDefaultSoundId;
}

MixerChannel_Vorbis::~MixerChannel_Vorbis() {
	if (_open) {
		ov_clear(&_ovf);
	}
	free(_readBuf);
}

bool MixerChannel_Vorbis::load(File *f, int mixerSampleRate) {
	ov_callbacks ovcb;
	ovcb.read_func = file_vorbis_read_helper;
	ovcb.seek_func = file_vorbis_seek_helper;
	ovcb.close_func = file_vorbis_close_helper;
	ovcb.tell_func = file_vorbis_tell_helper;
	if (ov_open_callbacks(f, &_ovf, 0, 0, ovcb) < 0) {
		// The decoder does not close a stream it failed to open: the file is
		// released here so that the caller's hand-over holds on every path.
		warning("Invalid .ogg file");
		file_vorbis_close_helper(f);
		return false;
	}
	// Set before the format check, so that the destructor also releases a stream that is refused
	// below.
	_open = true;
	const vorbis_info *vi = ov_info(&_ovf, -1);
	if (!vi || vi->channels != 2 || vi->rate != mixerSampleRate) {
		warning("Unhandled ogg/pcm format ch %d rate %d", vi ? vi->channels : 0, vi ? (int)vi->rate : 0);
		return false;
	}
	return true;
}

static_assert(MixerChannel_Vorbis::kVolume <= 256, "writeSample takes volumes up to full level");

template <MixMode kMode>
int MixerChannel_Vorbis::put(int16 *dst, int samples, int *count) {
	*count = 0;
	int bytesWanted = samples * 4;
	// The buffer only grows, and its old contents are not needed, so it is replaced rather than
	// reallocated.
	if (_readBufSize < bytesWanted) {
		free(_readBuf);
		_readBuf = (int16 *)malloc(bytesWanted);
		if (!_readBuf) {
			_readBufSize = 0;
			return 0;
		}
		_readBufSize = bytesWanted;
	}
	// A stream that reaches its end again right after a restart has nothing
	// to play: the sound ends rather than rewinding forever inside the callback.
	bool restarted = false;
	while (bytesWanted > 0) {
		int bitstream;
		const long n = vorbisRead(&_ovf, (char *)_readBuf, bytesWanted, &bitstream);
		if (n < 0) {
			// Returning 0 makes the mixer drop the channel, while *count still tells how many
			// values were already put.
			return 0;
		}
		if (n == 0) {
			if (!_loop || restarted) {
				return *count;
			}
			if (ov_raw_seek(&_ovf, 0) != 0) {
				return 0;
			}
			restarted = true;
			continue;
		}
		// Any decoded data allows another restart, so a very short sound can loop several times
		// within one call.
		restarted = false;
		// A frame a step, which halves the loop's own instructions.
		const int values = (int)n / 2;
		const int16 *src = _readBuf;
		int16 *out = dst + *count;
		for (int i = 0; i + 1 < values; i += 2) {
			putSample<kMode>(&out[i], src[i], kVolume);
			putSample<kMode>(&out[i + 1], src[i + 1], kVolume);
		}
		if (values & 1) {
			putSample<kMode>(&out[values - 1], src[values - 1], kVolume);
		}
		*count += values;
		bytesWanted -= (int)n;
	}
	return *count;
}

int MixerChannel_Vorbis::read(int16 *dst, int samples) {
	int count;
	return put<kMixAdd>(dst, samples, &count);
}

int MixerChannel_Vorbis::write(int16 *dst, int samples) {
	int count;
	const int result = put<kMixWrite>(dst, samples, &count);
	// count is used because result can be 0 after samples were put: for 1024 frames with an error
	// after 600 values, the remaining 1448 are cleared.
	const int total = MAX(samples, 0) * 2;
	if (count < total) {
		memset(dst + count, 0, (size_t)(total - count) * sizeof(int16));
	}
	return result;
}
