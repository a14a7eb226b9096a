#include <gtest/gtest.h>
#include <cstdlib>
#include "audio/mixer.h"
#include "audio_fixtures.h"
#include "files/file.h"
#include "platform/systemstub.h"

namespace {

// Runs on the real SDL back end, so that SDL's own audio thread calls the
// mixer (SDL_AUDIODRIVER=dummy) while this thread starts, stops and queries
// sounds; under ThreadSanitizer every access between the two is checked.
TEST(MixerThreads, TheMainThreadPlaysAndStopsWhileTheCallbackMixes) {
	TempDir dir;
	const std::string shortWav = dir.write("short.wav", wavBytes([] {
		WavSpec spec;
		spec.samples.assign(100, 1000);
		return spec;
	}()));
	const std::string longWav = dir.write("long.wav", wavBytes([] {
		WavSpec spec;
		spec.rate = 11025;
		spec.bits = 8;
		spec.samples.assign(20000, 140);
		return spec;
	}()));
	const std::string ogg = encodeOgg(dir, "music.ogg", 22050, 2, sineTone(2205, 2, 22050, 440, 8000));

	// A driver chosen from outside (disk, for one) is kept.
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	SystemStub *stub = SystemStub_SDL_create();
	stub->init("mixer threads", 640, 480);
	Mixer *mixer = new Mixer(stub);
	mixer->open();
	ASSERT_EQ(stub->getOutputSampleRate(), 22050) << "no audio output: is SDL_AUDIODRIVER=dummy set?";

	auto play = [&](const std::string &path, bool vorbis) {
		File *f = openFile(path);
		int id;
		if (vorbis) {
			mixer->playSoundVorbis(f, &id);
		} else {
			mixer->playSoundWav(f, &id);
			delete f;
		}
		return id;
	};
	int shortId = Mixer::kDefaultSoundId;
	int longId = play(longWav, false);
	int musicId = play(ogg, true);
	int endedInCallback = 0;
	const uint32 start = stub->getTimeStamp();
	for (int i = 0; stub->getTimeStamp() - start < 1500; ++i) {
		if (!mixer->isSoundPlaying(shortId)) {
			endedInCallback += (shortId != Mixer::kDefaultSoundId);
			shortId = play(shortWav, false);
		}
		if (i % 7 == 0) {
			mixer->stopSound(longId);
			longId = play(longWav, false);
		}
		if (i % 40 == 0) {
			mixer->stopSound(musicId);
			musicId = play(ogg, true);
		}
		if (i % 45 == 44) {
			mixer->close();
			mixer->open();
		}
		if (i % 60 == 59) {
			mixer->stopAll();
			shortId = longId = musicId = Mixer::kDefaultSoundId;
		}
		stub->sleep(5);
	}
	EXPECT_GT(endedInCallback, 0) << "the audio callback never ran";
	mixer->close();
	delete mixer;
	stub->destroy();
	delete stub;
}

} // namespace
