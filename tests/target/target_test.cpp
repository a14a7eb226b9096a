// The handheld's build against the desktop's: long play-throughs of the
// sample game with a fixed seed give the same frames byte for byte, on the
// whole picture and on the device screen, and the kit writes the same game
// data on both machines.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "support/child_process.h"
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = QX_BINARY_DIR "/game/data";
const std::string kMusic = QX_BINARY_DIR "/game/music";
const std::string kWalks = QX_SOURCE_DIR "/tests/playthrough/walks/";

std::string readAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Scratch {
	std::string path;
	Scratch() {
		std::string templ = (fs::temp_directory_path() / "qxtarget-XXXXXX").string();
		path = mkdtemp(&templ[0]) ? templ : "";
	}
	~Scratch() {
		std::error_code ec;
		fs::remove_all(path, ec);
	}
};

struct Walk {
	const char *name;
	const char *input; // a file of tests/playthrough/walks, or none
	int ticks;
};

class TargetAgainstDesktop : public testing::TestWithParam<Walk> {};

// Every fifth frame, both sizes: the scenes, the bag, a conversation and the
// hero's random looks around when he is left alone.
TEST_P(TargetAgainstDesktop, ALongPlayThroughGivesByteIdenticalFrames) {
	const Walk &w = GetParam();
	Scratch scratch;
	ASSERT_FALSE(scratch.path.empty());
	std::string shots;
	for (int t = 5; t <= w.ticks; t += 5) {
		shots += (shots.empty() ? "" : ",") + std::to_string(t);
	}
	const std::string machines[] = { "desktop", "target" };
	for (const std::string &m : machines) {
		for (const char *size : { "device", "full" }) {
			const std::string dir = scratch.path + "/" + m + "-" + size;
			fs::create_directories(dir);
			std::vector<std::string> argv = { m == "target" ? kQxrunProgram : QX_HOST_QXRUN, "--datapath=" + kData,
				"--musicpath=" + kMusic, "--savepath=" + dir, "--seed=4242", "--ticks=" + std::to_string(w.ticks),
				"--screenshots=" + shots, "--screenshot-dir=" + dir, "--summary=" + dir + "/summary.txt" };
			if (w.input[0]) {
				argv.push_back("--input=" + kWalks + w.input);
			}
			if (std::string(size) == "full") {
				argv.push_back("--full-size");
			}
			const ChildResult r = m == "target" ? runChild(argv) : runHostChild(argv);
			ASSERT_EQ(r.status, 0) << m << " " << size << ": " << r.err;
		}
	}
	for (const char *size : { "device", "full" }) {
		const std::string desktop = scratch.path + "/desktop-" + size;
		const std::string target = scratch.path + "/target-" + size;
		EXPECT_EQ(readAll(desktop + "/summary.txt"), readAll(target + "/summary.txt")) << size;
		int frames = 0;
		for (int t = 5; t <= w.ticks; t += 5) {
			char file[32];
			snprintf(file, sizeof(file), "/tick-%04d.png", t);
			const std::string name = file;
			const std::string expected = readAll(desktop + name);
			ASSERT_FALSE(expected.empty()) << size << name;
			// Both frames of a difference are kept with the other tests' evidence.
			if (expected != readAll(target + name)) {
				const std::string evidence = failureDirectory() + "/target-" + w.name + "-" + size;
				fs::create_directories(evidence);
				fs::copy_file(desktop + name, evidence + "/desktop-" + name.substr(1), fs::copy_options::overwrite_existing);
				fs::copy_file(target + name, evidence + "/target-" + name.substr(1), fs::copy_options::overwrite_existing);
				ADD_FAILURE() << size << " frame " << t << " differs; see " << evidence;
			}
			++frames;
		}
		EXPECT_EQ(frames, w.ticks / 5);
	}
}

INSTANTIATE_TEST_SUITE_P(Walks, TargetAgainstDesktop,
	testing::Values(Walk{ "house", "house.txt", 330 }, Walk{ "owl", "owl.txt", 260 }, Walk{ "idle", "", 600 }),
	[](const testing::TestParamInfo<Walk> &info) { return std::string(info.param.name); });

// The data step of a device build runs the desktop's qxkit: it must write
// what the target's own qxkit writes.
TEST(TargetKit, TheSampleGameDataIsTheSameFileForFileOnBothMachines) {
	const std::string desktop = QX_HOST_GAME_DIR "/data";
	int files = 0;
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(kData)) {
		if (!e.is_regular_file()) {
			continue;
		}
		const std::string rel = fs::relative(e.path(), kData).string();
		EXPECT_TRUE(readAll(e.path().string()) == readAll(desktop + "/" + rel)) << rel << " differs from the desktop's";
		++files;
	}
	int desktopFiles = 0;
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(desktop)) {
		desktopFiles += e.is_regular_file();
	}
	EXPECT_EQ(files, desktopFiles);
	EXPECT_GT(files, 20);
}

// The monkey soak on the handheld's machine, with the integer music decoder:
// 10,000 ticks of random keys, clicks, saves and loads end without a fault,
// after real saves and loads, in the very state the desktop's run ends in.
TEST(TargetMonkey, TenThousandTicksOfRandomPlayEndCleanAndAsOnTheDesktop) {
	Scratch scratch;
	ASSERT_FALSE(scratch.path.empty());
	std::string summaries[2];
	for (int m = 0; m < 2; ++m) {
		const std::string dir = scratch.path + (m == 0 ? "/desktop" : "/target");
		fs::create_directories(dir);
		const std::vector<std::string> argv = { m == 0 ? QX_HOST_QXRUN : kQxrunProgram, "--datapath=" + kData,
			"--musicpath=" + kMusic, "--savepath=" + dir, "--ticks=10000", "--monkey=1", "--debug=info",
			"--summary=" + dir + "/summary.txt" };
		const ChildResult r = m == 0 ? runHostChild(argv) : runChild(argv);
		ASSERT_EQ(r.status, 0) << r.err;
		summaries[m] = readAll(dir + "/summary.txt");
		if (m == 1) {
			EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
			EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
			EXPECT_GE(occurrencesOf(r.out, "Saved state to slot 1"), 5);
			EXPECT_GE(occurrencesOf(r.out, "Loaded state from slot 1 scene"), 5);
		}
	}
	EXPECT_EQ(summaries[1].find("summary\ntick "), 0u) << summaries[1];
	EXPECT_EQ(summaries[1], summaries[0]);
}

} // namespace
