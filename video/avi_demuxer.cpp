#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "avi_demuxer.h"
#include "files/file.h"
#include "startup/util.h"

static const char *const kEndOfFilm = "Unexpected end of film";

static bool isTag(const uint8 *p, const char *tag) {
	return memcmp(p, tag, 4) == 0;
}

// Sizes kept in int fields: a larger value is as unusable as the largest int.
static int clampToInt(uint32 n) {
	return (int)MIN<uint32>(n, INT_MAX);
}

// Bytes left in a record list after `used` more; every negative count means
// an overrun, so all of them are kept as -1 instead of wrapping.
static int remainingAfter(int64_t size, int64_t used) {
	const int64_t left = size - used;
	if (left < 0) {
		return -1;
	}
	return (int)MIN<int64_t>(left, INT_MAX);
}

AVI_Demuxer::AVI_Demuxer()
	: _frames(0), _width(0), _height(0), _streams(0), _frameRate(0), _f(0), _recordsListSize(0),
	  _chunkData(0), _chunkDataSize(0), _audioBufferSize(0), _videoBufferSize(0) {
}

AVI_Demuxer::~AVI_Demuxer() {
	close();
}

bool AVI_Demuxer::open(File *f) {
	close();
	_chunkDataSize = 0;
	_recordsListSize = 0;
	_f = f;
	if (!f) {
		return false;
	}
	return readHeader();
}

void AVI_Demuxer::close() {
	free(_chunkData);
	_chunkData = 0;
	_chunkDataSize = 0;
	_f = 0;
}

bool AVI_Demuxer::readBytes(void *dst, uint32 len) {
	return _f->read(dst, len) == len;
}

void AVI_Demuxer::skipBytes(uint64_t len) {
	while (len > 0) {
		const uint32 step = (uint32)MIN<uint64_t>(len, 1u << 30);
		_f->seek((int)step, SEEK_CUR);
		len -= step;
	}
}

bool AVI_Demuxer::readHeader() {
	_frames = _width = _height = _streams = _frameRate = 0;
	_audioBufferSize = _videoBufferSize = 0;
	_f->seek(8, SEEK_SET);
	uint8 tag[4];
	if (!readBytes(tag, 4) || !isTag(tag, "AVI ")) {
		return false;
	}
	while (true) {
		uint8 hdr[8];
		if (!readBytes(hdr, 8)) {
			return false;
		}
		const uint32 len = READ_LE_UINT32(hdr + 4);
		CHECK_WHY((len & 1) == 0, "the film's header holds a chunk '%.4s' of %u bytes: the engine reads header chunks of even lengths, as qxkit build writes them",
			(const char *)hdr, len);
		bool accepted = true;
		if (isTag(hdr, "LIST")) {
			if (!readBytes(tag, 4)) {
				return false;
			}
			if (isTag(tag, "movi")) {
				break;
			}
			// Any other list is entered: its sub-chunks come next.
		} else if (isTag(hdr, "avih") && len == kSizeOfChunk_avih) {
			accepted = readHeader_avih();
		} else if (isTag(hdr, "strh") && len == kSizeOfChunk_strh) {
			accepted = readHeader_strh();
		} else if (isTag(hdr, "strf") && len == kSizeOfChunk_waveformat) {
			accepted = readHeader_strf_auds();
		} else if (isTag(hdr, "strf") && len == kSizeOfChunk_bitmapinfo) {
			accepted = readHeader_strf_vids();
		} else {
			skipBytes(len);
		}
		if (!accepted) {
			return false;
		}
	}
	// Without its main header a film has no frame rate to be played at.
	if (_frameRate == 0) {
		return false;
	}
	// A suggestion beyond any chunk of the game's shape is not taken at its
	// word: a larger chunk is outside the format all the same.
	_chunkDataSize = MIN(MAX(_audioBufferSize, _videoBufferSize), (int)kMaxChunkDataSize);
	// Streams that suggest no size still get a buffer: malloc(0) may return
	// null, which must not read as a failure. Every non-empty chunk of such a
	// film then fails its size check.
	_chunkData = (uint8 *)malloc(MAX(_chunkDataSize, 1));
	if (!_chunkData) {
		warning("Unable to allocate %d bytes", _chunkDataSize);
		_chunkDataSize = 0;
		return false;
	}
	return true;
}

bool AVI_Demuxer::readHeader_avih() {
	uint8 buf[kSizeOfChunk_avih];
	if (!readBytes(buf, sizeof(buf))) {
		return false;
	}
	const uint32 usPerFrame = READ_LE_UINT32(buf);
	// The player paces frames by whole frames per second, so a period of
	// zero or of more than a second leaves it nothing to wait by.
	if (usPerFrame == 0 || usPerFrame > 1000000) {
		warning("Unsupported film frame period of %u microseconds", usPerFrame);
		return false;
	}
	_frameRate = (int)(1000000 / usPerFrame);
	_frames = clampToInt(READ_LE_UINT32(buf + 16));
	_streams = clampToInt(READ_LE_UINT32(buf + 24));
	_width = clampToInt(READ_LE_UINT32(buf + 32));
	_height = clampToInt(READ_LE_UINT32(buf + 36));
	return _streams == 2 && _width == 320 && _height == 200;
}

bool AVI_Demuxer::readHeader_strh() {
	uint8 buf[kSizeOfChunk_strh];
	if (!readBytes(buf, sizeof(buf))) {
		return false;
	}
	const int bufferSize = clampToInt(READ_LE_UINT32(buf + 36));
	if (isTag(buf, "auds") && READ_LE_UINT32(buf + 4) == 0) {
		_audioBufferSize = bufferSize;
		return true;
	}
	if (isTag(buf, "vids") && isTag(buf + 4, "cvid")) {
		_videoBufferSize = bufferSize;
		return true;
	}
	return false;
}

bool AVI_Demuxer::readHeader_strf_auds() {
	uint8 buf[kSizeOfChunk_waveformat];
	if (!readBytes(buf, sizeof(buf))) {
		return false;
	}
	return READ_LE_UINT16(buf) == 1 && READ_LE_UINT16(buf + 2) == 1 && READ_LE_UINT32(buf + 4) == 44100 &&
		READ_LE_UINT16(buf + 14) == 8;
}

bool AVI_Demuxer::readHeader_strf_vids() {
	uint8 buf[kSizeOfChunk_bitmapinfo];
	if (!readBytes(buf, sizeof(buf))) {
		return false;
	}
	return READ_LE_UINT32(buf + 4) == (uint32)_width && READ_LE_UINT32(buf + 8) == (uint32)_height &&
		READ_LE_UINT16(buf + 12) == 1 && READ_LE_UINT16(buf + 14) == 24;
}

void AVI_Demuxer::reportEndOfFilm() const {
	reportReason("the file ends before the %d frames its header gives: it is cut short", _frames);
	checkFailed(kEndOfFilm);
}

bool AVI_Demuxer::readNextChunk(AVI_Chunk &chunk) {
	CHECK_WHY(_recordsListSize >= 0, "the frame's last chunk runs past the end of its record list: a frame's chunks lie inside its list");
	if (_recordsListSize == 0) {
		uint8 list[12];
		if (!readBytes(list, sizeof(list))) {
			reportEndOfFilm();
		}
		_recordsListSize = remainingAfter(READ_LE_UINT32(list + 4), 4);
	}
	uint8 hdr[8];
	if (!readBytes(hdr, sizeof(hdr))) {
		reportEndOfFilm();
	}
	// Bodies are padded to an even length; 64 bits hold the padded size of any 32-bit length.
	const uint64_t len = ((uint64_t)READ_LE_UINT32(hdr + 4) + 1) & ~(uint64_t)1;
	_recordsListSize = remainingAfter(_recordsListSize, (int64_t)len + 8);
	// The stream number in the first two characters is not looked at.
	if (hdr[2] == 'w' && hdr[3] == 'b') {
		chunk.type = kChunkAudioType;
	} else if (hdr[2] == 'd' && hdr[3] == 'c') {
		chunk.type = kChunkVideoType;
	} else {
		skipBytes(len);
		return false;
	}
	if (len > (uint64_t)_chunkDataSize) {
		reportReason("a chunk of %llu bytes is larger than the %d the film's header suggests for its streams (at most %d): the header's buffer sizes hold the largest chunk",
			(unsigned long long)len, _chunkDataSize, (int)kMaxChunkDataSize);
	}
	checkCondition(len <= (uint64_t)_chunkDataSize, "len <= _chunkDataSize");
	if (!readBytes(_chunkData, (uint32)len)) {
		reportEndOfFilm();
	}
	chunk.data = _chunkData;
	chunk.dataSize = (int)len;
	return true;
}
