// qx in a real window, on a virtual X display (Xvfb), as a desktop player
// meets it: the window manager's view of its title and icon, read with the
// X tools (xdotool, xprop). Skipped, with the reason, where Xvfb cannot start.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <gtest/gtest.h>
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleData = QX_BINARY_DIR "/game/data";

std::string readAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shellWord(const std::string &s) {
	return "'" + s + "'";
}

// Waits up to `seconds` for `done`.
template<typename Cond>
bool waitFor(double seconds, Cond done) {
	const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (!done()) {
		if (std::chrono::steady_clock::now() > end) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return true;
}

int pidIn(const std::string &path) {
	return atoi(readAll(path).c_str());
}

bool alive(int pid) {
	return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Ends a process this test started, and waits (boundedly) for it to go.
void stop(int pid) {
	if (!alive(pid)) {
		return;
	}
	kill(pid, SIGTERM);
	if (!waitFor(10, [&]() { return !alive(pid); })) {
		kill(pid, SIGKILL);
	}
}

class X11Window : public testing::Test {
protected:
	std::string dir;
	std::string display;
	int xvfbPid = 0;
	int qxPid = 0;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxx11-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		dir = templ;
		// Xvfb picks a free display itself and writes its number.
		runShell("Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>" + shellWord(dir + "/display") + " >" +
			shellWord(dir + "/xvfb.log") + " 2>&1 & echo $! >" + shellWord(dir + "/xvfb.pid"));
		xvfbPid = pidIn(dir + "/xvfb.pid");
		const bool started = waitFor(20, [&]() { return readAll(dir + "/display").find('\n') != std::string::npos; });
		if (!started) {
			const std::string log = readAll(dir + "/xvfb.log");
			stop(xvfbPid);
			xvfbPid = 0;
			GTEST_SKIP() << "Xvfb cannot start here (scripts/install-deps.sh installs it): " << log;
		}
		const std::string number = readAll(dir + "/display");
		display = ":" + number.substr(0, number.find('\n'));
	}

	void TearDown() override {
		stop(qxPid);
		stop(xvfbPid);
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	// Standard output of an X tool run on the virtual display.
	std::string onDisplay(const std::string &command, int *status) {
		*status = runShell("DISPLAY=" + display + " " + command + " >" + shellWord(dir + "/out") + " 2>&1");
		return readAll(dir + "/out");
	}

	// Starts qx on the sample game in a window of its own; its window's id.
	std::string startGame() {
		runShell("DISPLAY=" + display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " + programCommand(kQxProgram) +
			" --datapath=" + shellWord(kSampleData) + " --savepath=" + shellWord(dir) + " --musicpath=" + shellWord(dir) + " >" +
			shellWord(dir + "/qx.log") + " 2>&1 & echo $! >" + shellWord(dir + "/qx.pid"));
		qxPid = pidIn(dir + "/qx.pid");
		int status = 0;
		const std::string id = onDisplay("timeout 60 xdotool search --sync --name '^Corvane Velmorth$'", &status);
		EXPECT_EQ(0, status) << "no window titled \"Corvane Velmorth\": " << id << "\nqx: " << readAll(dir + "/qx.log");
		return id.substr(0, id.find('\n'));
	}
};

TEST_F(X11Window, TheWindowIsTitledCorvaneVelmorthAndCarriesTheGamesIcon) {
	const std::string window = startGame();
	ASSERT_FALSE(window.empty());
	int status = 0;
	const std::string props = onDisplay("xprop -id " + window + " WM_NAME WM_ICON_NAME WM_HINTS", &status);
	ASSERT_EQ(0, status) << props;
	EXPECT_NE(props.find("WM_NAME(STRING) = \"Corvane Velmorth\""), std::string::npos) << props;
	EXPECT_NE(props.find("WM_ICON_NAME(STRING) = \"Corvane Velmorth\""), std::string::npos) << props;
	EXPECT_NE(props.find("bitmap id # to use for icon"), std::string::npos) << "no icon: " << props;
	EXPECT_TRUE(alive(qxPid)) << readAll(dir + "/qx.log");
}

} // namespace
