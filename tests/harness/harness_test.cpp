// The test programs' machinery: what CTest sees of a broken suite set-up,
// and the screenshots of a run that never wrote them.
#include <string>
#include <gtest/gtest.h>
#include "support/child_process.h"
#include "support/png_image.h"

namespace {

bool contains(const std::string &text, const std::string &part) {
	return text.find(part) != std::string::npos;
}

// CTest counts a test as skipped when its output shows "[  SKIPPED ]", so
// a set-up that failed must never print it.
TEST(TestEntryPoint, TheTestsOfASuiteWhoseSetUpFailedAreReportedAsFailedNotSkipped) {
	struct Case {
		const char *filter;
		int status;
	};
	const Case cases[] = { { "BrokenSetUp.First", 1 }, { "*", 1 }, { "Fine.*", 0 } };
	for (const Case &c : cases) {
		const ChildResult r = runChild({ QX_SETUP_PROBE, std::string("--gtest_filter=") + c.filter });
		EXPECT_EQ(r.status, c.status) << c.filter << "\n" << r.out;
		EXPECT_FALSE(contains(r.out, "SKIPPED")) << c.filter << "\n" << r.out;
		if (c.status != 0) {
			EXPECT_TRUE(contains(r.out, "[  FAILED  ] BrokenSetUp.First (the suite's set-up failed)")) << r.out;
			EXPECT_TRUE(contains(r.out, "the fixture could not be made")) << r.out;
		}
	}
}

TEST(Screenshot, APixelOfAScreenshotNeverWrittenIsNoColourAndWritingItChangesNothing) {
	RgbImage missing;
	EXPECT_EQ(missing.pixel(0, 0), kNoPixel);
	missing.setPixel(0, 0, 0x123456);
	EXPECT_TRUE(missing.empty());
	RgbImage small(2, 2, 1, 2, 3);
	EXPECT_EQ(small.pixel(1, 1), 0x010203u);
	EXPECT_EQ(small.pixel(2, 0), kNoPixel);
	EXPECT_EQ(small.pixel(0, -1), kNoPixel);
}

TEST(ChildProgram, TheCommandOfAProgramQuotesEveryWord) {
	const std::string cmd = programCommand("/a dir/it's");
	EXPECT_EQ(cmd.substr(cmd.size() - 16), "'/a dir/it'\\''s'");
}

} // namespace
