/*
 * Moves the mixer's output along with the runner's clock and can copy it to a WAV file. advance
 * turns the milliseconds so far into a frame position and pulls the difference. openWav belongs
 * before the first advance, because closeWav takes the data size from all frames counted; write
 * errors are remembered and reported there.
 */
#include "audio_output.h"
#include <cstring>
#include <vector>
#include "support/headless_stub.h"

namespace {

const int kWavHeaderSize = 44;
const int kChannels = 2;
const int kBytesPerSample = 2;

void writeWavHeader(uint8 *hdr, int rate, uint32 dataSize) {
	memcpy(hdr, "RIFF", 4);
	// The RIFF size leaves out its own first 8 bytes, so it is 36 plus the data.
	WRITE_LE_UINT32(hdr + 4, kWavHeaderSize - 8 + dataSize);
	memcpy(hdr + 8, "WAVEfmt ", 8);
	WRITE_LE_UINT32(hdr + 16, 16);
	WRITE_LE_UINT16(hdr + 20, 1); // PCM
	WRITE_LE_UINT16(hdr + 22, kChannels);
	WRITE_LE_UINT32(hdr + 24, rate);
	WRITE_LE_UINT32(hdr + 28, rate * kChannels * kBytesPerSample);
	WRITE_LE_UINT16(hdr + 32, kChannels * kBytesPerSample);
	WRITE_LE_UINT16(hdr + 34, kBytesPerSample * 8);
	memcpy(hdr + 36, "data", 4);
	WRITE_LE_UINT32(hdr + 40, dataSize);
}

} // namespace

AudioOutput::AudioOutput()
	: _wav(0), _wavFailed(false), _rate(0), _framesPulled(0), _ms(0) {
}

AudioOutput::~AudioOutput() {
	if (_wav) {
		fclose(_wav);
	}
}

bool AudioOutput::openWav(const std::string &path) {
	_wav = fopen(path.c_str(), "wb");
	if (!_wav) {
		return false;
	}
	// Filled in by closeWav, once the size and the rate are known.
	const uint8 hdr[kWavHeaderSize] = { 0 };
	// A failure here still returns true; closeWav reports it.
	_wavFailed = fwrite(hdr, sizeof(hdr), 1, _wav) != 1;
	return true;
}

void AudioOutput::advance(HeadlessStub &stub, int ms) {
	_ms += ms > 0 ? (uint64_t)ms : 0;
	const bool running = stub.isAudioRunning();
	if (running) {
		_rate = stub.getOutputSampleRate();
	}
	// Silence keeps the last known rate, or the default before any output ran.
	const int rate = _rate ? _rate : (int)HeadlessStub::kDefaultSampleRate;
	// 50 ms at 22050 Hz end at frame 1102, 100 ms at 2205, so the second tick takes 1103.
	const long end = (long)(_ms * rate / 1000);
	if (end <= _framesPulled) {
		return;
	}
	const std::vector<int16> samples = running ? stub.pullAudio((int)(end - _framesPulled))
		: std::vector<int16>((size_t)(end - _framesPulled) * kChannels, 0);
	_framesPulled = end;
	// A WAV file counts its bytes in 32 bits: about 13 hours at 22050 Hz.
	if ((uint64_t)_framesPulled * kChannels * kBytesPerSample > 0xFFFFFFFFu - kWavHeaderSize) {
		_wavFailed = true;
	}
	if (_wav && !_wavFailed) {
		std::vector<uint8> bytes(samples.size() * kBytesPerSample);
		for (size_t i = 0; i < samples.size(); ++i) {
			WRITE_LE_UINT16(&bytes[i * kBytesPerSample], (uint16)samples[i]);
		}
		_wavFailed = fwrite(bytes.data(), bytes.size(), 1, _wav) != 1;
	}
}

bool AudioOutput::closeWav() {
	if (!_wav) {
		return true;
	}
	const uint32 dataSize = (uint32)(_framesPulled * kChannels * kBytesPerSample);
	uint8 hdr[kWavHeaderSize];
	writeWavHeader(hdr, _rate ? _rate : (int)HeadlessStub::kDefaultSampleRate, dataSize);
	bool ok = !_wavFailed && fseek(_wav, 0, SEEK_SET) == 0 && fwrite(hdr, sizeof(hdr), 1, _wav) == 1;
	// Not joined with &&, which would leave the file open after an earlier failure.
	ok &= fclose(_wav) == 0;
	_wav = 0;
	return ok;
}
