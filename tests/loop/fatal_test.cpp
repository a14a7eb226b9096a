// Faults in the data end the real programs in an orderly way: the reason on
// standard error and status 1. Under AddressSanitizer a leak or a double free
// on the way out would end the child otherwise.
#include <gtest/gtest.h>
#include <string>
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
	EXPECT_EQ(r.err, "ERROR: Unable to find startup scene file!\n");
}

TEST_P(FatalFault, ASceneWithoutObjects) {
	writeScene(data, "_01", 0);
	const ChildResult r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "ERROR: _sceneObjectsCount != 0!\n");
}

TEST_P(FatalFault, ASceneThatCannotBeCompleted) {
	writeScene(data, "_01");
	data.write("SCN/_01.SCN", "Screen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\_01.mov\r\n..\\mov\\gone.mov\r\nMoviesEnd\r\nEnd\r\n");
	const ChildResult r = run();
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "ERROR: Unable to open '..\\mov\\gone.mov'!\n")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, FatalFault, testing::Values(Program{ "qx", kQxProgram }, Program{ "qxrun", kQxrunProgram }),
	[](const testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

} // namespace
