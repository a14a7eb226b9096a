// Real SDL events pushed into SDL's queue, turned into the input record by
// the back end; the clock, the sleep and the audio device.
#include <atomic>
#include <thread>
#include "platform/input_map.h"
#include "sdl_fixture.h"

namespace {

// The state argument is a mask, so one event can report several kinds of focus at once. SDL copies
// the event into its queue, so the local may go out of scope, and the tests below also call this
// from a second thread.
void pushFocus(Uint8 state, bool gained) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_ACTIVEEVENT;
	ev.active.state = state;
	ev.active.gain = gained ? 1 : 0;
	SDL_PushEvent(&ev);
}

// Every field of the record and the quit flag, so a failure shows them all.
std::string describe(const PlayerInput &pi, bool quit) {
	// snprintf cuts the text at 255 characters and quit is printed last, so a field added here has
	// to fit or the end of the record drops out of the comparisons unnoticed.
	char text[256];
	snprintf(text, sizeof(text),
		"dir=%d enter=%d space=%d shift=%d ctrl=%d tab=%d escape=%d lmb=%d rmb=%d mouse=%d,%d save=%d load=%d slot=%d fast=%d pause=%d quit=%d",
		pi.dirMask, pi.enter, pi.space, pi.shift, pi.ctrl, pi.tab, pi.escape, pi.leftMouseButton,
		pi.rightMouseButton, pi.mouseX, pi.mouseY, pi.save, pi.load, pi.stateSlot, pi.fastMode, pi.pause, quit);
	return text;
}

// Starts with the whole record zero and no quit, so a test sets just the fields it expects to be
// raised, and any other described field that moved shows up as a difference.
struct Expected {
	PlayerInput pi;
	bool quit;

	Expected() : quit(false) {
		memset(&pi, 0, sizeof(pi));
	}
};

class SdlEventsTest : public SdlStubTest {
protected:
	// Rendered the same way as an Expected, so the two strings can be compared directly.
	std::string state() {
		return describe(_stub._pi, _stub._quit);
	}
};

TEST_F(SdlEventsTest, EmptyQueueReturnsAtOnceAndChangesNothing) {
	// Values other than zero, so that a poll which cleared the record would be caught as well as
	// one which added to it.
	_stub._pi.mouseX = 12;
	_stub._pi.tab = true;
	const std::string before = state();
	_stub.processEvents();
	EXPECT_EQ(before, state());
}

// What one press and then its release leave in the record, from zero.
struct KeyCase {
	// Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
	// underscores, as GoogleTest demands.
	const char *name;
	SDLKey sym;
	void (*afterPress)(Expected &e);
	// Receives the Expected that afterPress has already changed, so it has to undo what the
	// release lowers; leaving it alone means the field stays raised.
	void (*afterRelease)(Expected &e);
};

class KeyMappingTest : public SdlEventsTest, public ::testing::WithParamInterface<KeyCase> {
};

// Held across a shown frame, as a player holds a key: the release lowers the field at once.
TEST_P(KeyMappingTest, PressAndReleaseDriveTheMappedField) {
	const KeyCase &c = GetParam();
	Expected e;
	pushKey(c.sym, true);
	_stub.processEvents();
	c.afterPress(e);
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "after the press";
	// The frame between press and release matters: without it the release would be held back as a
	// tap, and the last comparison would still find the field raised.
	_stub.updateScreen();
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "after a frame";
	pushKey(c.sym, false);
	_stub.processEvents();
	c.afterRelease(e);
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "after the release";
}

// As afterRelease it says that a latched flag (pause, load, save) outlives its key; as afterPress
// it says that the key is ignored.
void noChange(Expected &) {
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// KeyCase.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMappingTest, ::testing::Values(
	KeyCase{ "Left", SDLK_LEFT, [](Expected &e) { e.pi.dirMask = PlayerInput::DIR_LEFT; }, [](Expected &e) { e.pi.dirMask = 0; } },
	KeyCase{ "Right", SDLK_RIGHT, [](Expected &e) { e.pi.dirMask = PlayerInput::DIR_RIGHT; }, [](Expected &e) { e.pi.dirMask = 0; } },
	KeyCase{ "Up", SDLK_UP, [](Expected &e) { e.pi.dirMask = PlayerInput::DIR_UP; }, [](Expected &e) { e.pi.dirMask = 0; } },
	KeyCase{ "Down", SDLK_DOWN, [](Expected &e) { e.pi.dirMask = PlayerInput::DIR_DOWN; }, [](Expected &e) { e.pi.dirMask = 0; } },
	KeyCase{ "ReturnDrivesTab", SDLK_RETURN, [](Expected &e) { e.pi.tab = true; }, [](Expected &e) { e.pi.tab = false; } },
	KeyCase{ "SpaceDrivesCtrl", SDLK_SPACE, [](Expected &e) { e.pi.ctrl = true; }, [](Expected &e) { e.pi.ctrl = false; } },
	KeyCase{ "LeftShift", SDLK_LSHIFT, [](Expected &e) { e.pi.shift = true; }, [](Expected &e) { e.pi.shift = false; } },
	KeyCase{ "LeftCtrlDrivesSpace", SDLK_LCTRL, [](Expected &e) { e.pi.space = true; }, [](Expected &e) { e.pi.space = false; } },
	KeyCase{ "LeftAltDrivesEnter", SDLK_LALT, [](Expected &e) { e.pi.enter = true; }, [](Expected &e) { e.pi.enter = false; } },
	KeyCase{ "EscapeAsksForThePausePanelAndNeverQuitsAtOnce", SDLK_ESCAPE, [](Expected &e) { e.pi.pause = true; }, noChange },
	KeyCase{ "TabLoads", SDLK_TAB, [](Expected &e) { e.pi.load = true; }, noChange },
	KeyCase{ "BackspaceSaves", SDLK_BACKSPACE, [](Expected &e) { e.pi.save = true; }, noChange },
	KeyCase{ "RightCtrlIsIgnored", SDLK_RCTRL, noChange, noChange },
	KeyCase{ "LetterIsIgnored", SDLK_a, noChange, noChange }),
	[](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Space raises ctrl and is never released here; the release of Escape alone has to lower it. Pause
// stays down too, because it comes with the press of Escape and only its release is sent.
TEST_F(SdlEventsTest, EscapeReleaseDropsTheLifeBarToggle) {
	pushKey(SDLK_SPACE, true);
	_stub.processEvents();
	_stub.updateScreen();
	pushKey(SDLK_ESCAPE, false);
	_stub.processEvents();
	Expected e;
	EXPECT_EQ(describe(e.pi, e.quit), state());
}

// Has to agree with everyKeyPressed: four directions, five fields that follow their key, and three
// latched flags. A key added here needs its field there.
const SDLKey kMappedKeys[] = { SDLK_RETURN, SDLK_SPACE, SDLK_LSHIFT, SDLK_LCTRL, SDLK_LALT, SDLK_LEFT,
	SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_TAB, SDLK_BACKSPACE, SDLK_ESCAPE };

// The fields of every mapped key pressed at once; none of them quits.
Expected everyKeyPressed() {
	Expected e;
	e.pi.dirMask = PlayerInput::DIR_UP | PlayerInput::DIR_DOWN | PlayerInput::DIR_LEFT | PlayerInput::DIR_RIGHT;
	e.pi.enter = e.pi.space = e.pi.shift = e.pi.ctrl = e.pi.tab = true;
	e.pi.save = e.pi.load = e.pi.pause = true;
	return e;
}

// Press and release reach the queue together, so a record that simply followed the events would
// end at zero and the tick would miss the tap. The release therefore waits for a shown frame.
TEST_F(SdlEventsTest, ATapInOnePollIsHeldUntilTheNextFrameIsShownOnce) {
	for (SDLKey k : kMappedKeys) {
		pushKey(k, true);
		pushKey(k, false);
	}
	_stub.processEvents();
	Expected e = everyKeyPressed();
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "seen by the next tick";
	// More polls before the frame: still held.
	_stub.processEvents();
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "after a second poll";
	_stub.updateScreen();
	// The frame settles the held-back releases of the directions and the five key fields. Save,
	// load and pause are not lowered by a release, so they remain.
	e = Expected();
	e.pi.save = e.pi.load = e.pi.pause = true;
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "after the frame: only the latched flags";
	_stub.updateScreen();
	EXPECT_EQ(describe(e.pi, e.quit), state()) << "once only";
}

// Here the release comes in a later poll than the press, yet no frame was shown between them, so
// it still counts as a tap. The frame decides, not the poll.
TEST_F(SdlEventsTest, ATapInPollsOfOneWaitIsHeldToo) {
	pushKey(SDLK_LALT, true);
	_stub.processEvents();
	pushKey(SDLK_LALT, false);
	_stub.processEvents();
	EXPECT_TRUE(_stub._pi.enter);
	_stub.updateScreen();
	EXPECT_FALSE(_stub._pi.enter);
}

TEST_F(SdlEventsTest, AConsumerThatActedOnATapDoesNotSeeItAgain) {
	pushKey(SDLK_RETURN, true);
	pushKey(SDLK_RETURN, false);
	_stub.processEvents();
	ASSERT_TRUE(_stub._pi.tab);
	// Plays the part of game code that handles the tap and clears the flag itself. Neither the
	// polls nor the frame that settles the pending release may raise it again.
	_stub._pi.tab = false;
	_stub.processEvents();
	_stub.updateScreen();
	_stub.processEvents();
	EXPECT_FALSE(_stub._pi.tab);
}

// The key ends up down, so the frame must not apply the release from the middle of the sequence.
TEST_F(SdlEventsTest, APressAfterATapInTheSamePollStaysHeld) {
	pushKey(SDLK_RIGHT, true);
	pushKey(SDLK_RIGHT, false);
	pushKey(SDLK_RIGHT, true);
	_stub.processEvents();
	_stub.updateScreen();
	EXPECT_EQ(PlayerInput::DIR_RIGHT, _stub._pi.dirMask);
	pushKey(SDLK_RIGHT, false);
	_stub.processEvents();
	EXPECT_EQ(0, _stub._pi.dirMask) << "its press was seen by a frame: released at once";
}

// No updateScreen here: showing a film frame through lockYUV and unlockYUV has to settle the tap
// by itself, or a key tapped during a film would stay down.
TEST_F(SdlEventsTest, AFilmFrameShownSettlesATapLikeAPicture) {
	_stub.setYUV(true, 64, 48);
	pushKey(SDLK_LEFT, true);
	pushKey(SDLK_LEFT, false);
	_stub.processEvents();
	EXPECT_EQ(PlayerInput::DIR_LEFT, _stub._pi.dirMask);
	ASSERT_NE(nullptr, _stub.lockYUV(0));
	_stub.unlockYUV();
	EXPECT_EQ(0, _stub._pi.dirMask);
}

TEST_F(SdlEventsTest, TwoDirectionsHeldTogetherAndOneReleased) {
	pushKey(SDLK_LEFT, true);
	pushKey(SDLK_UP, true);
	_stub.processEvents();
	EXPECT_EQ(PlayerInput::DIR_LEFT | PlayerInput::DIR_UP, _stub._pi.dirMask);
	// Marks both presses as seen, so the release of Left takes effect in the next poll and clears
	// its own bit of dirMask only.
	_stub.updateScreen();
	pushKey(SDLK_LEFT, false);
	_stub.processEvents();
	EXPECT_EQ(PlayerInput::DIR_UP, _stub._pi.dirMask);
}

// The flag is raised by the press event, not by the key being down, so once cleared it stays down
// through further polls and frames until a new press arrives.
TEST_F(SdlEventsTest, ConsumedFlagStaysClearedWhileTheKeyIsHeld) {
	pushKey(SDLK_RETURN, true);
	_stub.processEvents();
	ASSERT_TRUE(_stub._pi.tab);
	_stub._pi.tab = false;
	_stub.processEvents();
	_stub.updateScreen();
	EXPECT_FALSE(_stub._pi.tab);
	pushKey(SDLK_RETURN, false);
	pushKey(SDLK_RETURN, true);
	_stub.processEvents();
	EXPECT_TRUE(_stub._pi.tab);
}

// Points of the 400x240 screen, where the picture is shown at half size from x = 40.
struct PointerCase {
	int screenX, screenY;
	int pictureX, pictureY;
	// True for screen columns 40 to 359, which are picture columns 0 to 638. Outside them the
	// position is still recorded, unclamped, but a button press is dropped.
	bool onPicture;
};

// The picture's x is (screen x - 40) * 2 and its y is screen y * 2: 190, 68 gives 300, 136, while
// 39 on the left bar gives -2.
TEST_F(SdlEventsTest, ThePointerIsTakenInThePicturesCoordinatesAndTheBarsHoldNoClick) {
	const PointerCase cases[] = {
		{ 40, 0, 0, 0, true },
		{ 200, 120, 320, 240, true },
		{ 359, 239, 638, 478, true },
		{ 190, 68, 300, 136, true },
		{ 39, 100, -2, 200, false },
		{ 0, 0, -80, 0, false },
		{ 360, 10, 640, 20, false },
		{ 399, 239, 718, 478, false },
	};
	for (const PointerCase &c : cases) {
		SCOPED_TRACE(testing::Message() << "screen " << c.screenX << "," << c.screenY);
		// Clears what the previous case left, so an old position or button cannot pass for this
		// one's.
		memset(&_stub._pi, 0, sizeof(_stub._pi));
		pushMotion(c.screenX, c.screenY);
		_stub.processEvents();
		EXPECT_EQ(c.pictureX, _stub._pi.mouseX);
		EXPECT_EQ(c.pictureY, _stub._pi.mouseY);
		pushButton(1, true, c.screenX, c.screenY);
		pushButton(3, true, c.screenX, c.screenY);
		_stub.processEvents();
		EXPECT_EQ(c.onPicture, _stub._pi.leftMouseButton);
		EXPECT_EQ(c.onPicture, _stub._pi.rightMouseButton);
		EXPECT_EQ(c.pictureX, _stub._pi.mouseX);
		EXPECT_EQ(c.pictureY, _stub._pi.mouseY);
		// With the presses seen by a frame, the releases below apply at once and no pending tap
		// leaks into the next case.
		_stub.updateScreen();
		pushButton(1, false, c.screenX, c.screenY);
		pushButton(3, false, c.screenX, c.screenY);
		_stub.processEvents();
	}
}

TEST_F(SdlEventsTest, PointerMotionAndButtonsOneAndThree) {
	pushMotion(123, 45);
	_stub.processEvents();
	EXPECT_EQ(166, _stub._pi.mouseX);
	EXPECT_EQ(90, _stub._pi.mouseY);

	// Button events carry a position too, and the later one wins: 60, 40 becomes (60 - 40) * 2 =
	// 40 and 40 * 2 = 80.
	pushButton(1, true, 50, 20);
	pushButton(3, true, 60, 40);
	_stub.processEvents();
	EXPECT_TRUE(_stub._pi.leftMouseButton);
	EXPECT_TRUE(_stub._pi.rightMouseButton);
	EXPECT_EQ(40, _stub._pi.mouseX);
	EXPECT_EQ(80, _stub._pi.mouseY);
	_stub.updateScreen();

	pushButton(1, false, 70, 60);
	_stub.processEvents();
	EXPECT_FALSE(_stub._pi.leftMouseButton);
	EXPECT_TRUE(_stub._pi.rightMouseButton);
	EXPECT_EQ(60, _stub._pi.mouseX);
	pushButton(3, false, 71, 61);
	_stub.processEvents();
	EXPECT_FALSE(_stub._pi.rightMouseButton);
}

// Mouse buttons follow the same rule as keys: a click within one poll is held until a frame has
// been shown.
TEST_F(SdlEventsTest, AClickInOnePollIsSeenByTheNextTick) {
	pushButton(1, true, 100, 100);
	pushButton(1, false, 100, 100);
	_stub.processEvents();
	EXPECT_TRUE(_stub._pi.leftMouseButton);
	_stub.updateScreen();
	EXPECT_FALSE(_stub._pi.leftMouseButton);
}

// Press and release both move the pointer, 77 to (77 - 40) * 2 = 74 and 78 to 76, and the full
// comparison proves that no button field is touched.
TEST_F(SdlEventsTest, MiddleButtonOnlyMovesThePointer) {
	pushButton(2, true, 77, 88);
	_stub.processEvents();
	Expected e;
	e.pi.mouseX = 74;
	e.pi.mouseY = 176;
	EXPECT_EQ(describe(e.pi, e.quit), state());
	pushButton(2, false, 78, 89);
	_stub.processEvents();
	e.pi.mouseX = 76;
	e.pi.mouseY = 178;
	EXPECT_EQ(describe(e.pi, e.quit), state());
}

TEST_F(SdlEventsTest, QuitEventRaisesQuit) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_QUIT;
	SDL_PushEvent(&ev);
	_stub.processEvents();
	EXPECT_TRUE(_stub._quit);
}

// Runs on SDL's audio thread, hence the atomic counter. Param points at a local of the test, so
// the audio has to be stopped before that local goes away.
void silence(void *param, uint8 *buf, int len) {
	memset(buf, 0, len);
	std::atomic<int> *calls = (std::atomic<int> *)param;
	++*calls;
}

// Waits (boundedly) until `done` holds; false when it never did.
template<typename Cond>
bool waitFor(Cond done) {
	// Up to 500 waits of 10 ms, about five seconds, with one last check after the final wait.
	for (int i = 0; i < 500; ++i) {
		if (done()) {
			return true;
		}
		SDL_Delay(10);
	}
	return done();
}

// Both events are queued before the poll, so the wait for focus finds its end at once and needs no
// second thread. The audio has to be running again afterwards.
TEST_F(SdlEventsTest, FocusLostAndRegainedInOneQueueDoesNotBlock) {
	std::atomic<int> calls(0);
	_stub.startAudio(silence, &calls);
	pushFocus(SDL_APPINPUTFOCUS, false);
	pushFocus(SDL_APPINPUTFOCUS, true);
	_stub.processEvents();
	EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	_stub.stopAudio();
}

TEST_F(SdlEventsTest, FocusLossPausesAudioAndBlocksUntilTheFocusReturns) {
	std::atomic<int> calls(0);
	_stub.startAudio(silence, &calls);
	ASSERT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	std::atomic<bool> sawPause(false);
	std::atomic<bool> regainPushed(false);
	// processEvents blocks this thread, so another one has to give the focus back. It does so even
	// if waitFor gives up, so a missing pause fails the test instead of hanging it.
	std::thread other([&]() {
		sawPause = waitFor([]() { return SDL_GetAudioStatus() == SDL_AUDIO_PAUSED; });
		// Input arriving while paused is still taken.
		pushKey(SDLK_LSHIFT, true);
		// Set before the event is pushed: the other way round, processEvents could return and the
		// flag be read while still false.
		regainPushed = true;
		pushFocus(SDL_APPINPUTFOCUS, true);
	});
	// Input focus is lost together with mouse focus; its bit among others is enough to pause.
	pushFocus(SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, false);
	_stub.processEvents();
	// Read before the join, since after it the flag would be true whether or not processEvents had
	// waited.
	const bool returnedAfterRegain = regainPushed;
	other.join();
	EXPECT_TRUE(sawPause);
	EXPECT_TRUE(returnedAfterRegain);
	EXPECT_TRUE(_stub._pi.shift);
	EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	_stub.stopAudio();
}

TEST_F(SdlEventsTest, LossOfMouseFocusAloneDoesNotPause) {
	std::atomic<bool> rescued(false);
	std::atomic<bool> finished(false);
	// Should the call block after all, this gives the focus back so the test fails instead of hanging.
	std::thread watchdog([&]() {
		// Allows about three seconds, and ends early once the main thread reports that it is
		// finished.
		for (int i = 0; i < 300 && !finished; ++i) {
			SDL_Delay(10);
		}
		if (!finished) {
			rescued = true;
			pushFocus(SDL_APPINPUTFOCUS, true);
		}
	});
	pushFocus(SDL_APPMOUSEFOCUS | SDL_APPACTIVE, false);
	_stub.processEvents();
	finished = true;
	watchdog.join();
	EXPECT_FALSE(rescued);
}

TEST_F(SdlEventsTest, AudioRunsTheCallbackWithTheRequestedFormatUntilStopped) {
	std::atomic<int> calls(0);
	EXPECT_EQ(0, _stub.getOutputSampleRate());
	_stub.startAudio(silence, &calls);
	EXPECT_EQ(22050, _stub.getOutputSampleRate());
	EXPECT_TRUE(waitFor([&]() { return calls > 0; }));
	_stub.lockAudio();
	// Read under the lock, when no callback can be running, so any later change would mean that
	// one ran in spite of it.
	const int whileLocked = calls;
	SDL_Delay(50);
	EXPECT_EQ(whileLocked, calls);
	_stub.unlockAudio();
	_stub.stopAudio();
	const int afterStop = calls;
	SDL_Delay(50);
	EXPECT_EQ(afterStop, calls);
	// Stopping closes the device but does not reset the reported rate.
	EXPECT_EQ(22050, _stub.getOutputSampleRate());
	EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
}

struct FormatProbe {
	// Zero means that the callback has not run yet, which is what the test waits on.
	std::atomic<int> len{0};
};

void recordLength(void *param, uint8 *buf, int len) {
	memset(buf, 0, len);
	((FormatProbe *)param)->len = len;
}

TEST_F(SdlEventsTest, CallbackFillsBuffersOf4096StereoFrames) {
	FormatProbe probe;
	_stub.startAudio(recordLength, &probe);
	EXPECT_TRUE(waitFor([&]() { return probe.len != 0; }));
	_stub.stopAudio();
	// 4096 frames of 2 channels at 2 bytes each, 16384 bytes.
	EXPECT_EQ(4096 * 2 * 2, probe.len);
}

TEST_F(SdlEventsTest, AudioOpenFailureIsReportedAndKeepsThePreviousRate) {
	std::atomic<int> calls(0);
	_stub.startAudio(silence, &calls);
	_stub.stopAudio();
	ASSERT_EQ(22050, _stub.getOutputSampleRate());
	// SDL picks its audio driver when the subsystem starts, so it is shut down here to make the
	// next open read the changed variable and fail.
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	::testing::internal::CaptureStderr();
	_stub.startAudio(silence, &calls);
	const std::string messages = ::testing::internal::GetCapturedStderr();
	// Put back before the checks, because the environment is shared with the tests that run later
	// in this process.
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	EXPECT_EQ("ERROR: SystemStub_SDL::startAudio() Unable to open sound device!\n", messages);
	EXPECT_EQ(22050, _stub.getOutputSampleRate());
	EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
}

// Unlike the test above, no open has succeeded before, so there is no earlier rate to keep.
TEST_F(SdlEventsTest, FirstAudioOpenFailureLeavesTheRateAtZero) {
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	std::atomic<int> calls(0);
	::testing::internal::CaptureStderr();
	_stub.startAudio(silence, &calls);
	::testing::internal::GetCapturedStderr();
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	EXPECT_EQ(0, _stub.getOutputSampleRate());
}

TEST_F(SdlEventsTest, SleepWaitsAndANegativeDurationReturnsAtOnce) {
	const uint32 start = _stub.getTimeStamp();
	_stub.sleep(20);
	const uint32 slept = _stub.getTimeStamp();
	// Only the lower bound is checked, as a busy machine may sleep longer. The unsigned difference
	// stays right even if the clock wraps.
	EXPECT_GE(slept - start, 20u);
	_stub.sleep(-5);
	// Not the weeks an unsigned delay of -5 would be.
	EXPECT_LT(_stub.getTimeStamp() - slept, 1000u);
}

} // namespace

namespace {

// The handheld has no pointing device; a desktop player needs to see the pointer.
TEST_F(SdlEventsTest, TheWindowIsTitledAndThePointerShownOnlyOffTheHandheld) {
	char *title = 0;
	char *iconTitle = 0;
	// Hands out pointers to SDL's own strings, so they are not freed here.
	SDL_WM_GetCaption(&title, &iconTitle);
	ASSERT_NE(nullptr, title);
	EXPECT_STREQ("Corvane Velmorth", title);
#ifdef QX_HANDHELD
	// SDL_QUERY reports the cursor's state without changing it.
	EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
#else
	EXPECT_EQ(SDL_ENABLE, SDL_ShowCursor(SDL_QUERY));
#endif
}

} // namespace
