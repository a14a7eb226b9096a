// Faults in the data end the real programs in an orderly way: the reason on
// standard error and status 1. Under AddressSanitizer a leak or a double free
// on the way out would end the child otherwise.
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include "loop_fixtures.h"

namespace {

struct Program {
	const char *name;
	std::string path;
};

class FatalFault : public testing::TestWithParam<Program> {
protected:
	TempDir data, saves;

	ChildResult run() {
		return runChild({ GetParam().path, "--datapath=" + data.path(), "--savepath=" + saves.path(),
			"--musicpath=" + saves.path() });
	}
};

bool contains(const std::string &text, const std::string &part) {
	return text.find(part) != std::string::npos;
}

TEST_P(FatalFault, NoStartupScene) {
	const ChildResult r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, noStartupSceneReport(data.path()));
}

TEST_P(FatalFault, ASceneWithoutObjects) {
	writeScene(data, "_01", 0);
	const ChildResult r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "ERROR: _sceneObjectsCount != 0!\n"
		"_01.SCN: the scene has no object; its Movies section must name at least one animation file with an object\n");
}

TEST_P(FatalFault, ASceneThatCannotBeCompleted) {
	writeScene(data, "_01");
	data.write("SCN/_01.SCN", "Screen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\_01.mov\r\n..\\mov\\gone.mov\r\nMoviesEnd\r\nEnd\r\n");
	const ChildResult r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "ERROR: Unable to open '..\\mov\\gone.mov'!\n")) << r.err;
}

// Told before the game starts, not at the first track or the first save.
TEST(QxPaths, AMissingMusicDirectoryAndASaveDirectoryThatCannotBeMadeAreToldAtStart) {
	TempDir data, saves;
	// A scene without objects ends the game once it has started.
	writeScene(data, "_01", 0);
	saves.write("file", "not a directory");
	const ChildResult r = runChild({ kQxProgram, "--datapath=" + data.path(), "--savepath=" + saves.path() + "/file",
		"--musicpath=" + saves.path() + "/none" });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "WARNING: Music directory '" + saves.path() + "/none' does not exist!\n"
		"The game plays without music: give the folder of its trackNN.ogg files with --musicpath=PATH\n"
		"WARNING: Save directory '" + saves.path() + "/file' cannot be created: Not a directory!\n"
		"Saving will fail: give a folder the game may write to with --savepath=PATH\n"
		"ERROR: _sceneObjectsCount != 0!\n"
		"_01.SCN: the scene has no object; its Movies section must name at least one animation file with an object\n");
}

// The first save must not fail on a folder nobody made, and the slots are the player's alone.
TEST(QxPaths, AMissingSaveDirectoryIsMadeWithItsParentsForThePlayerAlone) {
	TempDir data, saves;
	writeScene(data, "_01", 0);
	const std::string made = saves.path() + "/one/two";
	const ChildResult r = runChild({ kQxProgram, "--datapath=" + data.path(), "--savepath=" + made,
		"--musicpath=" + saves.path() });
	EXPECT_EQ(r.status, 1);
	// The scene's own fault only: nothing about the save directory.
	EXPECT_EQ(r.err.find("ERROR: _sceneObjectsCount != 0!\n"), 0u) << r.err;
	EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("Save directory"), std::string::npos) << r.err;
	for (const std::string &dir : { saves.path() + "/one", made }) {
		struct stat st;
		ASSERT_EQ(0, stat(dir.c_str(), &st)) << dir;
		EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
		EXPECT_EQ(0700u, (unsigned)(st.st_mode & 0777)) << dir;
	}
}

// Without a display nothing could be seen or heard and the player could not
// quit: the game ends at once and says what to try. The kill after a minute
// only keeps a game that runs on from hanging the suite.
TEST(QxWithoutADisplay, EndsWithTheReasonAndWhatToTry) {
	TempDir data, saves;
	writeScene(data, "_01");
	const std::string errPath = saves.path() + "/stderr";
	const int status = runShell("env -u DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
		programCommand(kQxProgram) + " --datapath='" + data.path() + "' --savepath='" + saves.path() + "' --musicpath='" +
		saves.path() + "' >/dev/null 2>'" + errPath + "'");
	std::ifstream in(errPath);
	const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(status, 1);
	EXPECT_EQ(err.find("ERROR: SystemStub_SDL::init() Unable to allocate _screen buffer!\nSDL: "), 0u) << err;
	EXPECT_TRUE(contains(err, "\nThe game cannot be shown: run it where a display is available, or without a picture on SDL's dummy video driver (SDL_VIDEODRIVER=dummy)\n")) << err;
}

INSTANTIATE_TEST_SUITE_P(Programs, FatalFault, testing::Values(Program{ "qx", kQxProgram }, Program{ "qxrun", kQxrunProgram }),
	[](const testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

} // namespace
