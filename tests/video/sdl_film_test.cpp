#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <gtest/gtest.h>
#include "files/file.h"
#include "platform/systemstub.h"
#include "video/avi_player.h"
#include "video_fixtures.h"

namespace {

// Passes every call on to the real SDL back end, keeping a copy of each
// overlay as the decoder left it in SDL's own overlay memory, and of what
// the player's callback wrote into each buffer SDL's audio thread asked for.
class RecordingStub : public SystemStub {
public:
	std::vector<Bytes> overlays;
	std::vector<int16> sound; // left values
	int callbacks = 0;
	bool callbackOnMainThread = false;

	explicit RecordingStub(SystemStub *real) : _real(real), _mainThread(std::this_thread::get_id()) {}

	bool init(const char *title, int w, int h) override {
		const bool ready = _real->init(title, w, h);
		_quit = _real->_quit;
		_pi = _real->_pi;
		return ready;
	}
	void destroy() override { _real->destroy(); }
	void setPalette(const uint8 *pal, int n) override { _real->setPalette(pal, n); }
	void fillRect(int x, int y, int w, int h, uint8 color) override { _real->fillRect(x, y, w, h, color); }
	void copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) override {
		_real->copyRect(x, y, w, h, buf, pitch, transparent);
	}
	void darkenRect(int x, int y, int w, int h) override { _real->darkenRect(x, y, w, h); }
	void updateScreen() override { _real->updateScreen(); }
	void setYUV(bool flag, int w, int h) override { _real->setYUV(flag, w, h); }
	uint8 *lockYUV(int *pitch) override {
		_locked = _real->lockYUV(pitch);
		_pitch = pitch ? *pitch : 0;
		return _locked;
	}
	void unlockYUV() override {
		if (_locked) {
			Bytes copy;
			for (int y = 0; y < AVI_Player::kDefaultFrameHeight; ++y) {
				copy.insert(copy.end(), _locked + y * _pitch, _locked + y * _pitch + 2 * AVI_Player::kDefaultFrameWidth);
			}
			overlays.push_back(copy);
			_locked = 0;
		}
		_real->unlockYUV();
	}
	void processEvents() override {
		_real->_quit = _quit;
		_real->_pi = _pi;
		_real->processEvents();
		_quit = _real->_quit;
		_pi = _real->_pi;
	}
	void sleep(int duration) override { _real->sleep(duration); }
	uint32 getTimeStamp() override { return _real->getTimeStamp(); }
	void lockAudio() override { _real->lockAudio(); }
	void unlockAudio() override { _real->unlockAudio(); }
	void startAudio(AudioCallback callback, void *param) override {
		_callback = callback;
		_param = param;
		_real->startAudio(recordingCallback, this);
	}
	// SDL waits for the audio thread to finish before it returns.
	void stopAudio() override { _real->stopAudio(); }
	int getOutputSampleRate() override { return _real->getOutputSampleRate(); }

private:
	static void recordingCallback(void *param, uint8 *buf, int len) {
		RecordingStub *s = (RecordingStub *)param;
		s->_callback(s->_param, buf, len);
		++s->callbacks;
		s->callbackOnMainThread |= std::this_thread::get_id() == s->_mainThread;
		for (int i = 0; i + 3 < len; i += 4) {
			s->sound.push_back((int16)READ_LE_UINT16(buf + i));
		}
	}

	SystemStub *_real;
	std::thread::id _mainThread;
	uint8 *_locked = 0;
	int _pitch = 0;
	AudioCallback _callback = 0;
	void *_param = 0;
};

// Twice the moving bands, 1.2 seconds of real time, so that SDL's audio
// thread asks for sound several times after the first four chunks.
TEST(SdlFilm, AFilmPlaysThroughTheRealBackEndWithItsSoundOnTheAudioThread) {
	const EncodedFilm &bands = movingBandsFilm();
	std::vector<Bytes> pictures = bands.frames, sounds;
	pictures.insert(pictures.end(), bands.frames.begin(), bands.frames.end());
	for (size_t i = 0; i < pictures.size(); ++i) {
		sounds.push_back(soundChunk(4410, (int)i));
	}
	TempDir dir;
	const std::string path = dir.write("film.avi", writeAvi(filmSpec(pictures, sounds)));

	// A driver chosen from outside (disk, for one) is kept.
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	SystemStub *real = SystemStub_SDL_create();
	RecordingStub stub(real);
	stub.init("films", 640, 480);
	File f;
	ASSERT_TRUE(f.open(path.c_str(), "rb"));
	{
		AVI_Player player(&stub);
		player.play(&f);
	}
	EXPECT_EQ(nullptr, stub.lockYUV(nullptr)) << "the overlay was not released";
	const int rate = stub.getOutputSampleRate();
	stub.destroy();
	delete real;

	ASSERT_EQ(rate, 22050) << "no audio output: is SDL_AUDIODRIVER=dummy set?";
	ASSERT_EQ(pictures.size(), stub.overlays.size());
	for (size_t i = 0; i < stub.overlays.size(); ++i) {
		expectOverlayShows(bands.pictures[i % bands.pictures.size()], stub.overlays[i], 2, "frame" + std::to_string(i));
	}

	EXPECT_GT(stub.callbacks, 0);
	EXPECT_FALSE(stub.callbackOnMainThread);
	// The film's bytes never equal 128, so every sample that is not silence
	// is the film's: they must come in the film's order, none lost or repeated.
	std::vector<int16> heard;
	std::copy_if(stub.sound.begin(), stub.sound.end(), std::back_inserter(heard), [](int16 s) { return s != 0; });
	const std::vector<int16> expected = playedSamples(sounds);
	ASSERT_FALSE(heard.empty()) << "the audio thread never played the film's sound";
	ASSERT_LE(heard.size(), expected.size());
	EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
}

} // namespace
