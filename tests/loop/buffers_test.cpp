/*
 * Tests the Game's work buffers, its file loading and its bitmap drawing. The WorkBuffers tests
 * allocate and free the shared buffers and call loadFile with and without a destination, where the
 * size argument gives the capacity or receives the length. The StretchBits tests draw a small
 * bitmap through win16_stretchBits and read the result back from the stub's picture and its count
 * of dirty rectangles. Refused calls throw CheckFailure.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "loop_fixtures.h"

namespace {

class WorkBuffers : public GameTest {
protected:
	// Tests ask for these files with backslashes, other letter case or no directory, so loadFile
	// has to map such names to the stored paths.
	void writeData() override {
		data.write("wgp/icon.bin", std::string("\x01\x02\x03\x04\x05", 5));
		data.write("SCN/EMPTY.DAT", "");
	}
};

TEST_F(WorkBuffers, AllocateGivesTheThreeBuffersAndFreeingTwiceIsHarmless) {
	g->allocateTables();
	ASSERT_NE(g->_tempDecodeBuffer, nullptr);
	ASSERT_NE(g->_bitmapBuffer0, nullptr);
	ASSERT_NE(g->_bitmapBuffer2, nullptr);
	// The whole size is usable (AddressSanitizer watches the last byte).
	g->_tempDecodeBuffer[65534] = 1;
	g->_bitmapBuffer0[kBitmapBufferDefaultSize - 1] = 1;
	g->_bitmapBuffer2[kBitmapBufferDefaultSize - 1] = 1;
	// Both views are pointed into the buffers by hand, so that deallocateTables has pointers to
	// clear.
	g->_bitmapBuffer1.bits = g->_bitmapBuffer2;
	g->_bitmapBuffer3.bits = g->_bitmapBuffer0 + kOffsetBitmapBits;

	g->deallocateTables();
	EXPECT_EQ(g->_tempDecodeBuffer, nullptr);
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
	EXPECT_EQ(g->_bitmapBuffer2, nullptr);
	EXPECT_EQ(g->_bitmapBuffer1.bits, nullptr) << "no view may point into a freed buffer";
	EXPECT_EQ(g->_bitmapBuffer3.bits, nullptr);
	g->deallocateTables();
	EXPECT_EQ(g->_bitmapBuffer0, nullptr);
}

TEST_F(WorkBuffers, LoadFileWithoutABufferReturnsABlockOfExactlyTheFileSize) {
	// Turns on the resource trace, whose exact line on standard output is checked below.
	DebugMaskScope mask(DBG_RES);
	uint32 size = 0;
	testing::internal::CaptureStdout();
	uint8 *p = g->loadFile("..\\WGP\\ICON.BIN", nullptr, &size);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Game::loadFile('..\\WGP\\ICON.BIN')\n");
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(size, 5u);
	EXPECT_EQ(memcmp(p, "\x01\x02\x03\x04\x05", 5), 0);
	// AddressSanitizer reports a read past the block: there is no slack.
	EXPECT_EQ(p[4], 5);
	// The caller owns a block that loadFile allocated and releases it with free.
	free(p);
}

TEST_F(WorkBuffers, LoadFileWithoutASizeArgumentStillReadsTheFile) {
	uint8 *p = g->loadFile("..\\wgp\\icon.bin");
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p[0], 1);
	free(p);
}

TEST_F(WorkBuffers, LoadFileOfAnEmptyFileGivesABlockOfItsOwn) {
	// Starts at 99 so that the expected 0 must have been written by the call. The block must be
	// non-null although malloc(0) may return null.
	uint32 size = 99;
	uint8 *p = g->loadFile("EMPTY.DAT", nullptr, &size);
	EXPECT_NE(p, nullptr);
	EXPECT_EQ(size, 0u);
	free(p);
}

TEST_F(WorkBuffers, LoadFileIntoABufferThatHoldsIt) {
	uint8 buf[8];
	memset(buf, 0xEE, sizeof(buf));
	// With a buffer, the size states its capacity on entry. 5 bytes for a 5-byte file is the
	// tightest fit that is accepted.
	uint32 size = 5;
	EXPECT_EQ(g->loadFile("..\\wgp\\icon.bin", buf, &size), buf);
	EXPECT_EQ(size, 5u);
	EXPECT_EQ(buf[4], 5);
	EXPECT_EQ(buf[5], 0xEE);
}

TEST_F(WorkBuffers, LoadFileRefusesAFileLargerThanItsBuffer) {
	uint8 buf[8];
	memset(buf, 0xEE, sizeof(buf));
	uint32 size = 4;
	testing::internal::CaptureStderr();
	EXPECT_THROW(g->loadFile("..\\wgp\\icon.bin", buf, &size), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"ERROR: File '..\\wgp\\icon.bin' does not fit in its buffer (5 bytes, 4 available)!\n");
	// The array has 8 bytes but only 4 were declared; the fifth must stay untouched.
	EXPECT_EQ(buf[4], 0xEE);
}

TEST_F(WorkBuffers, LoadFileIntoABufferOfUnknownCapacityIsRefused) {
	uint8 buf[8];
	testing::internal::CaptureStderr();
	// Without a size there is no capacity to compare with the file, so the call is refused even
	// though 5 bytes would fit in buf.
	EXPECT_THROW(g->loadFile("..\\wgp\\icon.bin", buf, nullptr), CheckFailure);
	testing::internal::GetCapturedStderr();
}

TEST_F(WorkBuffers, LoadFileOfAMissingFileIsReportedAndUnwinds) {
	testing::internal::CaptureStderr();
	EXPECT_THROW(g->loadFile("..\\wgp\\none.bin"), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Unable to open '..\\wgp\\none.bin'!\n");
}

class StretchBits : public GameTest {
protected:
	// A 100 x 20 bitmap whose stored row r (bottom-up) holds colour r + 1.
	std::vector<uint8> pixels = std::vector<uint8>(100 * 20);
	// Width and height are stored as last indices, 99 and 19, while the pitch is the full 100
	// bytes. SetUp fills in the pointer to the pixels.
	SceneBitmap bitmap = { 99, 19, 100, nullptr };

	void SetUp() override {
		GameTest::SetUp();
		rig->stub.init("test", kGameScreenWidth, kGameScreenHeight);
		uint8 pal[256 * 4] = {};
		for (int i = 0; i < 256; ++i) {
			// Only red is set, so a shown pixel gives back its index: colour 20 appears as
			// 0x140000, and shown() shifts it down to 20.
			pal[i * 4 + 2] = (uint8)i; // red = index
		}
		rig->stub.setPalette(pal, 256);
		for (int r = 0; r < 20; ++r) {
			memset(&pixels[r * 100], r + 1, 100);
		}
		bitmap.bits = pixels.data();
	}

	// The palette index shown at (x, y) of the current picture.
	int shown(int x, int y) {
		return (int)(rig->stub.currentPicture().pixel(x, y) >> 16);
	}
};

TEST_F(StretchBits, CopiesTheBitmapWithItsTopRowFirst) {
	// The arguments are height, width, y, x for the source, then the same for the destination.
	// Drawn at x 10, y 5, the last pixel lands at 10 + 99 = 109, 5 + 19 = 24.
	g->win16_stretchBits(&bitmap, 20, 100, 0, 0, 20, 100, 5, 10);
	EXPECT_EQ(shown(10, 5), 20) << "the last stored row is the top row";
	EXPECT_EQ(shown(109, 24), 1);
	EXPECT_EQ(shown(110, 24), 0);
	EXPECT_EQ(shown(10, 25), 0);
}

TEST_F(StretchBits, SourceRowsCountFromTheBottomOfTheBitmap) {
	// Source y 10 with height 10 selects stored rows 10 to 19, colours 11 to 20, and the highest
	// row is shown on top.
	g->win16_stretchBits(&bitmap, 10, 100, 10, 0, 10, 100, 0, 0);
	EXPECT_EQ(shown(0, 0), 20);
	EXPECT_EQ(shown(0, 9), 11);
}

TEST_F(StretchBits, ARectanglePastTheRightEdgeIsCut) {
	// Columns 600 to 699 are asked for, but only the 40 up to 639 are on the screen.
	g->win16_stretchBits(&bitmap, 20, 100, 0, 0, 20, 100, 0, 600);
	EXPECT_EQ(shown(600, 0), 20);
	EXPECT_EQ(shown(639, 0), 20);
	EXPECT_EQ(shown(599, 0), 0);
	EXPECT_EQ(rig->stub.dirtyRectCount(), 1);
}

TEST_F(StretchBits, ARectangleAtTheRightOrBottomEdgeIsNotDrawn) {
	// 640 and 480 are the first positions outside the screen. Such calls draw nothing and do not
	// throw.
	g->win16_stretchBits(&bitmap, 20, 100, 0, 0, 20, 100, 0, 640);
	g->win16_stretchBits(&bitmap, 20, 100, 0, 0, 20, 100, 480, 0);
	EXPECT_EQ(rig->stub.dirtyRectCount(), 0);
}

TEST_F(StretchBits, NeverStretches) {
	testing::internal::CaptureStderr();
	EXPECT_THROW(g->win16_stretchBits(&bitmap, 20, 100, 0, 0, 40, 200, 0, 0), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: srcWidth == dstWidth && srcHeight == dstHeight!\n");
	EXPECT_EQ(rig->stub.dirtyRectCount(), 0);
}

TEST_F(StretchBits, NeverReadsOutsideTheBitmap) {
	testing::internal::CaptureStderr();
	// Each call breaks one bound: row 1 + 20 passes the 20 rows, column 1 + 100 passes the 100
	// columns, and row -1 lies below the first.
	EXPECT_THROW(g->win16_stretchBits(&bitmap, 20, 100, 1, 0, 20, 100, 0, 0), CheckFailure);
	EXPECT_THROW(g->win16_stretchBits(&bitmap, 20, 100, 0, 1, 20, 100, 0, 0), CheckFailure);
	EXPECT_THROW(g->win16_stretchBits(&bitmap, 20, 100, -1, 0, 20, 100, 0, 0), CheckFailure);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(rig->stub.dirtyRectCount(), 0);
}

} // namespace
