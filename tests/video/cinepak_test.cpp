#include <gtest/gtest.h>
#include "startup/util.h"
#include "video/avi_player.h"
#include "video_fixtures.h"

namespace {

enum {
	kPitch = 640,
	kGuard = 64,
	kUntouched = 0xEE
};

// The 320x200 overlay between two guard areas, all bytes kUntouched at
// first, so that blocks left alone and writes past the overlay both show.
struct GuardedOverlay {
	Bytes bytes = Bytes(kGuard + kPitch * 200 + kGuard, kUntouched);

	uint8 *pixels() { return &bytes[kGuard]; }
	// The 4 rows of 8 bytes of the block whose top-left pixel is (x, y).
	Bytes block(int x, int y) const {
		Bytes b;
		for (int r = 0; r < 4; ++r) {
			const uint8 *row = &bytes[kGuard + (y + r) * kPitch + 2 * x];
			b.insert(b.end(), row, row + 8);
		}
		return b;
	}
	bool guardsIntact() const {
		for (int i = 0; i < kGuard; ++i) {
			if (bytes[i] != kUntouched || bytes[bytes.size() - 1 - i] != kUntouched) {
				return false;
			}
		}
		return true;
	}
};

// Decodes from a copy of exactly the frame's size, so that a read past it is caught.
void decode(Cinepak_Decoder &d, GuardedOverlay &o, const Bytes &frame, int pitch = kPitch) {
	std::unique_ptr<uint8[]> data(new uint8[frame.size()]);
	std::copy(frame.begin(), frame.end(), data.get());
	d._yuvFrame = o.pixels();
	d._yuvPitch = pitch;
	d.decode(data.get(), (uint32)frame.size());
}

CvidVector vec(uint8 y0, uint8 y1, uint8 y2, uint8 y3, int8_t u = 0, int8_t v = 0) {
	return CvidVector{ { y0, y1, y2, y3 }, u, v };
}

// Entry i has luminances 10 i + 1 .. 10 i + 4 and chroma i + 1, -(i + 1).
std::vector<CvidVector> numberedVectors(int n) {
	std::vector<CvidVector> v;
	for (int i = 0; i < n; ++i) {
		const uint8 b = (uint8)(10 * i);
		v.push_back(vec(b + 1, b + 2, b + 3, b + 4, (int8_t)(i + 1), (int8_t)-(i + 1)));
	}
	return v;
}

// The V4 block of numbered entries 0, 1, 2 and 3: each row takes two
// luminances of the left quadrant's entry, then two of the right one's.
const Bytes kNumberedV4Block = { 129, 1, 127, 2, 130, 11, 126, 12,
	129, 3, 127, 4, 130, 13, 126, 14,
	131, 21, 125, 22, 132, 31, 124, 32,
	131, 23, 125, 24, 132, 33, 124, 34 };

Bytes v1Block(const CvidVector &e) {
	const uint8 u = (uint8)(e.u + 128), v = (uint8)(e.v + 128);
	Bytes b;
	for (int r = 0; r < 4; ++r) {
		const uint8 l = e.y[r & 2], rt = e.y[(r & 2) + 1];
		b.insert(b.end(), { u, l, v, l, u, rt, v, rt });
	}
	return b;
}

bool holds(const Cinepak_YUV_Vector &got, const CvidVector &e) {
	return got.y[0] == e.y[0] && got.y[1] == e.y[1] && got.y[2] == e.y[2] && got.y[3] == e.y[3] &&
		got.u == (uint8)(e.u + 128) && got.v == (uint8)(e.v + 128);
}

// Strip 1 of most frames here has nothing to draw.
CvidStrip emptyStrip(uint16 height = 100) {
	CvidStrip s;
	s.height = height;
	return s;
}

TEST(Cinepak, AV1BlockCoversEach2x2SquareWithOneLuminanceAndOffsetChroma) {
	CvidStrip s;
	s.chunks = { { 0x2200, cvidVectors({ vec(10, 20, 30, 40) }) }, { 0x3200, { 0 } } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ s, emptyStrip() }));
	const Bytes expected = { 128, 10, 128, 10, 128, 20, 128, 20,
		128, 10, 128, 10, 128, 20, 128, 20,
		128, 30, 128, 30, 128, 40, 128, 40,
		128, 30, 128, 30, 128, 40, 128, 40 };
	EXPECT_EQ(expected, o.block(0, 0));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(4, 0));
}

TEST(Cinepak, AV4BlockTakesOneEntryPerQuadrant) {
	CvidStrip s;
	s.height = 4;
	Bytes blocks;
	appendLong(blocks, 0x80000000);
	blocks.insert(blocks.end(), { 0, 1, 2, 3 });
	blocks.insert(blocks.end(), 31, 5); // the other 31 blocks of the word: V1 entry 5
	s.chunks = { { 0x2000, cvidVectors(numberedVectors(4)) }, { 0x2200, cvidVectors(numberedVectors(6)) },
		{ 0x3000, blocks } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ s, emptyStrip(196) }));
	EXPECT_EQ(kNumberedV4Block, o.block(0, 0));
	EXPECT_EQ(v1Block(numberedVectors(6)[5]), o.block(4, 0));
	EXPECT_EQ(v1Block(numberedVectors(6)[5]), o.block(124, 0));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(128, 0));
}

TEST(Cinepak, BlocksStopAtTheStripBottomAndTheNextStripGoesOnBelow) {
	CvidStrip top;
	top.height = 4;
	top.chunks = { { 0x2200, cvidVectors(numberedVectors(3)) }, { 0x3200, Bytes(100, 1) } };
	CvidStrip bottom;
	bottom.height = 196;
	bottom.chunks = { { 0x2200, cvidVectors(numberedVectors(3)) }, { 0x3200, { 2 } } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ top, bottom }, 1));
	EXPECT_EQ(v1Block(numberedVectors(3)[1]), o.block(316, 0)) << "the 80th block of the first row";
	EXPECT_EQ(v1Block(numberedVectors(3)[2]), o.block(0, 4));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(4, 4));
}

struct CopyCase {
	const char *name;
	uint8 flags;
	bool stripOneSendsItsOwn;
	uint8 expectedY;
};

class CodebookCopyTest : public ::testing::TestWithParam<CopyCase> {
};

// Entry 5 of V1 is 50 in strip 0 and 90 in strip 1 after the first frame;
// the second frame updates strip 0's to 60 and draws entry 5 in strip 1,
// which sends 70 of its own when asked to.
TEST_P(CodebookCopyTest, StripOneStartsWithStripZeroCodebooksUnlessFlagBitZeroIsSet) {
	auto update = [](uint8 y) {
		Bytes p;
		appendLong(p, 0x80000000u >> 5);
		const Bytes e = cvidVectors({ vec(y, y, y, y) });
		p.insert(p.end(), e.begin(), e.end());
		return CvidChunk{ 0x2300, p };
	};
	CvidStrip first0, first1;
	first0.chunks = { update(50) };
	first1.chunks = { update(90) };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ first0, first1 }, 1));

	CvidStrip second0, second1;
	second0.chunks = { update(60) };
	if (GetParam().stripOneSendsItsOwn) {
		second1.chunks.push_back(update(70));
	}
	second1.chunks.push_back({ 0x3200, { 5 } });
	decode(d, o, cvidFrame({ second0, second1 }, GetParam().flags));
	// Strip 0 drew nothing, so strip 1's first block lands where it left off.
	const uint8 y = GetParam().expectedY;
	EXPECT_EQ(v1Block(vec(y, y, y, y)), o.block(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Flags, CodebookCopyTest, ::testing::Values(
	CopyCase{ "FlagClear", 0, false, 60 },
	CopyCase{ "FlagClearStripSendsItsOwn", 0, true, 70 },
	CopyCase{ "FlagSet", 1, false, 90 }),
	[](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

TEST(Cinepak, AnInterBlockFlaggedByTheLastBitTakesItsKindFromTheNextWord) {
	CvidStrip s;
	s.height = 4;
	Bytes blocks;
	appendLong(blocks, 0x00000001); // blocks 0-30 kept, block 31 coded
	appendLong(blocks, 0xC0000000); // kind V4 for block 31; block 32 coded as V1; the rest kept
	blocks.insert(blocks.end(), { 0, 1, 2, 3, 7 });
	s.chunks = { { 0x2000, cvidVectors(numberedVectors(4)) }, { 0x2200, cvidVectors(numberedVectors(8)) },
		{ 0x3100, blocks } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ s, emptyStrip(196) }));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(120, 0));
	EXPECT_EQ(kNumberedV4Block, o.block(124, 0));
	EXPECT_EQ(v1Block(numberedVectors(8)[7]), o.block(128, 0));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(132, 0));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(0, 0));
}

// Runs of kept blocks go on across the end of a row of blocks, and a run
// that reaches the strip's bottom ends the chunk there: the next strip
// starts at the left edge below it.
TEST(Cinepak, KeptBlocksCrossARowAndStopAtTheStripBottom) {
	CvidStrip top;
	top.height = 8;
	Bytes blocks;
	appendLong(blocks, 0); // blocks 0-31 kept
	appendLong(blocks, 0); // 32-63
	appendLong(blocks, 0x00008000); // 64-79 kept, 80 coded as V1, 81-94 kept
	blocks.push_back(3);
	for (int i = 0; i < 3; ++i) {
		appendLong(blocks, 0); // 95-126, 127-158, then 159 and the bottom
	}
	blocks.insert(blocks.end(), 8, 1); // never read as blocks
	top.chunks = { { 0x2200, cvidVectors(numberedVectors(4)) }, { 0x3100, blocks } };
	CvidStrip bottom;
	bottom.height = 192;
	bottom.chunks = { { 0x2200, cvidVectors(numberedVectors(3)) }, { 0x3200, { 2 } } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ top, bottom }, 1));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(316, 0));
	EXPECT_EQ(v1Block(numberedVectors(4)[3]), o.block(0, 4));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(4, 4));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(316, 4));
	EXPECT_EQ(v1Block(numberedVectors(3)[2]), o.block(0, 8));
	EXPECT_EQ(Bytes(32, kUntouched), o.block(4, 8));
}

TEST(Cinepak, AChunkOfAnotherIdIsSkippedBySize) {
	CvidStrip s;
	s.chunks = { { 0x4567, Bytes(10, 0x32) }, { 0x2200, cvidVectors(numberedVectors(1)) }, { 0x3200, { 0 } } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ s, emptyStrip() }));
	EXPECT_EQ(v1Block(numberedVectors(1)[0]), o.block(0, 0));
}

// The two bytes after the tenth entry are read as the start of the next
// chunk header: 0x3200 with the size 5 that follows, one V1 block.
TEST(Cinepak, ACompleteCodebookOf62BytesLoadsTenEntriesAndLeavesTwoBytesUnread) {
	Bytes payload = cvidVectors(numberedVectors(10));
	payload.insert(payload.end(), { 0x32, 0x00 });
	CvidStrip s;
	s.chunks = { { 0x2200, payload } };
	s.tail = { 0x00, 0x05, 9 };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ s, emptyStrip() }));
	for (int i = 0; i < 10; ++i) {
		EXPECT_TRUE(holds(d._vectors[Cinepak_Decoder::kCodebookV1][0][i], numberedVectors(10)[i])) << "entry " << i;
	}
	EXPECT_EQ(v1Block(numberedVectors(10)[9]), o.block(0, 0));
}

TEST(Cinepak, ASelectiveUpdateReplacesTheFlaggedEntriesOnly) {
	const std::vector<CvidVector> base = numberedVectors(40);
	const CvidVector a = vec(200, 201, 202, 203, 5, 6), b = vec(210, 211, 212, 213, -5, -6),
		c = vec(220, 221, 222, 223, 7, 8);
	Bytes update;
	appendLong(update, 0x50000000); // entries 1 and 3
	const Bytes ab = cvidVectors({ a, b });
	update.insert(update.end(), ab.begin(), ab.end());
	appendLong(update, 0x80000000); // entry 32
	const Bytes cb = cvidVectors({ c });
	update.insert(update.end(), cb.begin(), cb.end());
	CvidStrip s;
	s.chunks = { { 0x2000, cvidVectors(base) }, { 0x2100, update } };
	Cinepak_Decoder d;
	GuardedOverlay o;
	decode(d, o, cvidFrame({ s, emptyStrip() }));
	const Cinepak_YUV_Vector *v4 = d._vectors[Cinepak_Decoder::kCodebookV4][0];
	EXPECT_TRUE(holds(v4[0], base[0]));
	EXPECT_TRUE(holds(v4[1], a));
	EXPECT_TRUE(holds(v4[2], base[2]));
	EXPECT_TRUE(holds(v4[3], b));
	EXPECT_TRUE(holds(v4[31], base[31]));
	EXPECT_TRUE(holds(v4[32], c));
	EXPECT_TRUE(holds(v4[33], base[33]));
}

struct BadFrameCase {
	const char *name;
	std::function<Bytes()> frame;
	std::string message;
	int pitch;
};

class BadFrameTest : public ::testing::TestWithParam<BadFrameCase> {
};

// Whatever the frame says, nothing outside its data, the codebooks or the
// overlay is touched: the frame is reported and unwinds.
TEST_P(BadFrameTest, AFrameThatDoesNotFitIsReportedWithoutWritingOutsideTheOverlay) {
	Cinepak_Decoder d;
	GuardedOverlay o;
	const Bytes frame = GetParam().frame();
	::testing::internal::CaptureStderr();
	EXPECT_THROW(decode(d, o, frame, GetParam().pitch), CheckFailure);
	EXPECT_EQ(GetParam().message, ::testing::internal::GetCapturedStderr());
	EXPECT_TRUE(o.guardsIntact());
}

// The report of a picture of another shape than the films'.
std::string shapeCheck(const char *shape) {
	return std::string("ERROR: _w == AVI_Player::kDefaultFrameWidth && _h == AVI_Player::kDefaultFrameHeight && strips == MAX_STRIPS!\n"
		"the picture is ") + shape + ": the engine plays Cinepak pictures of 320 x 200 in 2 strips\n";
}

CvidStrip stripWith(const std::vector<CvidChunk> &chunks, uint16 height = 100) {
	CvidStrip s;
	s.height = height;
	s.chunks = chunks;
	return s;
}

INSTANTIATE_TEST_SUITE_P(Frames, BadFrameTest, ::testing::Values(
	BadFrameCase{ "Width640", [] { return cvidFrame({ emptyStrip(), emptyStrip() }, 0, 640, 200); }, shapeCheck("640 x 200 in 2 strips"), kPitch },
	BadFrameCase{ "Height100", [] { return cvidFrame({ emptyStrip(), emptyStrip() }, 0, 320, 100); }, shapeCheck("320 x 100 in 2 strips"), kPitch },
	BadFrameCase{ "OneStrip", [] { return cvidFrame({ emptyStrip(200) }); }, shapeCheck("320 x 200 in 1 strips"), kPitch },
	BadFrameCase{ "ThreeStrips", [] { return cvidFrame({ emptyStrip(), emptyStrip(), emptyStrip() }); }, shapeCheck("320 x 200 in 3 strips"), kPitch },
	BadFrameCase{ "OverlayRowsTooShort", [] { return cvidFrame({ emptyStrip(), emptyStrip() }); },
		"ERROR: _yuvPitch >= 2 * _w!\n", 320 },
	BadFrameCase{ "FrameEndsInsideACodebook", [] {
		Bytes f = cvidFrame({ stripWith({ { 0x2200, cvidVectors(numberedVectors(20)) } }), emptyStrip() });
		f.resize(60);
		return f;
	}, "ERROR: Unexpected end of Cinepak frame!\nthe video chunk ends inside its picture (a read of 6 bytes with 4 left)\n", kPitch },
	BadFrameCase{ "BlocksRunPastTheData", [] {
		return cvidFrame({ emptyStrip(), stripWith({ { 0x3000, Bytes(4, 0) } }) });
	}, "ERROR: Unexpected end of Cinepak frame!\nthe video chunk ends inside its picture (a read of 1 bytes with 0 left)\n", kPitch },
	BadFrameCase{ "StripsTallerThanTheFrame", [] {
		return cvidFrame({ emptyStrip(150), stripWith({ { 0x3200, Bytes(8000, 0) } }) });
	}, "ERROR: _yMax <= _h!\nstrip 2 reaches row 250: the strips together are at most the picture's 200 rows\n", kPitch },
	BadFrameCase{ "CodebookOf257Entries", [] {
		return cvidFrame({ stripWith({ { 0x2000, cvidVectors(numberedVectors(257)) } }), emptyStrip() });
	}, "ERROR: n <= MAX_VECTORS!\na codebook of strip 1 holds 257 entries: a codebook holds at most 256\n", kPitch },
	BadFrameCase{ "UpdatePastTheLastEntry", [] {
		Bytes p(32, 0);
		appendLong(p, 0x80000000);
		p.insert(p.end(), 6, 1);
		return cvidFrame({ stripWith({ { 0x2300, p } }), emptyStrip() });
	}, "ERROR: index < MAX_VECTORS!\na codebook update of strip 1 names entry 256: a codebook's entries are 0 to 255\n", kPitch },
	BadFrameCase{ "ChunkSmallerThanItsHeader", [] {
		CvidChunk c{ 0x3200, Bytes(8, 0) };
		c.declaredSize = 2;
		return cvidFrame({ stripWith({ c }), emptyStrip() });
	}, "ERROR: size >= kChunkHeaderSize!\na chunk of strip 1 gives its size as 2 bytes: a chunk holds at least its 4-byte header\n", kPitch },
	BadFrameCase{ "InterKindBitMissing", [] {
		Bytes blocks;
		appendLong(blocks, 0x00000001);
		return cvidFrame({ stripWith({ { 0x3100, blocks } }), emptyStrip() });
	}, "ERROR: chunkSize >= 4!\nan inter-frame chunk of strip 1 ends inside the flag word of a changed block\n", kPitch }),
	[](const ::testing::TestParamInfo<BadFrameCase> &info) { return std::string(info.param.name); });

} // namespace
