// A save reaches the card before it is reported: the new slot is flushed,
// renamed over the old one, and the directory that holds the rename is
// flushed. No file system at hand fails a flush on demand, so this program's
// own fsync stands in front of the C library's: it notes what each call
// flushes and passes it on to the kernel, or fails it (EIO) as a worn card
// would.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "slot_fixtures.h"

namespace {

struct Flush {
	std::string path;
	// Whether the slot and its temporary file were there at the call.
	bool slotThere;
	bool tempThere;
};

std::vector<Flush> g_flushes;
// The slot the calls are watched for; empty: fsync only passes calls on.
std::string g_watchedSlot;
// The index of the call that fails, or -1.
int g_failingFlush = -1;

bool exists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

} // namespace

extern "C" int fsync(int fd) {
	if (!g_watchedSlot.empty()) {
		char link[64];
		char target[PATH_MAX];
		snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
		const ssize_t n = readlink(link, target, sizeof(target) - 1);
		const std::string path = n > 0 ? std::string(target, n) : std::string();
		g_flushes.push_back({ path, exists(g_watchedSlot), exists(g_watchedSlot + ".tmp") });
		if ((int)g_flushes.size() - 1 == g_failingFlush) {
			errno = EIO;
			return -1;
		}
	}
	return (int)syscall(SYS_fsync, fd);
}

namespace {

class SaveFlush : public SaveFailure {
protected:
	std::string savesDir;

	void SetUp() override {
		SaveFailure::SetUp();
		char real[PATH_MAX];
		ASSERT_NE(realpath(saves.path().c_str(), real), nullptr);
		savesDir = real;
		g_watchedSlot = slotPath(1);
		g_flushes.clear();
	}

	void TearDown() override {
		g_watchedSlot.clear();
		g_failingFlush = -1;
		SaveFailure::TearDown();
	}

	// Saves with the debug trace on: the trace and the warnings, in that order.
	std::string save() {
		DebugMaskScope mask(DBG_INFO);
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		g->saveState(1);
		const std::string err = testing::internal::GetCapturedStderr();
		return testing::internal::GetCapturedStdout() + err;
	}
};

TEST_F(SaveFlush, TheNewSlotIsFlushedThenRenamedAndTheDirectoryFlushedBeforeTheSaveIsReported) {
	const std::string err = save();
	EXPECT_NE(err.find("Saved state to slot 1"), std::string::npos) << err;
	ASSERT_EQ(g_flushes.size(), 2u);
	EXPECT_EQ(g_flushes[0].path, savesDir + "/corvane.001.tmp");
	EXPECT_TRUE(g_flushes[0].tempThere) << "the new slot is flushed before it is renamed";
	EXPECT_EQ(g_flushes[1].path, savesDir);
	EXPECT_TRUE(g_flushes[1].slotThere && !g_flushes[1].tempThere) << "the directory is flushed after the rename";
	EXPECT_TRUE(readBytes(slotPath(1)) == slotBytes(contentsOf(g)));
}

TEST_F(SaveFlush, AFailedFlushOfTheNewSlotIsAFailedSaveThatKeepsTheOldSlot) {
	g_failingFlush = 0;
	const std::string err = save();
	expectPreviousSlotKept(err);
	EXPECT_EQ(err.find("Saved state"), std::string::npos) << err;
	EXPECT_EQ(g_flushes.size(), 1u) << "nothing is renamed after the failure";
	EXPECT_FALSE(exists(slotPath(1) + ".tmp")) << "the unflushed file is removed";
}

// The rename is done by then, and may not survive a power cut: the player
// is told that the save did not succeed.
TEST_F(SaveFlush, AFailedFlushOfTheDirectoryIsAFailedSave) {
	g_failingFlush = 1;
	const std::string err = save();
	EXPECT_NE(err.find("WARNING: Unable to save game state to file '" + slotPath(1) + "'!\n"), std::string::npos) << err;
	EXPECT_EQ(err.find("Saved state"), std::string::npos) << err;
	EXPECT_EQ(g_flushes.size(), 2u);
	EXPECT_FALSE(exists(slotPath(1) + ".tmp"));
}

} // namespace
