// A save replaces its slot whole or not at all.
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "slot_fixtures.h"

namespace {

// Saves over existing slots and makes saves fail at several points: while writing, when creating
// the temporary file, at the bag size check and for want of a directory. After each, the tests
// look at the slot's bytes, the warnings or the directory's contents. listDir serves the last of
// these: it sorts the names because readdir promises no order, and it returns an empty list for a
// directory that cannot be opened.
std::vector<std::string> listDir(const std::string &path) {
	std::vector<std::string> names;
	if (DIR *d = opendir(path.c_str())) {
		while (dirent *e = readdir(d)) {
			const std::string name = e->d_name;
			if (name != "." && name != "..") {
				names.push_back(name);
			}
		}
		closedir(d);
	}
	std::sort(names.begin(), names.end());
	return names;
}

TEST_F(SaveTest, ASaveReplacesTheSlotAndLeavesNoOtherFile) {
	fillState(g);
	g->saveState(1);
	// Makes the two saves differ, so a second save that left the first file in place would be
	// caught.
	g->_varsTable[0] = 123;
	g->saveState(1);
	EXPECT_TRUE(readBytes(slotPath(1)) == slotBytes(contentsOf(g)));
	EXPECT_EQ(listDir(saves.path()), std::vector<std::string>{ "corvane.001" });
}

// The file size limit makes the writes fail past 4096 bytes, as a full disk would.
TEST_F(SaveFailure, AWriteThatFailsKeepsThePreviousSlot) {
	const std::string errPath = saves.file("stderr");
	// The lowered limit and the redirected stderr stay in the child, so the test program itself is
	// not affected.
	const pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		// By default this signal ends the process; ignored, it lets the write return an error that
		// saveState can handle.
		signal(SIGXFSZ, SIG_IGN);
		if (!freopen(errPath.c_str(), "w", stderr)) {
			_exit(2);
		}
		struct rlimit limit;
		getrlimit(RLIMIT_FSIZE, &limit);
		limit.rlim_cur = 4096;
		setrlimit(RLIMIT_FSIZE, &limit);
		g->saveState(1);
		// Leaves at once, so the child neither goes on with the remaining tests nor runs the
		// parent's exit handlers.
		_exit(0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	const std::vector<uint8_t> err = readBytes(errPath);
	// The error file lies in the save directory and has to go before the listing below, which
	// expects the slot alone.
	unlink(errPath.c_str());
	expectPreviousSlotKept(std::string(err.begin(), err.end()));
	EXPECT_EQ(listDir(saves.path()), std::vector<std::string>{ "corvane.001" }) << "the partial file is removed";
}

TEST_F(SaveFailure, ATemporaryFileThatCannotBeMadeKeepsThePreviousSlot) {
	// A directory under the temporary file's name keeps saveState from opening that file for
	// writing.
	const std::string blocker = slotPath(1) + ".tmp";
	ASSERT_EQ(mkdir(blocker.c_str(), 0755), 0);
	testing::internal::CaptureStderr();
	g->saveState(1);
	expectPreviousSlotKept(testing::internal::GetCapturedStderr());
	struct stat st;
	EXPECT_EQ(stat(blocker.c_str(), &st), 0) << "what stood in the way is not removed";
	rmdir(blocker.c_str());
}

TEST_F(SaveFailure, ABagOf65535BytesIsNotSaved) {
	emptyBag(g);
	addBagObject(g, "BIG", 40000, 3);
	// 40000 + 25535 = 65535, the first total refused; the 25534 set below gives 65534, which is
	// saved and loaded back.
	addBagObject(g, "HUGE", 25535, 4);
	testing::internal::CaptureStderr();
	g->saveState(1);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err.find("ERROR: saved bag data size < 65535!\n"), 0u) << err;
	expectPreviousSlotKept(err);

	g->_bagObjectsTable[1].dataSize = 25534;
	const SlotContents saved = contentsOf(g);
	g->saveState(1);
	EXPECT_TRUE(readBytes(slotPath(1)) == slotBytes(saved));
	// Emptied so that both objects found afterwards must have come from the slot.
	emptyBag(g);
	g->loadState(1, false);
	EXPECT_EQ(g->_bagObjectsCount, 2);
	EXPECT_EQ(g->_bagObjectsTable[1].dataSize, 25534u);
	EXPECT_EQ(slotDifferences(saved, contentsOf(g)), "");
}

TEST_F(SaveTest, AMissingSaveDirectoryOnlyWarns) {
	const std::string missing = saves.file("absent");
	GameRig other(data.path(), missing);
	fillState(other.game.get());
	testing::internal::CaptureStderr();
	other.game->saveState(12);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unable to save game state to file '" + missing + "/corvane.012'!\n");
	// Nothing was created on the way, not even the absent directory.
	EXPECT_EQ(listDir(saves.path()), std::vector<std::string>{});
}

} // namespace
