// A game killed at any instant of a save leaves a whole slot behind: the
// one it replaced or the one it wrote, byte for byte, never a torn one.
// The headless runner plays the sample game and saves every other tick
// (the same engine and save path as qx, on the real file system); it is
// killed with SIGKILL at random instants, 200 times, each run starting from
// the slot the last one left.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "slot_fixtures.h"
#include "support/child_process.h"
#include "support/opening.h"

namespace {

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const int kKills = 200;
// Save k (1 to kSaves) is made in tick 2k + 1, while the hero walks right.
const int kSaves = 30;

std::string savingInput() {
	std::string input = "at 1 press right\n";
	for (int k = 1; k <= kSaves; ++k) {
		input += "at " + std::to_string(2 * k) + " tap backspace\n";
	}
	return input;
}

class KilledSaves : public testing::Test {
protected:
	TempDir work;

	std::vector<std::string> args(int ticks) const {
		return { "--datapath=" + kSampleData, "--musicpath=" + work.path(), "--savepath=" + work.path(),
			"--input=" + work.file("input.txt"), "--ticks=" + std::to_string(ticks + kOpeningFrames), "--seed=7" };
	}

	std::string slot() const {
		return work.file("corvane.001");
	}

	// Starts qxrun (through the build's emulator) with its output thrown away.
	pid_t start(int ticks) const {
		std::vector<std::string> words = emulatorWords();
		words.push_back(kQxrunProgram);
		for (const std::string &a : args(ticks)) {
			words.push_back(a);
		}
		const pid_t pid = fork();
		if (pid == 0) {
			const int null = open("/dev/null", O_WRONLY);
			dup2(null, 1);
			dup2(null, 2);
			setenv("SDL_VIDEODRIVER", "dummy", 1);
			setenv("SDL_AUDIODRIVER", "dummy", 1);
			std::vector<char *> argv;
			for (std::string &w : words) {
				argv.push_back(&w[0]);
			}
			argv.push_back(nullptr);
			execvp(argv[0], argv.data());
			_exit(127);
		}
		return pid;
	}
};

TEST_F(KilledSaves, ASaveKilledAtAnyInstantLeavesTheOldSlotOrTheNewOneWhole) {
	work.write("input.txt", kSkipTheOpeningFilm + shiftedInput(savingInput(), kOpeningFrames));
	// Every slot the runs write: the game after save k, from a run that ends there.
	std::set<std::vector<uint8_t>> written;
	// The first run also measures the start-up (the data loaded, the film
	// skipped, the first save): kills before it could never meet a save.
	long startMicroseconds = 0;
	for (int k = 1; k <= kSaves; ++k) {
		std::vector<std::string> argv = args(2 * k + 1);
		argv.insert(argv.begin(), kQxrunProgram);
		const auto begun = std::chrono::steady_clock::now();
		const ChildResult r = runChild(argv);
		if (k == 1) {
			startMicroseconds = (long)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count();
		}
		ASSERT_EQ(r.status, 0) << r.err;
		written.insert(readBytes(slot()));
	}
	ASSERT_EQ(written.size(), (size_t)kSaves) << "each save differs from the one before";

	// The length of a whole run, over which the kills are spread.
	const auto t0 = std::chrono::steady_clock::now();
	const pid_t whole = start(2 * kSaves + 2);
	int status = 0;
	ASSERT_EQ(waitpid(whole, &status, 0), whole);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	const long runMicroseconds = (long)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
	ASSERT_TRUE(written.count(readBytes(slot())));

	std::mt19937 rnd(2024);
	// Spread over the saves, from a little before the first one (start-up
	// times vary from run to run) to the end of the run.
	std::uniform_int_distribution<long> instant(MIN(startMicroseconds * 3 / 4, runMicroseconds / 2), runMicroseconds);
	int killedMidSave = 0;
	std::set<std::vector<uint8_t>> left;
	std::vector<uint8_t> before = readBytes(slot());
	for (int i = 0; i < kKills; ++i) {
		SCOPED_TRACE("kill " + std::to_string(i));
		const pid_t pid = start(2 * kSaves + 2);
		ASSERT_GT(pid, 0);
		std::this_thread::sleep_for(std::chrono::microseconds(instant(rnd)));
		kill(pid, SIGKILL);
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		const std::vector<uint8_t> after = readBytes(slot());
		ASSERT_TRUE(after == before || written.count(after)) << "a slot of " << after.size() << " bytes that no save wrote";
		// A kill between the new file's creation and its rename leaves it behind.
		if (unlink((slot() + ".tmp").c_str()) == 0) {
			++killedMidSave;
		}
		left.insert(after);
		before = after;
	}
	RecordProperty("kills_inside_a_save", killedMidSave);
	RecordProperty("slots_left", (int)left.size());
	EXPECT_GE(killedMidSave, kKills / 20) << "the kills must fall inside saves, not only between them";

	// Every slot a kill left loads.
	for (const std::vector<uint8_t> &s : left) {
		work.write("corvane.001", s);
		work.write("load.txt", kSkipTheOpeningFilm + shiftedInput("at 2 tap tab\n", kOpeningFrames));
		const ChildResult r = runChild({ kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + work.path(),
			"--savepath=" + work.path(), "--input=" + work.file("load.txt"), "--ticks=6", "--debug=info" });
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_NE(r.out.find("Loaded state from slot 1 scene '_01.SCN'"), std::string::npos) << r.out;
		EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
	}
}

} // namespace
