// What qxrun plays out: each tick's worth of the mixer's output, pulled
// through the audio callback the game installed, optionally kept as a WAV
// file. Without a sound device nothing else would advance the mixer, and a
// sound would never end.
#ifndef QX_RUNNER_AUDIO_OUTPUT_H
#define QX_RUNNER_AUDIO_OUTPUT_H

#include <cstdio>
#include <string>
#include "startup/intern.h"

class HeadlessStub;

class AudioOutput {
public:
	enum {
		kTicksPerSecond = 20 // one tick lasts 50 ms
	};

	AudioOutput();
	~AudioOutput();

	// Starts writing a 16-bit stereo WAV file; false when it cannot be created.
	bool openWav(const std::string &path);
	// Pulls the output frames of tick `tick` (1 for the first): tick t ends
	// at output frame t * rate / 20, so ticks take 1102 or 1103 frames at
	// 22050 Hz and never drift. Nothing is pulled while no output is open.
	void pullTick(HeadlessStub &stub, int tick);
	// Completes the WAV file's header; false when a write failed.
	bool closeWav();

	long framesPulled() const { return _framesPulled; }

private:
	FILE *_wav;
	bool _wavFailed;
	int _rate;
	long _framesPulled;
};

#endif // QX_RUNNER_AUDIO_OUTPUT_H
