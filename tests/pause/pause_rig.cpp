/*
 * Each play runs the headless runner as a child process on files named after its tag, and shot
 * then reads back the pictures that run left, so it must follow a play with the same tag. Callers
 * count in the game's ticks; kOpeningFrames is added on the way in and again when a picture is
 * looked up. The text helpers compare summaries and rewrite input scripts.
 */
#include "pause_rig.h"
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include "support/opening.h"

namespace {

const std::string kSampleData = QX_BINARY_DIR "/game/data";

} // namespace

void PauseRig::SetUp() {
	saveDir = work.file("saves");
	mkdir(saveDir.c_str(), 0700);
}

RunnerRun PauseRig::play(const std::string &input, int ticks, const std::vector<int> &shots, const std::string &tag,
	const std::vector<std::string> &options) {
	work.write("input-" + tag + ".txt", kSkipTheOpeningFilm + shiftedInput(input, kOpeningFrames));
	const std::string shotDir = work.file("shots-" + tag);
	std::vector<std::string> argv = { kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + work.path(),
		"--savepath=" + saveDir, "--input=" + work.file("input-" + tag + ".txt"), "--ticks=" + std::to_string(ticks + kOpeningFrames),
		"--full-size", "--screenshot-dir=" + shotDir, "--debug=info", "--summary=" + work.file("summary-" + tag + ".txt") };
	if (!shots.empty()) {
		std::string list;
		for (int t : shots) {
			list += (list.empty() ? "" : ",") + std::to_string(t + kOpeningFrames);
		}
		argv.push_back("--screenshots=" + list);
	}
	// Further options come last, behind the rig's own: a test that passes another --savepath or
	// --musicpath relies on the later one winning.
	argv.insert(argv.end(), options.begin(), options.end());
	const ChildResult r = runChild(argv);
	RunnerRun run;
	run.status = r.status;
	run.out = r.out;
	run.err = r.err;
	run.summary = readText(work.file("summary-" + tag + ".txt"));
	return run;
}

RgbImage PauseRig::shot(const std::string &tag, int tick) {
	char name[32];
	snprintf(name, sizeof(name), "/tick-%04d.png", tick + kOpeningFrames);
	RgbImage image;
	// EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
	// caller still gets an image.
	EXPECT_TRUE(readPng(work.file("shots-" + tag) + name, &image)) << tag << name;
	return image;
}

std::string readText(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesStartingWith(const std::string &text, const std::string &start) {
	std::vector<std::string> lines;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, start.size(), start) == 0) {
			lines.push_back(line);
		}
	}
	return lines;
}

std::string withoutClock(const std::string &summary) {
	std::istringstream in(summary);
	std::ostringstream out;
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, 5, "tick ") != 0 && line.compare(0, 5, "time ") != 0) {
			out << line << "\n";
		}
	}
	return out.str();
}

std::string withPanelAt(const std::string &input, int at, const std::string &resume) {
	std::istringstream in(input);
	std::ostringstream before, after;
	std::string line;
	while (std::getline(in, line)) {
		int t = 0;
		size_t used = 0;
		// %zn stores the characters read without adding to sscanf's count. With `at` 101, "at 279
		// release left" gives used = 3, and substr(6) keeps " release left" behind the new 280.
		if (line.compare(0, 3, "at ") == 0 && sscanf(line.c_str() + 3, "%d%zn", &t, &used) == 1 && t > at) {
			after << "at " << t + 1 << line.substr(3 + used) << "\n";
		} else {
			before << line << "\n";
		}
	}
	// Events at `at` itself stay ahead of the Escape; those from at + 1 move to at + 2, behind the
	// resume.
	return before.str() + "at " + std::to_string(at) + " tap escape\nat " + std::to_string(at + 1) + " " + resume + "\n" + after.str();
}
