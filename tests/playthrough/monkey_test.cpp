// A short monkey soak: the sample game played by random input for a few
// thousand ticks through the runner. In the sanitizer build the runner is
// built with AddressSanitizer and UndefinedBehaviorSanitizer, so a crash, a
// leak at exit or undefined behaviour fails the run. scripts/soak.sh plays
// the long one.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <gtest/gtest.h>
#include "playthrough.h"

namespace fs = std::filesystem;

namespace {

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSampleMusic = QX_BINARY_DIR "/game/music";

// The playthrough's directory of its own for the slots and the summary.
class Monkey : public Playthrough {
protected:
	ChildResult playMonkey(int seed, int ticks) {
		return runChild({ kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + kSampleMusic, "--savepath=" + dir,
			"--ticks=" + std::to_string(ticks), "--monkey=" + std::to_string(seed), "--summary=" + dir + "/summary.txt" });
	}
	std::string summary() const {
		std::ifstream in(dir + "/summary.txt");
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};

TEST_F(Monkey, RandomPlayWithSavesAndLoadsRunsToTheEndWithoutAnError) {
	const ChildResult r = playMonkey(1, 4000);
	EXPECT_EQ(r.status, 0) << r.err;
	// Warnings may come (a load before the first save); no fault of the game may.
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
	EXPECT_EQ(summary().find("summary\ntick 4001\n"), 0u) << summary();
	// The input really saved and restored the game, more than once.
	EXPECT_GE(occurrencesOf(r.out, "Saved state to slot 1"), 2) << r.out;
	EXPECT_GE(occurrencesOf(r.out, "Loaded state from slot 1 scene"), 2) << r.out;
}

TEST_F(Monkey, TheSameSeedPlaysTheSameGame) {
	ASSERT_EQ(playMonkey(7, 600).status, 0);
	const std::string first = summary();
	fs::remove_all(dir);
	fs::create_directories(dir);
	ASSERT_EQ(playMonkey(7, 600).status, 0);
	EXPECT_EQ(summary(), first);
	fs::remove_all(dir);
	fs::create_directories(dir);
	ASSERT_EQ(playMonkey(8, 600).status, 0);
	EXPECT_NE(summary(), first);
}

} // namespace
