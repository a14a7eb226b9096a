// Playback of the cut-scene films: the picture straight into the screen's
// pixels where the platform offers it, through its video overlay otherwise;
// the sound through an audio callback of the player's own. The
// caller closes the game's mixer first, so that only one callback feeds the
// audio output, and opens it again afterwards.
#ifndef QX_AVI_PLAYER_H
#define QX_AVI_PLAYER_H

#include "startup/intern.h"
#include "video/avi_demuxer.h"
#include "video/cinepak_decoder.h"

struct File;
struct SystemStub;

// One sound chunk waiting to be played: 8-bit unsigned mono at 44100 Hz.
struct AVI_SoundBufferQueue {
	uint8 *buffer;
	int size;
	int offset;
	AVI_SoundBufferQueue *next;
};

struct AVI_Player {
	enum {
		kDefaultFrameWidth = 320,
		kDefaultFrameHeight = 200,
		kSoundPreloadSize = 4
	};

	AVI_Demuxer _demux;
	// Changed on the main thread only under the platform's audio lock; the
	// audio callback frees the chunks it has played.
	AVI_SoundBufferQueue *_soundQueue;
	int _soundQueuePreloadSize;
	Cinepak_Decoder _cinepak;
	SystemStub *_stub;
	// The frame being read, counted from 1; 0 while the header is read.
	int _frameNum;

	explicit AVI_Player(SystemStub *stub);
	~AVI_Player();

	// Plays the film to its end, until Enter (cleared) or until a quit
	// request (kept, so that the game ends too). A film of another shape
	// shows nothing. A damaged film is reported and ends at the damage. On
	// every way out the overlay is released and the audio output stopped;
	// the caller keeps and closes f.
	void play(File *f);
	void readNextFrame();
	void decodeAudioChunk(const AVI_Chunk &chunk);
	// Into the screen's pixels when the platform lends them for this frame,
	// into the overlay otherwise; either is shown at once.
	void decodeVideoChunk(const AVI_Chunk &chunk);

	// Runs on the audio thread inside the platform's audio lock.
	static void mixCallback(void *param, uint8 *buf, int len);
	// Writes up to `samples` stereo frames, one every second queued byte:
	// the films' 44100 Hz sound comes out at the device's 22050 Hz. Silent
	// until kSoundPreloadSize chunks have been queued since play began.
	void mix(int16 *buf, int samples);

	AVI_Player(const AVI_Player &) = delete;
	AVI_Player &operator=(const AVI_Player &) = delete;

private:
	void playFrames();
	void freeSoundQueue();
};

#endif // QX_AVI_PLAYER_H
