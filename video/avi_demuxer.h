// Reader of the one film shape the game ships: a RIFF AVI with Cinepak video
// of 320x200 and 8-bit mono PCM at 44100 Hz, one record list per frame.
// Private to video/: other folders know the film player through
// video/avi_player.h, which holds a demuxer.
#ifndef QX_AVI_DEMUXER_H
#define QX_AVI_DEMUXER_H

#include "startup/intern.h"

struct File;

enum AVI_ChunkType {
	kChunkAudioType = 0,
	kChunkVideoType = 1
};

struct AVI_Chunk {
	AVI_ChunkType type;
	// Points into the demuxer's chunk buffer: valid until the next chunk is read.
	uint8 *data;
	int dataSize;
};

struct AVI_Demuxer {
	enum {
		kSizeOfChunk_avih = 56,
		kSizeOfChunk_strh = 56,
		kSizeOfChunk_waveformat = 16,
		kSizeOfChunk_bitmapinfo = 40,
		// Far beyond the largest chunk of the shape: a 320x200 Cinepak frame
		// of two strips with full codebooks, or a second of its sound.
		kMaxChunkDataSize = 1 << 20
	};

	int _frames;
	int _width;
	int _height;
	int _streams;
	int _frameRate;
	File *_f;
	int _recordsListSize;
	uint8 *_chunkData;
	int _chunkDataSize;
	int _audioBufferSize;
	int _videoBufferSize;

	AVI_Demuxer();
	~AVI_Demuxer();

	// False, with nothing kept, for any file of another shape, one without a
	// main header among them. The chunk buffer takes the larger suggested
	// size of the two streams, at most kMaxChunkDataSize. A header chunk
	// of odd length is reported and unwinds (CheckFailure). The file is not
	// owned: close() forgets it and the caller closes it.
	bool open(File *f);
	void close();

	bool readHeader();
	bool readHeader_avih();
	bool readHeader_strh();
	bool readHeader_strf_auds();
	bool readHeader_strf_vids();

	// True with the next sound or picture chunk; false after skipping a chunk
	// of any other kind, which is how each record of the game's films ends.
	// Data outside the format (a record list overrun, a chunk larger than the
	// buffer, a file that ends early) is reported and unwinds (CheckFailure).
	bool readNextChunk(AVI_Chunk &chunk);

	AVI_Demuxer(const AVI_Demuxer &) = delete;
	AVI_Demuxer &operator=(const AVI_Demuxer &) = delete;

private:
	bool readBytes(void *dst, uint32 len);
	// Seeks forward by any 32-bit length, which one int offset cannot hold.
	void skipBytes(uint64_t len);
	// A read that came short: the reason, then the failed check (CheckFailure).
	[[noreturn]] void reportEndOfFilm() const;
};

#endif // QX_AVI_DEMUXER_H
