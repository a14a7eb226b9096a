// The save directory is made with its parents: every missing part with the
// mode asked for, the existing ones left as they are, and the reason when a
// part is no directory.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include "startup/make_dirs.h"

namespace {

namespace fs = std::filesystem;

class MakeDirectories : public testing::Test {
protected:
	std::string root;

	void SetUp() override {
		std::string templ = (fs::temp_directory_path() / "qxdirs-XXXXXX").string();
		ASSERT_NE(mkdtemp(&templ[0]), nullptr);
		root = templ;
	}
	void TearDown() override {
		std::error_code ec;
		fs::remove_all(root, ec);
	}

	static unsigned modeOf(const std::string &path) {
		struct stat st;
		return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0xFFFFu;
	}
};

TEST_F(MakeDirectories, EveryMissingPartIsMadePrivate) {
	const mode_t before = umask(022);
	ASSERT_EQ(0700u, modeOf(root));
	chmod(root.c_str(), 0755);
	int reason = 0;
	// Doubled and trailing slashes name the same directories.
	EXPECT_TRUE(makeDirectories((root + "/a//b/c/").c_str(), 0700, &reason)) << strerror(reason);
	umask(before);
	EXPECT_EQ(0755u, modeOf(root)) << "an existing part keeps its mode";
	for (const char *part : { "/a", "/a/b", "/a/b/c" }) {
		EXPECT_EQ(0700u, modeOf(root + part)) << part;
	}
}

TEST_F(MakeDirectories, AnExistingDirectoryIsAllRight) {
	int reason = 0;
	EXPECT_TRUE(makeDirectories(root.c_str(), 0700, &reason));
	const std::string relative = fs::relative(root, fs::current_path()).string();
	EXPECT_TRUE(makeDirectories(relative.c_str(), 0700, &reason)) << relative;
}

TEST_F(MakeDirectories, APathThatCannotBeADirectorySaysWhy) {
	std::ofstream(root + "/file") << "not a directory";
	const struct {
		std::string path;
		int reason;
	} cases[] = {
		{ root + "/file", ENOTDIR },
		{ root + "/file/below", ENOTDIR },
		{ "", ENOENT },
		{ root + "/" + std::string(5000, 'x'), ENAMETOOLONG },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path.substr(0, 80));
		int reason = 0;
		EXPECT_FALSE(makeDirectories(c.path.c_str(), 0700, &reason));
		EXPECT_EQ(c.reason, reason) << strerror(reason);
	}
}

} // namespace
