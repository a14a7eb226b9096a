// The sample game on the real SDL back end, its sound going to SDL's disk
// audio driver, which writes every buffer the audio thread mixed into a file
// and paces itself in wall-clock time like a sound card. A player thread
// presses the keys through SDL's event queue, the way the keyboard would:
// it walks the hero over the key and into the house. The file must hold the
// garden's track from the start, the key's chime from the first buffer
// mixed after the tick that took the key, the room's track and the door
// after the switch, and otherwise nothing but the music, without clipping.
#include <SDL.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include "engine/game.h"
#include "mixer/audio_fixtures.h"
#include "platform/systemstub_sdl.h"
#include "sample_game.h"

namespace {

typedef std::chrono::steady_clock Clock;

// SDL's audio buffer: the back end asks for 4096 frames per callback.
const long kBufferFrames = SystemStub_SDL::kSoundSampleSize;
// The disk driver waits this long after writing each buffer; a buffer holds
// 185.8 ms of sound, so the file runs at the pace of a sound card.
const char *kDiskDelayMs = "185";
// Far beyond the 9 seconds the walk takes, even on a loaded machine.
const auto kGiveUp = std::chrono::seconds(60);

// The real back end, noting when each frame was shown and when each audio
// callback began, and letting the test look at the game after each frame.
class ListeningStub : public SystemStub_SDL {
public:
	std::function<void(int frame)> onFrame; // on the main thread, after the frame was shown
	std::vector<Clock::time_point> frameTimes; // frame 1 first

	void updateScreen() override {
		SystemStub_SDL::updateScreen();
		frameTimes.push_back(Clock::now());
		if (onFrame) {
			onFrame((int)frameTimes.size());
		}
	}

	// The disk driver starts its file afresh at every opening (the mixer's
	// output is closed while the opening film plays its own), so only the
	// last opening's callbacks made what the file holds.
	void startAudio(AudioCallback callback, void *param) override {
		{
			std::lock_guard<std::mutex> lock(_timesMutex);
			_callbackTimes.clear();
		}
		_callback = callback;
		_param = param;
		SystemStub_SDL::startAudio(noteCallback, this);
	}

	// Callbacks in the order they ran; read once the audio is closed.
	std::vector<Clock::time_point> callbackTimes() {
		std::lock_guard<std::mutex> lock(_timesMutex);
		return _callbackTimes;
	}

private:
	static void noteCallback(void *param, uint8 *buf, int len) {
		ListeningStub *s = (ListeningStub *)param;
		{
			std::lock_guard<std::mutex> lock(s->_timesMutex);
			s->_callbackTimes.push_back(Clock::now());
		}
		s->_callback(s->_param, buf, len);
	}

	AudioCallback _callback = nullptr;
	void *_param = nullptr;
	std::mutex _timesMutex;
	std::vector<Clock::time_point> _callbackTimes;
};

// Sets environment variables for the test and puts the old values back.
class EnvironmentScope {
public:
	void set(const char *name, const std::string &value) {
		const char *old = getenv(name);
		_saved.push_back({ name, old ? old : "", old != nullptr });
		setenv(name, value.c_str(), 1);
	}
	~EnvironmentScope() {
		for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
			if (it->existed) {
				setenv(it->name, it->value.c_str(), 1);
			} else {
				unsetenv(it->name);
			}
		}
	}

private:
	struct Saved {
		const char *name;
		std::string value;
		bool existed;
	};
	std::vector<Saved> _saved;
};

void pushKey(SDLKey sym, bool pressed) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
	ev.key.type = ev.type;
	ev.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = sym;
	SDL_PushEvent(&ev);
}

void pushQuit() {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_QUIT;
	SDL_PushEvent(&ev);
}

// What the player saw, published by the main thread after each frame.
struct Screen {
	std::atomic<int> frame{ 0 };
	std::atomic<int> scene{ 0 };
	std::atomic<int> heroX{ 0 };
	std::atomic<bool> closed{ false }; // the game has ended
};

// Presses the keys as a player would, watching the screen: Right from the
// second frame until the hero stands below the door, then Up until he is
// inside, where he listens for a second before quitting. False when the
// game never got there.
bool playTheWalk(const Screen &screen, Clock::time_point *rightPressed) {
	const Clock::time_point start = Clock::now();
	auto waitFor = [&](auto seen) {
		while (!seen()) {
			if (screen.closed || Clock::now() - start > kGiveUp) {
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	};
	// Quits the game, unless it has ended already.
	auto giveUp = [&] {
		if (!screen.closed) {
			pushQuit();
		}
		return false;
	};
	// The hero's left edge at the door's, as the playthrough walks him.
	const int belowTheDoor = 476;
	if (!waitFor([&] { return screen.frame >= 2; })) {
		return giveUp();
	}
	*rightPressed = Clock::now();
	pushKey(SDLK_RIGHT, true);
	if (!waitFor([&] { return screen.heroX >= belowTheDoor; })) {
		return giveUp();
	}
	pushKey(SDLK_RIGHT, false);
	pushKey(SDLK_UP, true);
	if (!waitFor([&] { return screen.scene == 2; })) {
		return giveUp();
	}
	pushKey(SDLK_UP, false);
	const int inside = screen.frame;
	if (!waitFor([&] { return screen.frame >= inside + 20; })) {
		return giveUp();
	}
	pushQuit();
	return true;
}

std::vector<int16> readRawStereo(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	const std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int16> samples(bytes.size() / 2);
	for (size_t i = 0; i < samples.size(); ++i) {
		samples[i] = (int16)READ_LE_UINT16(&bytes[2 * i]);
	}
	return samples;
}

TEST(SdlDiskSound, TheMusicAndTheEffectsReachTheDeviceWhenTheyAreDue) {
	const TempDir tmp;
	const std::string dir = tmp.path;
	const std::string output = dir + "/sdlaudio.raw";
	const SampleSounds sounds;

	std::vector<GameMoment> moments(1); // entry 0 stands for the start
	Clock::time_point rightPressed;
	bool walked = false;
	ListeningStub stub;
	{
		EnvironmentScope env;
		env.set("SDL_VIDEODRIVER", "dummy");
		env.set("SDL_AUDIODRIVER", "disk");
		env.set("SDL_DISKAUDIOFILE", output);
		env.set("SDL_DISKAUDIODELAY", kDiskDelayMs);
		Game g(&stub, QX_BINARY_DIR "/game/data", dir.c_str(), QX_BINARY_DIR "/game/music");
		Screen screen;
		stub.onFrame = [&](int frame) {
			// Frame 1 is the screen cleared for the opening film: Enter
			// (Left Alt), held as the film starts, skips it.
			if (frame == 1) {
				pushKey(SDLK_LALT, true);
			} else if (frame == 2) {
				pushKey(SDLK_LALT, false);
			}
			moments.push_back(momentOf(g));
			screen.scene = moments.back().scene;
			screen.heroX = moments.back().heroX;
			screen.frame = frame;
		};
		std::thread player([&] { walked = playTheWalk(screen, &rightPressed); });
		try {
			g.mainLoop();
		} catch (const CheckFailure &) {
			ADD_FAILURE() << "the game failed a check";
		}
		screen.closed = true;
		player.join();
		stub.destroy();
	}
	ASSERT_TRUE(walked) << "the hero did not get into the house in time; frames shown: " << stub.frameTimes.size();

	const std::vector<int16> played = readRawStereo(output);
	const std::vector<Clock::time_point> callbacks = stub.callbackTimes();
	const long frames = (long)played.size() / 2;
	ASSERT_GT(frames, 0) << "SDL's disk driver wrote nothing to " << output;
	ASSERT_EQ(frames % kBufferFrames, 0) << "the file is not made of whole buffers";
	// The driver writes silence without calling back while the output is
	// still paused, before the back end starts it.
	const long leading = frames / kBufferFrames - (long)callbacks.size();
	ASSERT_GE(leading, 0) << "more callbacks than buffers written";
	ASSERT_FALSE(callbacks.empty()) << "the audio output never called back";
	// The garden is loaded, and its track started, after the opening film,
	// in the tick of its first frame; however long the film took to end.
	const int garden = firstMoment(moments, [](const GameMoment &m) { return m.objects > 0; });
	ASSERT_GT(garden, 1) << "frame 1 is the screen cleared for the opening film";
	const int taken = firstMoment(moments, [](const GameMoment &m) { return m.keyTaken; });
	const int inside = firstMoment(moments, [](const GameMoment &m) { return m.scene == 2; });
	const int doorOpens = firstMoment(moments, [](const GameMoment &m) { return m.doorOpen; });
	ASSERT_GT(taken, 1) << "the key was never taken";
	ASSERT_GT(inside, taken) << "the hero did not go in after taking the key";
	ASSERT_GT(doorOpens, inside) << "the door did not open as he came in";

	enum { kGardenStarts, kKeyChimes, kGardenStops, kRoomStarts, kDoorOpens };
	const std::vector<SoundEvent> events = {
		{ &sounds.gardenMusic, false }, { &sounds.pickup, false }, { &sounds.gardenMusic, true },
		{ &sounds.roomMusic, false }, { &sounds.door, false }
	};
	std::vector<long> boundaries;
	for (long b = 0; b < frames; b += kBufferFrames) {
		boundaries.push_back(b);
	}
	std::vector<Placed> placed;
	std::vector<long> at;
	const std::string unexplained = placeEvents(played, boundaries, events, &placed, &at);

	// Times in ms since the first callback, for the messages and the report.
	auto ms = [&](Clock::time_point t) {
		return std::chrono::duration<double, std::milli>(t - callbacks.front()).count();
	};
	// The callback that mixed the buffer starting at output frame `f`.
	auto callbackOf = [&](long f) { return f / kBufferFrames - leading; };
	auto frameTime = [&](int frame) { return stub.frameTimes[frame - 1]; };
	std::ostringstream notes;
	notes << (unexplained.empty() ? "every buffer explained" : unexplained) << "\n";
	notes << "buffers written " << frames / kBufferFrames << ", callbacks " << callbacks.size() << "\n";
	notes << "frame 1 shown at " << ms(frameTime(1)) << " ms; the garden's first frame " << garden << " at "
		  << ms(frameTime(garden)) << " ms; the key taken in frame " << taken << " at "
		  << ms(frameTime(taken)) << " ms; the room's first frame " << inside << " at " << ms(frameTime(inside))
		  << " ms; the door open in frame " << doorOpens << " at " << ms(frameTime(doorOpens)) << " ms\n";
	const char *names[] = { "garden's track starts", "key chimes", "garden's track stops", "room's track starts",
		"door opens" };
	for (size_t e = 0; e < at.size(); ++e) {
		const long c = callbackOf(at[e]);
		notes << names[e] << ": output frame " << at[e] << ", callback " << c << " at "
			  << (c >= 0 && c < (long)callbacks.size() ? ms(callbacks[c]) : -1) << " ms\n";
	}
	auto saveReport = [&] {
		return saveSoundReport("sdl-disk-sound", played, mixPlaced(placed, frames), at, notes.str());
	};
	ASSERT_EQ(unexplained, "") << "see " << saveReport();

	// A sound started during the tick of frame k is in the first buffer
	// mixed after it started: that callback began after frame k - 1 was
	// shown, and the one before it began before frame k was shown.
	auto expectMixedAfterTickOf = [&](int event, int frame, const char *what) {
		const long c = callbackOf(at[event]);
		ASSERT_GE(c, 0) << what << " is in a buffer written before the output started";
		if (frame > 1) {
			EXPECT_GT(callbacks[c], frameTime(frame - 1))
				<< what << " was mixed at " << ms(callbacks[c]) << " ms, before the tick of frame " << frame
				<< " began at " << ms(frameTime(frame - 1)) << " ms; see " << saveReport();
		}
		if (c > 0) {
			EXPECT_LT(callbacks[c - 1], frameTime(frame))
				<< what << " was first mixed at " << ms(callbacks[c]) << " ms, a buffer too late for frame " << frame
				<< " shown at " << ms(frameTime(frame)) << " ms; see " << saveReport();
		}
	};
	expectMixedAfterTickOf(kGardenStarts, garden, "the garden's track");
	expectMixedAfterTickOf(kKeyChimes, taken, "the key's chime");
	expectMixedAfterTickOf(kGardenStops, inside, "the end of the garden's track");
	expectMixedAfterTickOf(kRoomStarts, inside, "the room's track");
	expectMixedAfterTickOf(kDoorOpens, doorOpens, "the door");
	EXPECT_GT(callbacks[callbackOf(at[kKeyChimes])], rightPressed) << "the chime came before the walk began";

	EXPECT_EQ(fullScaleSamples(played), 0) << "clipped; see " << saveReport();
	EXPECT_LT(mixPeak(placed, frames), 32767) << "the sounds together reach full scale";
}

} // namespace
