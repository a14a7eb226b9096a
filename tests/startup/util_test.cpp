/*
 * Checks the logging functions by capturing stdout or stderr and comparing the exact text, and
 * checks that a failed condition both logs and throws. Each capture has to be started before the
 * call under test and fetched afterwards, which also ends it.
 */
#include <gtest/gtest.h>
#include <string>
#include "startup/util.h"

namespace {

// Restores the global mask on scope exit, so a changed mask does not carry over into later tests.
struct MaskGuard {
	uint16 saved = g_debugMask;
	~MaskGuard() { g_debugMask = saved; }
};

TEST(Logging, WarningAndErrorWriteOneLineToStderr) {
	testing::internal::CaptureStderr();
	warning("value %d", 7);
	error("name '%s'", "x");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: value 7!\nERROR: name 'x'!\n");
}

TEST(Logging, ErrorReturnsToTheCaller) {
	testing::internal::CaptureStderr();
	int after = 0;
	error("first");
	after = 1;
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(after, 1);
}

TEST(Logging, DebugFollowsTheChannelMask) {
	MaskGuard guard;
	g_debugMask = DBG_INFO;
	testing::internal::CaptureStdout();
	debug(DBG_GAME, "hidden %d", 1);
	debug(DBG_INFO, "shown %d", 2);
	// One enabled channel among those passed is enough: DBG_RES is off here, yet the message
	// appears.
	debug(DBG_INFO | DBG_RES, "both");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 2\nboth\n");
}

TEST(Logging, LongMessagesAreCutTo1023Characters) {
	const std::string longText(3000, 'a');
	testing::internal::CaptureStderr();
	warning("%s", longText.c_str());
	const std::string out = testing::internal::GetCapturedStderr();
	// The limit covers the formatted message alone; the prefix, the "!" and the line feed come on
	// top.
	EXPECT_EQ(out, "WARNING: " + std::string(1023, 'a') + "!\n");
}

TEST(Checks, AFailedCheckReportsItsTextAndUnwinds) {
	testing::internal::CaptureStderr();
	bool caught = false;
	try {
		const int i = 3;
		CHECK(i < 2);
	} catch (const CheckFailure &f) {
		caught = true;
		EXPECT_STREQ(f.text, "i < 2");
	}
	EXPECT_TRUE(caught);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: i < 2!\n");
}

TEST(Checks, AHoldingCheckIsSilent) {
	testing::internal::CaptureStderr();
	EXPECT_NO_THROW(checkCondition(true, "never shown"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
