// Four-channel mixer: WAV effects loaded whole, Ogg Vorbis music decoded while it plays.
#ifndef QX_MIXER_H
#define QX_MIXER_H

#include "startup/intern.h"

struct File;
struct SystemStub;

struct MixerChannel {
	int id;

	virtual ~MixerChannel() {}
	virtual bool load(File *f, int mixerSampleRate) = 0;
	// Adds up to samples stereo frames into dst; 0 or less once the sound has ended.
	virtual int read(int16 *dst, int samples) = 0;
	// What read would leave in a silent dst, and returns the same: frames
	// without sound are zero. The first sound of a callback writes rather
	// than adds, which spares clearing the buffer and clipping values that
	// cannot clip.
	virtual int write(int16 *dst, int samples);
};

// Holds the platform's audio lock for its whole scope.
struct LockAudioStack {
	SystemStub *_stub;

	explicit LockAudioStack(SystemStub *stub);
	~LockAudioStack();

	LockAudioStack(const LockAudioStack &) = delete;
	LockAudioStack &operator=(const LockAudioStack &) = delete;
};

struct Mixer {
	enum {
		kMaxChannels = 4,
		kDefaultSoundId = -1
	};

	SystemStub *_stub;
	int _channelIdSeed;
	bool _open;
	// While set the output is silence and every channel keeps its position.
	bool _paused = false;
	MixerChannel *_channels[kMaxChannels];

	explicit Mixer(SystemStub *stub);
	~Mixer();

	void open();
	// Keeps the channels: they resume when the mixer opens again.
	void close();

	// The caller keeps and closes f: the data is read during the call.
	void playSoundWav(File *f, int *id);
	// The channel owns f from then on.
	void playSoundVorbis(File *f, int *id);
	bool isSoundPlaying(int id);
	void stopSound(int id);
	void stopAll();
	// Holds every sound where it is, or lets them all go on from there.
	void setPaused(bool paused);

	static void mixCallback(void *param, uint8 *buf, int len);
	void mix(int16 *buf, int len);

	void startSound(File *f, int *id, MixerChannel *mc);
	bool bindChannel(MixerChannel *mc, int *id);
	void unbindChannel(int channel);
	int generateSoundId(int channel);
	static int getChannelFromSoundId(int id) {
		return id & 15;
	}

	Mixer(const Mixer &) = delete;
	Mixer &operator=(const Mixer &) = delete;
};

#endif // QX_MIXER_H
