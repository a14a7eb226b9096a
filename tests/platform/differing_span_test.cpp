#include <gtest/gtest.h>
#include <vector>
#include "platform/differing_span.h"

namespace {

struct SpanCase {
	// Where the runs start in their buffers (alignment), their length, and
	// the bytes of the second run changed (none: equal runs).
	int offsetA, offsetB, n;
	std::vector<int> changed;
};

class DifferingSpanTest : public ::testing::TestWithParam<SpanCase> {};

// Whatever the alignment and the length, the span runs exactly from the
// first changed byte to the last, and equal runs have none.
TEST_P(DifferingSpanTest, RunsFromTheFirstChangedByteToTheLast) {
	const SpanCase &c = GetParam();
	alignas(8) uint8_t bufA[1300], bufB[1300];
	for (int i = 0; i < 1300; ++i) {
		bufA[i] = bufB[i] = (uint8_t)(i * 7 + 3);
	}
	uint8_t *a = bufA + c.offsetA;
	uint8_t *b = bufB + c.offsetB;
	for (int i = 0; i < c.n; ++i) {
		b[i] = a[i];
	}
	int expectedFirst = c.n, expectedLast = -1;
	for (int k : c.changed) {
		b[k] ^= 0x40;
		expectedFirst = k < expectedFirst ? k : expectedFirst;
		expectedLast = k > expectedLast ? k : expectedLast;
	}
	int first = -1, last = -1;
	const bool differs = differingSpan(a, b, c.n, &first, &last);
	ASSERT_EQ(!c.changed.empty(), differs);
	if (differs) {
		EXPECT_EQ(expectedFirst, first);
		EXPECT_EQ(expectedLast, last);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, DifferingSpanTest, ::testing::Values(
	SpanCase{ 0, 0, 640, {} },
	SpanCase{ 0, 0, 640, { 0 } },
	SpanCase{ 0, 0, 640, { 639 } },
	SpanCase{ 0, 0, 640, { 31 } },
	SpanCase{ 0, 0, 640, { 32 } },
	SpanCase{ 0, 0, 640, { 300, 301, 517 } },
	SpanCase{ 0, 0, 1, { 0 } },
	SpanCase{ 0, 0, 1, {} },
	SpanCase{ 0, 0, 35, { 34 } },
	SpanCase{ 0, 0, 35, {} },
	SpanCase{ 1, 0, 640, { 638 } },
	SpanCase{ 3, 3, 641, { 640 } },
	SpanCase{ 2, 6, 100, {} },
	SpanCase{ 4, 8, 1280, {} },
	SpanCase{ 4, 8, 1280, { 1279 } },
	SpanCase{ 0, 0, 0, {} }));

} // namespace
