/*
 * Mixes up to four sounds into the platform's 16-bit stereo output. Starting a sound loads a
 * channel, binds it to a free slot and gives the caller an id; the audio callback then pulls
 * frames from the bound channels and drops those that have ended. The calls that start, stop,
 * query or pause sounds take the audio lock, while mix and the binding helpers take none
 * themselves.
 */
#include <cstring>
#include "mixer_channel.h"
#include "platform/systemstub.h"
#include "startup/util.h"

LockAudioStack::LockAudioStack(SystemStub *stub)
	: _stub(stub) {
	_stub->lockAudio();
}

LockAudioStack::~LockAudioStack() {
	_stub->unlockAudio();
}

Mixer::Mixer(SystemStub *stub)
	: _stub(stub), _channelIdSeed(0), _open(false) {
	memset(_channels, 0, sizeof(_channels));
}

Mixer::~Mixer() {
	close();
	for (int i = 0; i < kMaxChannels; ++i) {
		delete _channels[i];
	}
}

void Mixer::open() {
	if (!_open) {
		_stub->startAudio(mixCallback, this);
		_open = true;
	}
}

void Mixer::close() {
	if (_open) {
		_stub->stopAudio();
		_open = false;
	}
}

void Mixer::playSoundWav(File *f, int *id) {
	LockAudioStack lock(_stub);
	startSound(f, id, new MixerChannel_Wav);
}

void Mixer::playSoundVorbis(File *f, int *id) {
	LockAudioStack lock(_stub);
	startSound(f, id, new MixerChannel_Vorbis);
}

bool Mixer::isSoundPlaying(int id) {
	if (id == kDefaultSoundId) {
		return false;
	}
	LockAudioStack lock(_stub);
	const int channel = getChannelFromSoundId(id);
	CHECK(channel >= 0 && channel < kMaxChannels);
	// The slot may since have gone to another sound, so the whole id is compared and not just its
	// low four bits.
	return _channels[channel] && _channels[channel]->id == id;
}

void Mixer::stopSound(int id) {
	if (id == kDefaultSoundId) {
		return;
	}
	LockAudioStack lock(_stub);
	const int channel = getChannelFromSoundId(id);
	CHECK(channel >= 0 && channel < kMaxChannels);
	if (_channels[channel] && _channels[channel]->id == id) {
		unbindChannel(channel);
	}
}

void Mixer::stopAll() {
	LockAudioStack lock(_stub);
	for (int i = 0; i < kMaxChannels; ++i) {
		unbindChannel(i);
	}
}

void Mixer::setPaused(bool paused) {
	LockAudioStack lock(_stub);
	_paused = paused;
}

// The audio thread's recovery boundary: a failed check must not unwind into
// the platform's audio thread, so the buffer is handed back as silence.
void Mixer::mixCallback(void *param, uint8 *buf, int len) {
	try {
		CHECK((len & 1) == 0);
		((Mixer *)param)->mix((int16 *)buf, len / 2);
	} catch (const CheckFailure &) {
		memset(buf, 0, len);
	}
}

int MixerChannel::write(int16 *dst, int samples) {
	memset(dst, 0, (size_t)samples * 2 * sizeof(int16));
	return read(dst, samples);
}

void Mixer::mix(int16 *buf, int len) {
	CHECK((len & 1) == 0);
	bool silent = true;
	for (int i = 0; i < kMaxChannels && !_paused; ++i) {
		if (!_channels[i]) {
			continue;
		}
		// len counts 16-bit values, so 2048 of them are 1024 stereo frames. Only the first bound
		// channel overwrites the buffer; later ones add to it.
		const int n = silent ? _channels[i]->write(buf, len / 2) : _channels[i]->read(buf, len / 2);
		silent = false;
		if (n <= 0) {
			unbindChannel(i);
		}
	}
	if (silent) {
		memset(buf, 0, len * sizeof(int16));
	}
}

// If loading fails or no slot is free, the caller gets kDefaultSoundId and the channel is deleted
// here.
void Mixer::startSound(File *f, int *id, MixerChannel *mc) {
	if (mc->load(f, _stub->getOutputSampleRate()) && bindChannel(mc, id)) {
		return;
	}
	*id = kDefaultSoundId;
	delete mc;
}

bool Mixer::bindChannel(MixerChannel *mc, int *id) {
	for (int i = 0; i < kMaxChannels; ++i) {
		if (!_channels[i]) {
			_channels[i] = mc;
			mc->id = *id = generateSoundId(i);
			return true;
		}
	}
	return false;
}

void Mixer::unbindChannel(int channel) {
	CHECK(channel >= 0 && channel < kMaxChannels);
	delete _channels[channel];
	_channels[channel] = 0;
}

int Mixer::generateSoundId(int channel) {
	CHECK(channel >= 0 && channel < 16);
	_channelIdSeed = (_channelIdSeed + 1) & 0xFFFF;
	// The first sound, in slot 0, gets 16; a second in slot 1 gets (2 << 4) | 1 = 33, and 33 & 15
	// finds slot 1 again. Ids stay within 0xFFFFF, so none equals kDefaultSoundId.
	return channel | (_channelIdSeed << 4);
}
