#include <cstdlib>
#include <cstring>
#include <new>
#include "audio/mixer.h"
#include "platform/systemstub.h"
#include "startup/util.h"
#include "video/avi_player.h"

namespace {

// Shows the overlay on every way out of a frame's decoding, so that a frame
// that fails half-way never leaves it locked.
struct OverlayLock {
	SystemStub *_stub;
	uint8 *_pixels;

	OverlayLock(SystemStub *stub, int *pitch)
		: _stub(stub), _pixels(stub->lockYUV(pitch)) {
	}
	~OverlayLock() {
		_stub->unlockYUV();
	}

	OverlayLock(const OverlayLock &) = delete;
	OverlayLock &operator=(const OverlayLock &) = delete;
};

// The same for a frame drawn straight into the screen: the rows its blocks
// reached are shown, however far the decoding got.
struct FilmPixelsLock {
	SystemStub *_stub;
	const Cinepak_Decoder &_cinepak;

	FilmPixelsLock(SystemStub *stub, const Cinepak_Decoder &cinepak) : _stub(stub), _cinepak(cinepak) {}
	~FilmPixelsLock() {
		_stub->unlockFilmPixels(_cinepak._changedTop, _cinepak._changedBottom);
	}

	FilmPixelsLock(const FilmPixelsLock &) = delete;
	FilmPixelsLock &operator=(const FilmPixelsLock &) = delete;
};

} // namespace

AVI_Player::AVI_Player(SystemStub *stub)
	: _soundQueue(0), _soundQueuePreloadSize(0), _stub(stub), _frameNum(0) {
}

AVI_Player::~AVI_Player() {
	freeSoundQueue();
}

void AVI_Player::freeSoundQueue() {
	while (_soundQueue) {
		AVI_SoundBufferQueue *next = _soundQueue->next;
		free(_soundQueue->buffer);
		delete _soundQueue;
		_soundQueue = next;
	}
}

void AVI_Player::play(File *f) {
	{
		LockAudioStack lock(_stub);
		freeSoundQueue();
		_soundQueuePreloadSize = 0;
	}
	_frameNum = 0;
	bool opened = false;
	try {
		opened = _demux.open(f);
	} catch (const CheckFailure &) {
		// Reported by the check: the film is refused like any other shape.
	}
	if (!opened) {
		_demux.close();
		return;
	}
	_stub->setYUV(true, _demux._width, _demux._height);
	_stub->startAudio(mixCallback, this);
	try {
		playFrames();
	} catch (const CheckFailure &) {
		// Reported by the check: a damaged film ends here and the game goes on.
	}
	_stub->stopAudio();
	_stub->setYUV(false, 0, 0);
	_demux.close();
}

// No frame is dropped: one that took longer than its period is followed at once by the next.
void AVI_Player::playFrames() {
	const int period = 1000 / _demux._frameRate;
	for (int i = 0; i < _demux._frames; ++i) {
		const uint32 t = _stub->getTimeStamp();
		_stub->processEvents();
		// A film has no pause panel: Escape quits at once, as it always did.
		if (_stub->_pi.pause) {
			_stub->_pi.pause = false;
			_stub->_quit = true;
		}
		if (_stub->_quit || _stub->_pi.enter) {
			_stub->_pi.enter = false;
			break;
		}
		_frameNum = i + 1;
		readNextFrame();
		const int wait = (int)(t + period - _stub->getTimeStamp());
		if (wait > 0) {
			_stub->sleep(wait);
		}
	}
}

void AVI_Player::readNextFrame() {
	AVI_Chunk chunk;
	while (_demux.readNextChunk(chunk)) {
		if (chunk.type == kChunkAudioType) {
			decodeAudioChunk(chunk);
		} else {
			decodeVideoChunk(chunk);
		}
	}
}

// An empty chunk is dropped like one that cannot be copied: the callback
// would otherwise read a sample the chunk does not hold.
void AVI_Player::decodeAudioChunk(const AVI_Chunk &chunk) {
	if (chunk.dataSize <= 0) {
		return;
	}
	AVI_SoundBufferQueue *sbq = new (std::nothrow) AVI_SoundBufferQueue;
	if (!sbq) {
		return;
	}
	sbq->buffer = (uint8 *)malloc(chunk.dataSize);
	if (!sbq->buffer) {
		delete sbq;
		return;
	}
	memcpy(sbq->buffer, chunk.data, chunk.dataSize);
	sbq->size = chunk.dataSize;
	sbq->offset = 0;
	sbq->next = 0;
	LockAudioStack lock(_stub);
	AVI_SoundBufferQueue **tail = &_soundQueue;
	while (*tail) {
		tail = &(*tail)->next;
	}
	*tail = sbq;
	if (_soundQueuePreloadSize < kSoundPreloadSize) {
		++_soundQueuePreloadSize;
	}
}

void AVI_Player::decodeVideoChunk(const AVI_Chunk &chunk) {
	FilmPixels screen;
	if (_stub->lockFilmPixels(&screen)) {
		_cinepak._changedTop = _cinepak._changedBottom = 0;
		const FilmPixelsLock lock(_stub, _cinepak);
		_cinepak.setPixelFormat(&screen.format);
		_cinepak._yuvFrame = screen.pixels;
		_cinepak._yuvPitch = screen.pitch;
		_cinepak.decode(chunk.data, chunk.dataSize);
		return;
	}
	_cinepak.setPixelFormat(0);
	OverlayLock overlay(_stub, &_cinepak._yuvPitch);
	if (overlay._pixels) {
		_cinepak._yuvFrame = overlay._pixels;
		_cinepak.decode(chunk.data, chunk.dataSize);
	}
}

// The audio thread's recovery boundary: a failed check must not unwind into
// the platform, so the buffer is handed back silent.
void AVI_Player::mixCallback(void *param, uint8 *buf, int len) {
	if (len > 0) {
		memset(buf, 0, len);
	}
	try {
		CHECK((len & 3) == 0);
		((AVI_Player *)param)->mix((int16 *)buf, len / 4);
	} catch (const CheckFailure &) {
	}
}

void AVI_Player::mix(int16 *buf, int samples) {
	if (_soundQueuePreloadSize < kSoundPreloadSize) {
		return;
	}
	while (_soundQueue && samples > 0) {
		// The head gives one frame for each second byte from its offset on.
		const int n = MIN(samples, (_soundQueue->size - _soundQueue->offset + 1) / 2);
		const uint8 *src = _soundQueue->buffer + _soundQueue->offset;
		for (int i = 0; i < n; ++i) {
			const int16 sample = (int16)((src[2 * i] - 128) * 256);
			buf[2 * i] = sample;
			buf[2 * i + 1] = sample;
		}
		buf += 2 * n;
		samples -= n;
		_soundQueue->offset += 2 * n;
		if (_soundQueue->offset >= _soundQueue->size) {
			AVI_SoundBufferQueue *next = _soundQueue->next;
			free(_soundQueue->buffer);
			delete _soundQueue;
			_soundQueue = next;
		}
	}
}
