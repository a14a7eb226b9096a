// The desktop window as a player meets it, on a virtual X display (Xvfb)
// with real key events (xdotool): --scale=2 makes the window 800x480, every
// pixel of the 400x240 screen a square of two by two; --fullscreen fills
// the display at the largest whole scale, centred on black; Escape opens
// the pause panel and a second Escape quits.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include "pause_rig.h"

namespace {

bool haveTool(const char *path) {
	return access(path, X_OK) == 0;
}

// Runs a shell command line, its standard output as the result.
std::string shellOutput(const std::string &command) {
	std::string out;
	FILE *p = popen(command.c_str(), "r");
	if (!p) {
		return out;
	}
	char buf[256];
	while (fgets(buf, sizeof(buf), p)) {
		out += buf;
	}
	pclose(p);
	return out;
}

bool closeTo(uint32 a, uint32 b) {
	for (int shift = 0; shift < 24; shift += 8) {
		if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 8) {
			return false;
		}
	}
	return true;
}

// The garden's sky at the top left of its picture.
const uint32 kGardenSky = 0x4682C8;

class VirtualDisplay : public PauseRig {
protected:
	std::string display;
	int xvfbPid = -1;
	int qxPid = -1;

	void SetUp() override {
		PauseRig::SetUp();
		if (!haveTool("/usr/bin/Xvfb") || !haveTool("/usr/bin/xdotool") || !haveTool("/usr/bin/import")) {
			GTEST_SKIP() << "Xvfb, xdotool and ImageMagick's import are needed (scripts/install-deps.sh)";
		}
		if (!emulatorWords().empty()) {
			GTEST_SKIP() << "the emulated program has no X libraries to show a window with";
		}
		// A display of its own for each test, never one a test before it used.
		static int tests = 0;
		for (int n = 100 + getpid() % 300 + 7 * tests++; n < 1000; n += 7) {
			if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0) {
				display = ":" + std::to_string(n);
				break;
			}
		}
		ASSERT_FALSE(display.empty());
		xvfbPid = atoi(shellOutput("Xvfb " + display + " -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & echo $!").c_str());
		ASSERT_GT(xvfbPid, 0);
		for (int i = 0; i < 100 && x("xdotool getdisplaygeometry").empty(); ++i) {
			usleep(100000);
		}
		ASSERT_EQ(x("xdotool getdisplaygeometry"), "1280 1024\n");
	}

	void TearDown() override {
		stop(qxPid);
		stop(xvfbPid);
		PauseRig::TearDown();
	}

	// Ends a program the shell started, and waits until it is gone.
	static void stop(int pid) {
		if (pid <= 0) {
			return;
		}
		kill(pid, SIGTERM);
		for (int i = 0; i < 50 && kill(pid, 0) == 0; ++i) {
			usleep(100000);
		}
		if (kill(pid, 0) == 0) {
			kill(pid, SIGKILL);
		}
	}

	std::string x(const std::string &command) {
		return shellOutput("DISPLAY=" + display + " " + command + " 2>/dev/null");
	}

	void startQx(const std::string &option) {
		qxPid = atoi(shellOutput("DISPLAY=" + display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " + programCommand(kQxProgram) +
			" --datapath=" QX_BINARY_DIR "/game/data --musicpath=" + work.path() + " --savepath=" + saveDir + " " + option +
			" >/dev/null 2>&1 & echo $!").c_str());
		ASSERT_GT(qxPid, 0);
		// A sanitized build starts slowly.
		for (int i = 0; i < 300 && window().empty(); ++i) {
			usleep(100000);
		}
		ASSERT_FALSE(window().empty()) << "no window";
	}

	// Enter, held long enough to be seen, skips the opening film; it is
	// pressed again until the garden's sky shows at (x, y) of the display.
	void skipToTheGarden(int x, int y) {
		for (int i = 0; i < 10; ++i) {
			press("Alt_L");
			if (closeTo(screen().pixel(x, y), kGardenSky)) {
				return;
			}
		}
		ADD_FAILURE() << "the garden never showed (see " << saveFailureImage(screen(), "window-no-garden") << ")";
	}

	std::string window() {
		const std::string ids = x("xdotool search --classname qx");
		return ids.substr(0, ids.find('\n'));
	}

	// The sizes of the program's windows (SDL may make a second one for a
	// full screen), once SDL has set its video mode: `expected` when one of
	// them has it within a few seconds, otherwise all of them.
	std::string settledGeometry(const std::string &expected) {
		std::string all;
		for (int i = 0; i < 50; ++i) {
			all.clear();
			std::istringstream ids(x("xdotool search --classname qx"));
			for (std::string id; std::getline(ids, id);) {
				const std::string g = x("xdotool getwindowgeometry " + id);
				const size_t at = g.find("Geometry: ");
				const std::string size = at == std::string::npos ? g : g.substr(at + 10, g.find('\n', at) - at - 10);
				if (size == expected) {
					return size;
				}
				all += (all.empty() ? "" : ", ") + size;
			}
			usleep(100000);
		}
		return all;
	}

	void press(const std::string &key) {
		x("xdotool windowfocus --sync " + window());
		x("xdotool keydown " + key);
		usleep(200000);
		x("xdotool keyup " + key);
		usleep(800000);
	}

	RgbImage screen() {
		const std::string path = work.file("root.png");
		x("import -window root " + path);
		RgbImage image;
		EXPECT_TRUE(readPng(path, &image));
		return image;
	}

	// qx is the child of the shell that started it, which init reaps.
	bool qxRunning() {
		return qxPid > 0 && kill(qxPid, 0) == 0;
	}
};

// Pixels of the window that break its squares of scale x scale.
int brokenSquares(const RgbImage &image, int left, int top, int scale) {
	int broken = 0;
	for (int y = 0; y < 240 * scale; ++y) {
		for (int x = 0; x < 400 * scale; ++x) {
			broken += image.pixel(left + x, top + y) != image.pixel(left + x - x % scale, top + y - y % scale);
		}
	}
	return broken;
}

TEST_F(VirtualDisplay, TheScaledWindowShowsWholePixelsAndEscapeOpensThePanelThenQuits) {
	startQx("--scale=2");
	EXPECT_EQ(settledGeometry("800x480"), "800x480");
	// Picture (10, 10) is device (45, 5), window (90, 10).
	skipToTheGarden(90, 10);
	const RgbImage garden = screen();
	EXPECT_EQ(brokenSquares(garden, 0, 0, 2), 0) << saveFailureImage(garden, "window-scale-2");
	// The black columns at the sides of the handheld's screen, twice as wide.
	EXPECT_EQ(garden.pixel(79, 100), 0u);
	EXPECT_EQ(garden.pixel(720, 100), 0u);
	EXPECT_NE(garden.pixel(80, 10), 0u);

	press("Escape");
	const RgbImage panel = screen();
	RgbImage frame;
	ASSERT_TRUE(readPng(QX_SOURCE_DIR "/game/dialogue/frame.png", &frame));
	// Picture (140, 410) is device (110, 205), window (220, 410).
	EXPECT_TRUE(closeTo(panel.pixel(220, 410), frame.pixel(frame.w / 2, frame.h / 2)))
		<< std::hex << panel.pixel(220, 410) << " " << saveFailureImage(panel, "window-panel");
	EXPECT_TRUE(qxRunning()) << "one Escape quit the game";
	press("Escape");
	for (int i = 0; i < 50 && qxRunning(); ++i) {
		usleep(100000);
	}
	EXPECT_FALSE(qxRunning()) << "the second Escape did not quit";
	qxPid = -1;
}

TEST_F(VirtualDisplay, TheFullScreenTakesTheLargestWholeScaleCentredOnBlack) {
	startQx("--fullscreen");
	// On a loaded machine SDL's switch of the virtual display's mode now
	// and then hands back a smaller full screen, which qx then fills as it
	// should at scale 1; this test is about the display's own size, so such
	// a start is tried once more.
	if (settledGeometry("1280x1024") != "1280x1024") {
		stop(qxPid);
		qxPid = -1;
		startQx("--fullscreen");
	}
	EXPECT_EQ(settledGeometry("1280x1024"), "1280x1024");
	skipToTheGarden(40 + 3 * 45, 152 + 3 * 5);
	const RgbImage full = screen();
	// 1280x1024 holds the 400x240 screen three times: 1200x720 from (40, 152).
	EXPECT_EQ(brokenSquares(full, 40, 152, 3), 0) << saveFailureImage(full, "window-fullscreen");
	EXPECT_EQ(full.pixel(100, 150), 0u);
	EXPECT_EQ(full.pixel(100, 152 + 720), 0u);
	EXPECT_NE(full.pixel(40 + 120, 152), 0u) << "the picture starts 40 screen pixels in, at scale 3";
	EXPECT_EQ(full.pixel(40 + 119, 400), 0u);
}

} // namespace
