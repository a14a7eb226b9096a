/*
 * Checks how game file names become paths and how FileSystem finds them in a scanned directory
 * tree. Most tests build a TempTree first and construct the FileSystem afterwards, because the
 * file list is already filled once the constructor returns. Lookups then go through existFile,
 * openFile or contentOf, and a few tests read the scanned list in _impl directly. FileHolder is
 * tested last, as the scoped way to open a file.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "files/fs.h"
#include "files/fs_impl.h"

namespace {

struct TempTree {
	std::string root;
	TempTree() {
		char tmpl[] = "/tmp/qx_fs_XXXXXX";
		root = mkdtemp(tmpl);
	}
	~TempTree() {
		// The tree may hold nested directories and links; rm -rf removes the links themselves
		// without following them.
		const std::string cmd = "rm -rf '" + root + "'";
		if (system(cmd.c_str()) != 0) {
			ADD_FAILURE() << "cannot remove " << root;
		}
	}
	// Makes one level only and ignores failure, so parents have to be created first.
	void dir(const std::string &rel) {
		mkdir((root + "/" + rel).c_str(), 0755);
	}
	void file(const std::string &rel, const std::string &content) {
		std::ofstream(root + "/" + rel, std::ios::binary) << content;
	}
	// The target is stored as given, so a relative one is resolved from the directory holding the
	// link.
	void link(const std::string &target, const std::string &rel) {
		ASSERT_EQ(symlink(target.c_str(), (root + "/" + rel).c_str()), 0);
	}
};

// Gives a marker for a file that is not found, which keeps it distinct from an empty file.
std::string contentOf(FileSystem &fs, const char *name) {
	File *f = fs.openFile(name, false);
	if (!f) {
		return "<missing>";
	}
	std::string s(f->size(), 0);
	f->read(&s[0], s.size());
	fs.closeFile(f);
	return s;
}

TEST(FixPath, TranslatesGameNames) {
	// A leading "..\" is dropped, other names go under SCN/, and backslashes turn into slashes.
	// Case is left alone here; matching it is the lookup's work.
	struct Case {
		const char *name, *expected;
	} cases[] = {
		{ "..\\wgp\\title.bmp", "wgp/title.bmp" },
		{ "PIC4.SCN", "SCN/PIC4.SCN" },
		{ "..\\corvane.ovr", "corvane.ovr" },
		{ "sub\\name", "SCN/sub/name" },
		{ "..", "" },
	};
	for (const Case &c : cases) {
		char *p = fixPath(c.name);
		ASSERT_NE(p, nullptr);
		EXPECT_STREQ(p, c.expected) << c.name;
		// The caller owns the returned string and releases it with free.
		free(p);
	}
}

TEST(FileSystem, FindsFilesWhateverTheirCase) {
	TempTree t;
	t.dir("wgp");
	t.dir("SCN");
	t.dir("SCN/sub");
	t.file("wgp/title.bmp", "title");
	t.file("SCN/PIC4.SCN", "pic4");
	t.file("SCN/sub/name", "nested");
	t.file("corvane.ovr", "ovr");
	FileSystem fs(t.root.c_str());
	EXPECT_EQ(contentOf(fs, "..\\WGP\\TITLE.BMP"), "title");
	EXPECT_EQ(contentOf(fs, "pic4.scn"), "pic4");
	EXPECT_EQ(contentOf(fs, "sub\\name"), "nested");
	EXPECT_EQ(contentOf(fs, "..\\corvane.ovr"), "ovr");
	EXPECT_TRUE(fs.existFile("..\\Corvane.OVR"));
	// Names without ".." live under the scene directory.
	EXPECT_FALSE(fs.existFile("corvane.ovr"));
}

TEST(FileSystem, HiddenFilesAndDirectoriesAreNeverFound) {
	TempTree t;
	t.dir("SCN");
	t.dir(".hidden");
	t.file(".hidden/a", "a");
	t.file("SCN/.b", "b");
	t.file(".c", "c");
	FileSystem fs(t.root.c_str());
	EXPECT_FALSE(fs.existFile("..\\.hidden\\a"));
	EXPECT_FALSE(fs.existFile(".b"));
	EXPECT_FALSE(fs.existFile("..\\.c"));
}

TEST(FileSystem, NamesDifferingOnlyByCaseGiveTheFirstInScanOrder) {
	TempTree t;
	t.dir("SCN");
	t.file("SCN/a.scn", "lower");
	t.file("SCN/A.SCN", "upper");
	FileSystem fs(t.root.c_str());
	// Two entries show that the disk kept both names apart, which needs a case-sensitive file
	// system.
	ASSERT_EQ(fs._impl->_fileCount, 2);
	const std::string first = fs._impl->_fileList[0];
	// The scan order is up to the system, so the expected content is derived from whichever name
	// landed first in the list.
	const std::string expected = first.substr(first.size() - 5) == "a.scn" ? "lower" : "upper";
	EXPECT_EQ(contentOf(fs, "A.scn"), expected);
}

TEST(FileSystem, MissingFilesReportTheNameAsGiven) {
	TempTree t;
	FileSystem fs(t.root.c_str());
	testing::internal::CaptureStderr();
	EXPECT_EQ(fs.openFile("..\\Nope.WGP", true), nullptr);
	// With false as second argument a missing file is silent, so only the first name shows up in
	// the captured text.
	EXPECT_EQ(fs.openFile("quiet", false), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Unable to open '..\\Nope.WGP'!\n");
	fs.closeFile(nullptr);
}

TEST(FileSystem, AMissingDataDirectoryGivesAnEmptyList) {
	FileSystem fs("/nonexistent/qx/data");
	EXPECT_EQ(fs._impl->_fileCount, 0);
	EXPECT_FALSE(fs.existFile("-01.SCN"));
}

TEST(FileSystem, ALinkToAParentIsScannedOnce) {
	TempTree t;
	t.dir("SCN");
	t.dir("SCN/deep");
	t.file("SCN/deep/x.scn", "x");
	// Relative to SCN/deep this leads back to SCN, and the next link leads to the root. Followed
	// blindly, either would make the scan loop or list x.scn more than once.
	t.link("..", "SCN/deep/up");
	t.link(t.root, "SCN/root");
	FileSystem fs(t.root.c_str());
	EXPECT_EQ(fs._impl->_fileCount, 1);
	EXPECT_EQ(contentOf(fs, "deep\\x.scn"), "x");
}

TEST(FileSystem, LinkedFilesAreFoundThroughTheirLinks) {
	TempTree t;
	t.dir("SCN");
	t.file("real.scn", "real");
	t.link(t.root + "/real.scn", "SCN/alias.scn");
	FileSystem fs(t.root.c_str());
	EXPECT_EQ(contentOf(fs, "alias.scn"), "real");
}

TEST(FileSystem, PathsTooLongForTheScanBufferAreSkippedNotCut) {
	TempTree t;
	t.dir("SCN");
	std::string rel = "SCN";
	// Nest directories until the full path passes 511 characters.
	while (t.root.size() + rel.size() < 500) {
		// Adds 21 characters a round. The root has 17 and "SCN" 3, so 23 rounds bring the sum from
		// 20 to 503; the short file's full path is then 506 long and the long one's 545.
		rel += "/dddddddddddddddddddd";
		t.dir(rel);
	}
	const std::string shortName = rel + "/a";
	const std::string longName = rel + "/" + std::string(40, 'f');
	t.file(shortName, "fits");
	t.file(longName, "too long");
	// These two guard the set-up itself: one path must fit in 512 bytes with its terminator and
	// the other must not.
	ASSERT_LT(t.root.size() + 1 + shortName.size(), 512u);
	ASSERT_GE(t.root.size() + 1 + longName.size(), 512u);
	FileSystem fs(t.root.c_str());
	EXPECT_EQ(fs._impl->_fileCount, 1);
	for (int i = 0; i < fs._impl->_fileCount; ++i) {
		EXPECT_LT(strlen(fs._impl->_fileList[i]), 512u);
	}
}

TEST(FileHolder, ClosesOnScopeExit) {
	TempTree t;
	t.dir("SCN");
	t.file("SCN/a.scn", "xy");
	FileSystem fs(t.root.c_str());
	{
		FileHolder fh(fs, "A.SCN");
		ASSERT_TRUE(fh.isOpen());
		EXPECT_EQ(fh->readByte(), 'x');
	}
	testing::internal::CaptureStderr();
	{
		FileHolder fh(fs, "b.scn");
		EXPECT_FALSE(fh.isOpen());
	}
	// A holder on a missing file reports it, like openFile with true.
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to open 'b.scn'"), std::string::npos);
}

} // namespace
