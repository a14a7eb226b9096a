// The command line of the real qx: anything but the three path options prints
// the usage text and ends at once, before any window or game exists.
#include <gtest/gtest.h>
#include <string>
#include "loop_fixtures.h"

namespace {

const char kUsage[] =
	"Corvane Velmorth\n"
	"Usage: qx [OPTIONS]...\n"
	"  --datapath=PATH   Path to data files (default 'DATA')\n"
	"  --savepath=PATH   Path to save files (default '.')\n"
	"  --musicpath=PATH  Path to music files (default 'MUSIC')\n";

TEST(QxCommandLine, UnknownArgumentsPrintTheUsageAndEndWithStatusZero) {
	const char *bad[] = { "--help", "x", "--", "--datapath", "--DATAPATH=x", "datapath=x" };
	for (const char *arg : bad) {
		const ChildResult r = runChild({ kQxProgram, "--datapath=/nonexistent", arg });
		EXPECT_EQ(r.status, 0) << arg;
		EXPECT_EQ(r.out, kUsage) << arg;
		// No game was created: it would have reported the missing start-up scene.
		EXPECT_EQ(r.err, "") << arg;
	}
}

TEST(QxCommandLine, TheLastDataPathIsTheOneUsed) {
	TempDir data;
	// Had this directory been used, its empty scene would be the fault reported.
	writeScene(data, "_01", 0);
	const ChildResult r = runChild({ kQxProgram, "--datapath=" + data.path(), "--datapath=/nonexistent/qx",
		"--savepath=/nonexistent/qx", "--musicpath=" });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out.find("Usage"), std::string::npos);
	EXPECT_EQ(r.err, "ERROR: Unable to find startup scene file!\n"
		"'/nonexistent/qx' is not a directory: give the game's data folder with --datapath=PATH\n");
}

} // namespace
