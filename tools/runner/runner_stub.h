// The headless platform as qxrun drives it: a frame a film shows counts as a
// shown frame too, and the film's sound plays out while the film waits.
#ifndef QX_RUNNER_STUB_H
#define QX_RUNNER_STUB_H

#include <functional>
#include "support/headless_stub.h"

class AudioOutput;

class RunnerStub : public HeadlessStub {
public:
	// Called after each film frame is shown, with its number in the film (1 for the first).
	typedef std::function<void(RunnerStub &stub, int filmFrame)> FilmFrameHook;

	void setFilmFrameHook(const FilmFrameHook &hook) { _filmFrameHook = hook; }
	// The film's waits are pulled through it; none when null.
	void setAudioOutput(AudioOutput *audio) { _audio = audio; }

	void setYUV(bool flag, int w, int h) override;
	void unlockYUV() override;
	void sleep(int duration) override;

	// The 320x240 device screen with the film frame last shown in its place,
	// in the colours of the pictures the film was made from (Cinepak's own
	// colour space, which qx draws films in too); the rest of the screen is
	// what was presented before the film.
	RgbImage filmScreen() const;
	// Whether a film is playing (its overlay exists).
	bool playingFilm() const { return hasOverlay(); }
	// Frames the current (or last) film has shown.
	int filmFrames() const { return _filmFrames; }

private:
	FilmFrameHook _filmFrameHook;
	AudioOutput *_audio = nullptr;
	int _filmFrames = 0;
};

// A picture twice as wide and high, each pixel a 2x2 square: the device
// screen as a 640x480 image.
RgbImage doubledImage(const RgbImage &image);

#endif // QX_RUNNER_STUB_H
