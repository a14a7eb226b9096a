// What qxrun plays out: each tick's worth of the mixer's output, and a film's
// sound for as long as the film waits, pulled through the audio callback the
// game installed, optionally kept as a WAV file. Without a sound device
// nothing else would advance the mixer, and a sound would never end.
#ifndef QX_RUNNER_AUDIO_OUTPUT_H
#define QX_RUNNER_AUDIO_OUTPUT_H

#include <cstdio>
#include <string>
#include "startup/intern.h"

class HeadlessStub;

class AudioOutput {
public:
	enum {
		kTickMs = 50
	};

	AudioOutput();
	~AudioOutput();

	// Starts writing a 16-bit stereo WAV file; false when it cannot be created.
	bool openWav(const std::string &path);
	// Pulls the output frames of the next `ms` milliseconds: the position is
	// counted in milliseconds, so 50 ms ticks take 1102 or 1103 frames at
	// 22050 Hz and never drift. While no output is open the time passes in
	// silence: nothing is pulled, and the WAV file gets silence.
	void advance(HeadlessStub &stub, int ms);
	// Completes the WAV file's header; false when a write failed.
	bool closeWav();

	long framesPulled() const { return _framesPulled; }

private:
	FILE *_wav;
	bool _wavFailed;
	int _rate;
	long _framesPulled;
	uint64_t _ms;
};

#endif // QX_RUNNER_AUDIO_OUTPUT_H
