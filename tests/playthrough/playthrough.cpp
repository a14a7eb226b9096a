/*
 * Drives the runner through the shell and reads its results back from files. A fresh temporary
 * directory per test holds the input script, both captured outputs and the screenshots, and
 * doubles as save and music path. play() fills it, so shot() works only for frames that an earlier
 * play() in the same test asked for; TearDown() deletes it all.
 */
#include "playthrough.h"
#include "support/opening.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleData = QX_BINARY_DIR "/game/data";

} // namespace

void Playthrough::SetUp() {
	std::string templ = (fs::temp_directory_path() / "qxplay-XXXXXX").string();
	ASSERT_NE(mkdtemp(&templ[0]), nullptr);
	dir = templ;
}

void Playthrough::TearDown() {
	std::error_code ec;
	fs::remove_all(dir, ec);
}

std::string Playthrough::play(const std::string &input, int ticks, const std::vector<int> &shots, bool device,
	const std::string &options) {
	// The unnamed stream closes at the end of this statement, so the script is complete on disk
	// before the runner starts.
	std::ofstream(dir + "/input.txt") << (watchTheOpening ? "" : kSkipTheOpeningFilm) << input;
	std::ostringstream cmd;
	cmd << programCommand(kQxrunProgram) << " --datapath=" << (dataDir.empty() ? kSampleData : dataDir) << " --savepath=" << dir << " --musicpath=" << dir
		<< " --ticks=" << ticks << " --input=" << dir << "/input.txt --screenshot-dir=" << dir
		<< (device ? "" : " --full-size");
	for (size_t i = 0; i < shots.size(); ++i) {
		cmd << (i ? "," : " --screenshots=") << shots[i];
	}
	cmd << " " << options << " > " << dir << "/summary.txt 2> " << dir << "/stderr.txt";
	// These checks don't stop the test: after a failed run the caller still gets whatever summary
	// was written.
	EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
	std::ifstream err(dir + "/stderr.txt");
	const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
	EXPECT_EQ(errors, "");
	std::ifstream in(dir + "/summary.txt");
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RgbImage Playthrough::shot(int frame) {
	char name[32];
	// Frame 54 is read from "/tick-0054.png".
	snprintf(name, sizeof(name), "/tick-%04d.png", frame);
	RgbImage image;
	EXPECT_TRUE(readPng(dir + name, &image)) << name;
	return image;
}

std::string objectState(const std::string &summary, const std::string &name) {
	// The dot doesn't match a line break, so state and mode come from the same object's line.
	const std::regex line("object \\d+ '" + name + "' class '\\w+' (state -?\\d+ (?:x -?\\d+ y -?\\d+|not placed yet)) .* (mode \\d+)");
	std::smatch m;
	for (std::sregex_iterator it(summary.begin(), summary.end(), line), end; it != end; ++it) {
		return (*it)[1].str() + " " + (*it)[2].str();
	}
	return "no object " + name;
}

int mismatches(const Look &look, const RgbImage &source, int sx, int sy, int w, int h, int x, int y) {
	int n = 0;
	for (int j = 0; j < h; ++j) {
		for (int i = 0; i < w; ++i) {
			const uint32 p = source.pixel(sx + i, sy + j);
			// Adds 1 for each differing pixel; source pixels of value 0 never count.
			n += p != 0 && look.at(x + i, y + j) != p;
		}
	}
	return n;
}

RgbImage generatedImage(const std::string &path) {
	RgbImage image;
	EXPECT_TRUE(readPng(QX_BINARY_DIR "/game/generated/" + path, &image)) << path;
	return image;
}
