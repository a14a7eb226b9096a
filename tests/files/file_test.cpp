/*
 * Checks File's byte order, error flag, seeking and reopening against real temporary files.
 * TempFile supplies the starting bytes, and readAll fetches written ones through plain stdio, so
 * File's writing is not judged by its own reading.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "files/file.h"

namespace {

// Declare it before the File that opens it, so that the File is destroyed first and the path is
// unlinked afterwards.
struct TempFile {
	std::string path;
	explicit TempFile(const std::string &bytes) {
		char tmpl[] = "/tmp/qx_file_XXXXXX";
		const int fd = mkstemp(tmpl);
		path = tmpl;
		if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
			ADD_FAILURE() << "cannot write " << path;
		}
		::close(fd);
	}
	~TempFile() { unlink(path.c_str()); }
};

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string &path) {
	std::string s;
	FILE *fp = fopen(path.c_str(), "rb");
	int c;
	while (fp && (c = fgetc(fp)) != EOF) {
		s.push_back((char)c);
	}
	if (fp) {
		fclose(fp);
	}
	return s;
}

TEST(File, ReadsLittleEndianValuesByteByByte) {
	TempFile t(std::string("\x34\x12\x78\x56\x34\x12\xff", 7));
	File f;
	ASSERT_TRUE(f.open(t.path.c_str(), "rb"));
	EXPECT_EQ(f.readUint16LE(), 0x1234);
	EXPECT_EQ(f.readUint32LE(), 0x12345678u);
	// The top byte value must come back as 255, not as a negative number or an end-of-file mark.
	EXPECT_EQ(f.readByte(), 0xff);
	EXPECT_FALSE(f.ioErr());
}

TEST(File, WritesLittleEndianValues) {
	TempFile t("");
	{
		// The inner scope ends the File before its bytes are read back.
		File f;
		ASSERT_TRUE(f.open(t.path.c_str(), "wb"));
		f.writeUint32LE(0x12345678);
		f.writeUint16LE(0xABCD);
		f.writeByte(0x01);
		EXPECT_FALSE(f.ioErr());
	}
	EXPECT_EQ(readAll(t.path), std::string("\x78\x56\x34\x12\xcd\xab\x01", 7));
}

TEST(File, ShortReadsSetTheFlagUntilTheNextOpen) {
	TempFile t("abc");
	File f;
	ASSERT_TRUE(f.open(t.path.c_str(), "rb"));
	uint8 buf[4];
	EXPECT_EQ(f.read(buf, 4), 3u);
	EXPECT_TRUE(f.ioErr());
	// A read at the end gives nothing and leaves the flag set; only the second open clears it.
	EXPECT_EQ(f.read(buf, 1), 0u);
	EXPECT_TRUE(f.ioErr());
	ASSERT_TRUE(f.open(t.path.c_str(), "rb"));
	EXPECT_FALSE(f.ioErr());
	EXPECT_EQ(f.read(buf, 3), 3u);
	EXPECT_FALSE(f.ioErr());
	f.read(buf, 1);
	EXPECT_TRUE(f.ioErr());
}

TEST(File, SizeKeepsThePosition) {
	TempFile t("0123456789");
	File f;
	ASSERT_TRUE(f.open(t.path.c_str(), "rb"));
	f.seek(4, 0);
	EXPECT_EQ(f.size(), 10u);
	EXPECT_EQ(f.tell(), 4u);
	EXPECT_EQ(f.readByte(), '4');
	// Two back from the end is '8'; reading it moves to 9, and three back from there is '6'.
	f.seek(-2, 2);
	EXPECT_EQ(f.readByte(), '8');
	f.seek(-3, 1);
	EXPECT_EQ(f.readByte(), '6');
}

TEST(File, OpenOnAnOpenStreamClosesTheOldOne) {
	TempFile a("A");
	TempFile b("B");
	File f;
	ASSERT_TRUE(f.open(a.path.c_str(), "rb"));
	ASSERT_TRUE(f.open(b.path.c_str(), "rb"));
	EXPECT_EQ(f.readByte(), 'B');
	// A failed open also drops the old stream, so the size is 0 and not that of b.
	EXPECT_FALSE(f.open("/nonexistent/qx/file", "rb"));
	EXPECT_EQ(f.size(), 0u);
}

TEST(File, AClosedStreamIsHarmless) {
	File f;
	uint8 buf[2] = { 7, 7 };
	EXPECT_EQ(f.read(buf, 2), 0u);
	EXPECT_FALSE(f.ioErr());
	// The buffer keeps its 7 because nothing was read into it.
	EXPECT_EQ(buf[0], 7);
	EXPECT_EQ(f.size(), 0u);
	EXPECT_EQ(f.tell(), 0u);
	f.seek(10, 0);
	f.write(buf, 2);
	f.close();
	EXPECT_FALSE(f.ioErr());
}

} // namespace
