// Segments against the boxes that scripts enable.
#include "motion_fixtures.h"

namespace {

struct SegmentCase {
	const char *what;
	// Only state 1 can be met: the cases with 0 and 2 use a segment that lies wholly inside the
	// box and still expect false.
	uint8 state;
	int x1, y1, x2, y2;
	bool expected;
};

class IntersectsBox : public MotionTest, public testing::WithParamInterface<SegmentCase> {};

TEST_P(IntersectsBox, TestsTheSegmentAgainstTheBoxBoundsIncluded) {
	const SegmentCase &c = GetParam();
	// Box 2 of group 3 spans columns 10 to 20 and rows 30 to 40; the group's
	// count does not matter.
	Box &box = g->_boxesTable[3][2];
	box.x1 = 10;
	box.x2 = 20;
	box.y1 = 30;
	box.y2 = 40;
	box.state = c.state;
	EXPECT_EQ(g->intersectsBox(3, 2, c.x1, c.y1, c.x2, c.y2), c.expected) << c.what;
	// Swapping the two ends must not change the answer, so each case also checks that neither end
	// is favoured.
	EXPECT_EQ(g->intersectsBox(3, 2, c.x2, c.y2, c.x1, c.y1), c.expected) << c.what << ", reversed";
}

// The diagonal from (0, 25) to (30, 45) reaches column 10 at about row 31.7, inside rows 30 to 40.
// The one from (0, 38) to (14, 52) is already at row 48 there. Its bounding rectangle still
// overlaps the box, so comparing rectangles alone would wrongly report a hit.
INSTANTIATE_TEST_SUITE_P(Segments, IntersectsBox, testing::Values(
	SegmentCase{ "a foreground mask is never met", 2, 15, 35, 16, 36, false },
	SegmentCase{ "a disabled box is never met", 0, 15, 35, 16, 36, false },
	SegmentCase{ "an end inside", 1, 15, 35, 100, 100, true },
	SegmentCase{ "an end on the corner", 1, 20, 40, 50, 60, true },
	SegmentCase{ "wholly to the left", 1, 0, 0, 5, 100, false },
	SegmentCase{ "wholly below", 1, 0, 41, 100, 60, false },
	SegmentCase{ "a vertical segment crossing the top and bottom edges", 1, 15, 0, 15, 100, true },
	SegmentCase{ "a horizontal segment crossing both sides", 1, 0, 35, 100, 35, true },
	SegmentCase{ "a diagonal through the left edge", 1, 0, 25, 30, 45, true },
	SegmentCase{ "a diagonal through the top edge only", 1, 12, 0, 18, 100, true },
	SegmentCase{ "a diagonal passing the corner outside", 1, 0, 38, 14, 52, false },
	SegmentCase{ "a single point outside", 1, 9, 35, 9, 35, false }));

TEST_F(MotionTest, ALongSegmentMeetsABoxNearItsFarEnd) {
	// The edge products exceed 32 bits here.
	Box &box = g->_boxesTable[0][0];
	// The near corner lies 64768 from the segment's start on each axis and the segment spans
	// 65535, and 65535 * 64768 is 4244570880, above the signed 32-bit maximum.
	box.x1 = box.y1 = 32000;
	box.x2 = box.y2 = 32100;
	box.state = 1;
	EXPECT_TRUE(g->intersectsBox(0, 0, -32768, -32768, 32767, 32767));
	// On this diagonal x + y stays at -1, while every point of the box sums to at least 64000.
	EXPECT_FALSE(g->intersectsBox(0, 0, -32768, 32767, 32767, -32768));
}

TEST_F(MotionTest, ABoxOutsideTheGroupsIsACheck) {
	// Each call puts one index out of range and keeps the other at 0, so both halves of the
	// condition are exercised separately.
	expectCheck([&] { g->intersectsBox(20, 0, 0, 0, 1, 1); }, "i >= 0 && i < NUM_BOXES && j >= 0 && j < 10");
	expectCheck([&] { g->intersectsBox(0, 10, 0, 0, 1, 1); }, "i >= 0 && i < NUM_BOXES && j >= 0 && j < 10");
}

} // namespace
