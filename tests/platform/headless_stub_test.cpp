// The headless platform is what every engine test stands on, so its clock,
// its scripted input and its captured frames are pinned here.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include "platform/input_map.h"
#include "support/headless_stub.h"
#include "support/png_image.h"

namespace {

// A palette whose entry i is (red i, green 255 - i, blue i / 2).
std::vector<uint8> rampPalette() {
	// Four bytes an entry, in the order blue, green, red, with the fourth left 0. Entry 7 is 3,
	// 248, 7.
	std::vector<uint8> pal(256 * 4, 0);
	for (int i = 0; i < 256; ++i) {
		pal[i * 4] = (uint8)(i / 2);
		pal[i * 4 + 1] = (uint8)(255 - i);
		pal[i * 4 + 2] = (uint8)i;
	}
	return pal;
}

// The same colour as entry i of rampPalette, packed as 0xRRGGBB: rampColour(7) is 0x07F803. The
// two functions have to change together.
uint32 rampColour(int i) {
	return (i << 16) | ((255 - i) << 8) | (i / 2);
}

// Sleeping adds its milliseconds to the clock and does not wait, so the last call moves it by 100
// seconds at once.
TEST(HeadlessStub, SleepAdvancesOnlyTheVirtualClock) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	EXPECT_EQ(0u, stub.getTimeStamp());
	stub.sleep(10);
	stub.sleep(40);
	EXPECT_EQ(50u, stub.getTimeStamp());
	stub.sleep(100000);
	EXPECT_EQ(100050u, stub.getTimeStamp());
}

// Counts the input polls of a wait, each of which follows one sleep.
class PollCountingStub : public HeadlessStub {
public:
	int polls = 0;
	void processEvents() override {
		++polls;
		HeadlessStub::processEvents();
	}
};

TEST(HeadlessStub, AWaitSleepsInTenMillisecondStepsUntilTheDeadlineAndAtLeastOnce) {
	struct Case {
		uint32 start, deadline;
		bool fastMode;
		uint32 end;
		int polls;
	};
	const Case cases[] = {
		{ 0, 50, false, 50, 5 },
		// The step that reaches the deadline ends the wait, past it or not.
		{ 3, 50, false, 53, 5 },
		{ 49, 50, false, 59, 1 },
		// However late, one step: the input is taken once.
		{ 60, 50, false, 70, 1 },
		{ 50, 50, false, 60, 1 },
		{ 0, 50, true, 10, 1 },
	};
	for (const Case &c : cases) {
		PollCountingStub stub;
		stub.init("t", 640, 480);
		stub.setTimeStamp(c.start);
		stub._pi.fastMode = c.fastMode;
		stub.waitUntil(c.deadline);
		EXPECT_EQ(c.end, stub.getTimeStamp()) << "from " << c.start << " until " << c.deadline;
		EXPECT_EQ(c.polls, stub.polls) << "from " << c.start << " until " << c.deadline;
	}
}

TEST(HeadlessStub, AWaitTakesTheInputThatArrivesDuringIt) {
	PollCountingStub stub;
	stub.init("t", 640, 480);
	stub.scheduleKey(25, kKeyRight, true);
	stub.scheduleQuit(45);
	stub.waitUntil(50);
	EXPECT_EQ(PlayerInput::DIR_RIGHT, stub._pi.dirMask);
	EXPECT_TRUE(stub._quit);
	EXPECT_EQ(0, stub.pendingEventCount());
}

TEST(HeadlessStub, ScriptedEventsApplyInOrderOnceTheirTimeHasCome) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	stub.scheduleKey(20, kKeyLeft, true);
	stub.scheduleKey(10, kKeyUp, true);
	// Same time as the press: applied after it, so the flag is lowered at
	// the next shown frame (a press is never lost between two frames).
	stub.scheduleKey(20, kKeyLeft, false);
	stub.scheduleKey(30, kKeyBackspace, true);
	stub.scheduleMouseButton(30, 3, true, 17, 23);

	stub.processEvents();
	EXPECT_EQ(0, stub._pi.dirMask);
	EXPECT_EQ(5, stub.pendingEventCount());

	stub.sleep(10);
	stub.processEvents();
	EXPECT_EQ(PlayerInput::DIR_UP, stub._pi.dirMask);

	stub.sleep(10);
	stub.processEvents();
	EXPECT_EQ(PlayerInput::DIR_UP | PlayerInput::DIR_LEFT, stub._pi.dirMask);
	stub.updateScreen();
	EXPECT_EQ(PlayerInput::DIR_UP, stub._pi.dirMask);
	EXPECT_FALSE(stub._pi.save);

	stub.sleep(15);
	stub.processEvents();
	EXPECT_TRUE(stub._pi.save);
	EXPECT_TRUE(stub._pi.rightMouseButton);
	EXPECT_EQ(17, stub._pi.mouseX);
	EXPECT_EQ(23, stub._pi.mouseY);
	EXPECT_EQ(0, stub.pendingEventCount());
}

// Events at time 0 are due at once, with no sleep before. The quit is a scripted event as well, so
// the flag rises only when events are processed.
TEST(HeadlessStub, ScriptedKeysUseTheDeviceMapping) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	stub.scheduleKey(0, kKeyReturn, true);
	stub.scheduleKey(0, kKeyLAlt, true);
	stub.processEvents();
	EXPECT_TRUE(stub._pi.tab);
	EXPECT_TRUE(stub._pi.enter);
	EXPECT_FALSE(stub._quit);
	stub.scheduleQuit(0);
	stub.processEvents();
	EXPECT_TRUE(stub._quit);
}

TEST(HeadlessStub, UpdateCapturesThePresentedPictureAndCallsTheHook) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	const std::vector<uint8> pal = rampPalette();
	stub.setPalette(pal.data(), 256);
	std::vector<int> frames;
	// The count has already gone up when the hook runs, so the first update is number 1.
	stub.setUpdateHook([&frames](HeadlessStub &s, int frame) {
		frames.push_back(frame);
		EXPECT_EQ(frame, s.updateCount());
	});

	stub.fillRect(100, 50, 20, 10, 7);
	stub.updateScreen();
	// Drawn after the update: not in the presented copy until the next one.
	stub.fillRect(0, 0, 2, 2, 9);

	// A new image is black, like the screen around the filled rectangle, which covers columns 100
	// to 119 and rows 50 to 59.
	RgbImage expected(640, 480);
	for (int y = 50; y < 60; ++y) {
		for (int x = 100; x < 120; ++x) {
			expected.setPixel(x, y, rampColour(7));
		}
	}
	std::string report;
	EXPECT_TRUE(compareImages(expected, stub.presentedPicture(), "headless-presented", &report)) << report;

	// The device shows the picture at half size, so the rectangle covers columns 50 to 59 and rows
	// 25 to 29.
	RgbImage device(320, 240);
	for (int y = 25; y < 30; ++y) {
		for (int x = 50; x < 60; ++x) {
			device.setPixel(x, y, rampColour(7));
		}
	}
	EXPECT_TRUE(compareImages(device, stub.deviceImage(), "headless-device", &report)) << report;

	// The second update presents the 2x2 square, which is exactly one device pixel.
	stub.updateScreen();
	EXPECT_EQ(rampColour(9), stub.presentedPicture().pixel(1, 1));
	EXPECT_EQ(rampColour(9), stub.deviceImage().pixel(0, 0));
	EXPECT_EQ((std::vector<int>{ 1, 2 }), frames);
}

// Reached through the callback's untyped parameter; lastLen is in bytes, not samples.
struct ToneState {
	int calls = 0;
	int lastLen = 0;
};

// Fills the buffer with 16-bit samples -3, -2, -1 and so on, starting over at each call. The cast
// through int16 keeps the negative ones in two's complement: -3 is stored as 0xFFFD.
void writeRamp(void *param, uint8 *buf, int len) {
	ToneState *state = (ToneState *)param;
	++state->calls;
	state->lastLen = len;
	for (int i = 0; i < len / 2; ++i) {
		WRITE_LE_UINT16(buf + i * 2, (uint16)(int16)(i - 3));
	}
}

// The check of the drawing against the reference must see a pixel that the
// drawing core got wrong, and name the frame and the place.
TEST(HeadlessStub, CheckedDrawingMatchesTheReferenceAndNamesTheFirstPixelThatDoesNot) {
	HeadlessStub stub;
	// Turned on before init, so the reference follows the drawing from the start.
	stub.checkDrawingAgainstReference();
	stub.init("t", 640, 480);
	const std::vector<uint8> pal = rampPalette();
	stub.setPalette(pal.data(), 256);
	std::vector<uint8> image(64 * 48);
	for (size_t i = 0; i < image.size(); ++i) {
		image[i] = (uint8)(i * 7);
	}
	// The copy sticks out by 3 pixels on the left, and the fill below goes past the right edge
	// (600 + 80 = 680) and the bottom (470 + 20 = 490), so clipping is compared as well.
	stub.copyRect(-3, 10, 64, 48, image.data(), 64, true);
	stub.darkenRect(20, 20, 101, 7);
	stub.fillRect(600, 470, 80, 20, 9);
	stub.updateScreen();
	EXPECT_EQ(stub.drawingMismatch(), "");
	// A pixel the reference did not draw.
	const_cast<uint32 *>(stub.pixels())[5 * 640 + 4] ^= 1;
	// This copy covers rows 100 to 147 and leaves row 5 alone, so the altered pixel is still there
	// at the update. Flipping its lowest bit turned black into 000001.
	stub.copyRect(0, 100, 64, 48, image.data(), 64, false);
	stub.updateScreen();
	EXPECT_EQ(stub.drawingMismatch(), "frame 2: the picture differs from the reference drawing at (4, 5): 000001, not 000000");
}

// The drawing core remembers what it drew to skip work; any sequence of
// operations must still give the reference's pixels. The sequences mix what
// the screens do (a whole picture of the same or slightly changed indexes,
// darkened, with opaque and transparent pieces over it) with everything
// else: partial and clipped copies, darkening twice, fills, palette changes.
TEST(HeadlessStub, AnySequenceOfDrawingGivesTheReferencesPixels) {
	HeadlessStub stub;
	stub.checkDrawingAgainstReference();
	stub.init("t", 640, 480);
	// The seed is fixed, so each run draws the same sequence and a failing frame number can be
	// reproduced.
	std::mt19937 rng(11);
	// Both ends are included: number(0, 3) gives one of four values.
	auto number = [&](int lo, int hi) { return (int)(rng() % (uint32)(hi - lo + 1)) + lo; };
	std::vector<uint8> pal = rampPalette();
	stub.setPalette(pal.data(), 256);
	std::vector<uint8> scene(640 * 480);
	for (size_t i = 0; i < scene.size(); ++i) {
		scene[i] = (uint8)((i / 640) * 3 + (i % 640) / 50);
	}
	std::vector<uint8> piece(200 * 150);
	for (int frame = 0; frame < 120; ++frame) {
		// At most six pixels change from one frame to the next, so the scene is often copied again
		// nearly or exactly as it was.
		for (int n = number(0, 6); n > 0; --n) {
			scene[number(0, (int)scene.size() - 1)] = (uint8)number(0, 255);
		}
		// The full copy is left out in about one frame of four, and the darkening in one of three,
		// so drawing also lands on what an earlier frame left.
		if (number(0, 3) != 0) {
			stub.copyRect(0, 0, 640, 480, scene.data(), 640, false);
		}
		if (number(0, 2) != 0) {
			stub.darkenRect(0, 0, 640, 480);
		}
		for (int ops = number(0, 5); ops > 0; --ops) {
			// Pieces may start off the screen or run past any edge. The size stays within 200x150,
			// which is what the piece buffer holds with w as its pitch.
			const int x = number(-40, 620), y = number(-30, 470), w = number(1, 200), h = number(1, 150);
			for (uint8 &b : piece) {
				// About a quarter of the pixels get a colour and the rest are index 0, which
				// leaves many small gaps for the transparent copies.
				b = number(0, 3) == 0 ? (uint8)number(1, 255) : 0;
			}
			switch (number(0, 7)) {
			case 0:
			case 1:
				stub.copyRect(x, y, w, h, piece.data(), w, true);
				break;
			case 2:
				stub.copyRect(x, y, w, h, piece.data(), w, false);
				break;
			case 3:
				stub.darkenRect(x, y, w, h);
				break;
			case 4:
				stub.fillRect(x, y, w, h, (uint8)number(0, 255));
				break;
			// The top of the scene at full width but moved to another row, so the indexes there no
			// longer match the full copy.
			case 5:
				stub.copyRect(0, y, 640, h, scene.data(), 640, false);
				break;
			case 6:
				// Palette changes are rare, one in ten of these picks, so that most drawing
				// happens under an unchanged palette. The byte changed may belong to an entry past
				// the count passed on; it then waits for a later call that reaches it.
				if (number(0, 9) == 0) {
					pal[number(0, 1023)] ^= 0x55;
					stub.setPalette(pal.data(), number(1, 256));
				}
				break;
			default:
				// Reads from the top left corner of the scene with the scene's own pitch, so rows
				// are not contiguous in the source.
				stub.copyRect(x, y, w, h, scene.data(), 640, number(0, 1) == 0);
				break;
			}
		}
		stub.updateScreen();
		// Stops at the first bad frame, since later ones would be built on its wrong pixels.
		ASSERT_EQ(stub.drawingMismatch(), "") << "frame " << frame;
	}
}

TEST(HeadlessStub, PulledAudioRunsTheCallbackForTheAskedFrames) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	ToneState state;
	// The rate is 0 until audio starts, and 22050 when none was asked for.
	EXPECT_EQ(0, stub.getOutputSampleRate());
	stub.startAudio(writeRamp, &state);
	EXPECT_EQ(22050, stub.getOutputSampleRate());

	const std::vector<int16> samples = stub.pullAudio(4);
	EXPECT_EQ(1, state.calls);
	// 4 stereo frames of two 16-bit samples are 4 * 2 * 2 = 16 bytes, the eight samples checked
	// next.
	EXPECT_EQ(16, state.lastLen);
	EXPECT_EQ((std::vector<int16>{ -3, -2, -1, 0, 1, 2, 3, 4 }), samples);

	stub.stopAudio();
	// After stopping, a pull gives silence of the asked length without running the callback, and
	// the rate stays known.
	EXPECT_EQ((std::vector<int16>(4, 0)), stub.pullAudio(2));
	EXPECT_EQ(1, state.calls);
	EXPECT_EQ(22050, stub.getOutputSampleRate());
}

// The first start takes the requested 11025. The second finds no device, so the 44100 asked for is
// not adopted and audio stays stopped.
TEST(HeadlessStub, AudioFailureKeepsThePreviousRate) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	ToneState state;
	stub.setOutputSampleRate(11025);
	stub.startAudio(writeRamp, &state);
	stub.stopAudio();
	stub.setAudioDeviceAvailable(false);
	stub.setOutputSampleRate(44100);
	stub.startAudio(writeRamp, &state);
	EXPECT_EQ(11025, stub.getOutputSampleRate());
	EXPECT_FALSE(stub.isAudioRunning());
}

TEST(HeadlessStub, OverlayIsRecordedWhereTheDeviceShowsIt) {
	HeadlessStub stub;
	stub.init("t", 640, 480);
	// Without an overlay there is nothing to lock.
	EXPECT_EQ(nullptr, stub.lockYUV(nullptr));
	stub.setYUV(true, 160, 100);
	int pitch = 0;
	uint8 *p = stub.lockYUV(&pitch);
	ASSERT_NE(nullptr, p);
	// Two bytes a pixel: 160 * 2 = 320.
	EXPECT_EQ(320, pitch);
	// A second lock is refused while the first is held.
	EXPECT_EQ(nullptr, stub.lockYUV(&pitch));
	p[0] = 0x80;
	p[1] = 0x42;
	stub.unlockYUV();
	// Only the unlock that ends a lock shows the picture, so this one does not raise the count.
	stub.unlockYUV();
	EXPECT_EQ(1, stub.overlayDisplayCount());
	ASSERT_EQ(160u * 100 * 2, stub.displayedOverlay().size());
	EXPECT_EQ(0x42, stub.displayedOverlay()[1]);
	int x, y, w, h;
	// 160x100 is doubled to fill the 320 columns of the device, and the 200 rows are centred in
	// 240: (240 - 200) / 2 = 20.
	stub.displayedOverlayRect(&x, &y, &w, &h);
	EXPECT_EQ(0, x);
	EXPECT_EQ(20, y);
	EXPECT_EQ(320, w);
	EXPECT_EQ(200, h);
	stub.setYUV(false, 0, 0);
	EXPECT_FALSE(stub.hasOverlay());
}

TEST(PngImage, RgbAndIndexedImagesRoundTrip) {
	const std::string dir = failureDirectory();
	RgbImage image(3, 2);
	image.setPixel(0, 0, 0xFF0000);
	image.setPixel(2, 1, 0x123456);
	const std::string rgbPath = dir + "/roundtrip-rgb.png";
	ASSERT_TRUE(writePngRgb(rgbPath, image));
	RgbImage back;
	ASSERT_TRUE(readPng(rgbPath, &back));
	std::string report;
	EXPECT_TRUE(compareImages(image, back, "roundtrip-rgb", &report)) << report;

	// Bottom-up: the first stored row is the picture's last.
	const uint8 pixels[] = { 1, 2, 0, 0, 3, 1, 0, 0 };
	const std::vector<uint8> pal = rampPalette();
	const std::string indexedPath = dir + "/roundtrip-indexed.png";
	// Rows are 4 bytes apart but 2 pixels wide, so the two zeros after each pair must be skipped.
	// Stored bottom-up, the picture has 3, 1 on top and 1, 2 below.
	ASSERT_TRUE(writePngIndexed(indexedPath, 2, 2, pixels, 4, pal.data(), true));
	ASSERT_TRUE(readPng(indexedPath, &back));
	ASSERT_EQ(2, back.w);
	ASSERT_EQ(2, back.h);
	EXPECT_EQ(rampColour(3), back.pixel(0, 0));
	EXPECT_EQ(rampColour(1), back.pixel(1, 0));
	EXPECT_EQ(rampColour(1), back.pixel(0, 1));
	EXPECT_EQ(rampColour(2), back.pixel(1, 1));
	remove(rgbPath.c_str());
	remove(indexedPath.c_str());
}

TEST(PngImage, AFailedComparisonLeavesThreePictures) {
	RgbImage a(4, 4, 10, 20, 30);
	RgbImage b = a;
	b.setPixel(2, 3, 0xFFFFFF);
	std::string report;
	// A tolerance of 255 accepts any difference of an 8-bit channel.
	EXPECT_TRUE(compareImages(a, b, "tolerated", &report, 255));
	ASSERT_FALSE(compareImages(a, b, "png-selftest", &report));
	EXPECT_NE(std::string::npos, report.find("1 pixels differ, first at (2, 3)")) << report;
	const std::string dir = failureDirectory();
	// The failure was wanted, so its pictures are removed once they have been read.
	for (const char *suffix : { "-expected.png", "-actual.png", "-diff.png" }) {
		const std::string path = dir + "/png-selftest" + suffix;
		RgbImage read;
		EXPECT_TRUE(readPng(path, &read)) << path;
		remove(path.c_str());
	}
}

} // namespace

namespace {

// The headless twins take the pointer in the picture's coordinates: a click
// outside the picture is no click there either.
TEST(HeadlessStub, APressOutsideThePictureIsNoClick) {
	const struct {
		int x, y;
		bool click;
	} cases[] = { { 0, 0, true }, { 639, 479, true }, { -1, 10, false }, { 640, 10, false }, { 10, 480, false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		HeadlessStub stub;
		stub.init("t", 640, 480);
		stub.scheduleMouseButton(0, 1, true, c.x, c.y);
		stub.processEvents();
		EXPECT_EQ(c.click, stub._pi.leftMouseButton);
		EXPECT_EQ(c.x, stub._pi.mouseX);
		EXPECT_EQ(c.y, stub._pi.mouseY);
	}
}

} // namespace
