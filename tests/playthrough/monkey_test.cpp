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
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSampleMusic = QX_BINARY_DIR "/game/music";

class Monkey : public testing::Test {
protected:
	std::string dir;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxmonkey-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		dir = templ;
	}
	void TearDown() override {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	ChildResult play(int seed, int ticks) {
		return runChild({ kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + kSampleMusic, "--savepath=" + dir,
			"--ticks=" + std::to_string(ticks), "--monkey=" + std::to_string(seed), "--summary=" + dir + "/summary.txt" });
	}
	std::string summary() const {
		std::ifstream in(dir + "/summary.txt");
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};

int countOf(const std::string &text, const std::string &part) {
	int n = 0;
	for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
		++n;
	}
	return n;
}

TEST_F(Monkey, RandomPlayWithSavesAndLoadsRunsToTheEndWithoutAnError) {
	const ChildResult r = play(1, 4000);
	EXPECT_EQ(r.status, 0) << r.err;
	// Warnings may come (a load before the first save); no fault of the game may.
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
	EXPECT_EQ(summary().find("summary\ntick 4001\n"), 0u) << summary();
	// The input really saved and restored the game, more than once.
	EXPECT_GE(countOf(r.out, "Saved state to slot 1"), 2) << r.out;
	EXPECT_GE(countOf(r.out, "Loaded state from slot 1 scene"), 2) << r.out;
}

TEST_F(Monkey, TheSameSeedPlaysTheSameGame) {
	ASSERT_EQ(play(7, 600).status, 0);
	const std::string first = summary();
	fs::remove_all(dir);
	fs::create_directories(dir);
	ASSERT_EQ(play(7, 600).status, 0);
	EXPECT_EQ(summary(), first);
	fs::remove_all(dir);
	fs::create_directories(dir);
	ASSERT_EQ(play(8, 600).status, 0);
	EXPECT_NE(summary(), first);
}

} // namespace
