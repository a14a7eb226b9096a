// The fuzzing harness of the slot pictures in the normal suite: a picture the
// game saved goes through it without a word, nonsense is refused aloud.
#ifdef QX_WITH_FUZZ_HARNESSES
#include <gtest/gtest.h>
#include "fuzz_world.h"
#include "harnesses.h"
#include "kit/bytes.h"

namespace {

std::string runSlotPictureHarness(const std::vector<uint8_t> &bytes) {
	testing::internal::CaptureStderr();
	findFuzzHarness("slotpicture")->run(bytes.data(), bytes.size());
	return testing::internal::GetCapturedStderr();
}

TEST(SlotPictureHarness, APictureTheGameSavedIsShownWithoutAWordAndNonsenseIsRefused) {
	FuzzWorld &w = FuzzWorld::instance();
	ASSERT_TRUE(w.startScene("_01.SCN"));
	w.runTick();
	testing::internal::CaptureStdout();
	ASSERT_TRUE(w.game().saveCurrentSlot());
	testing::internal::GetCapturedStdout();
	const std::vector<uint8_t> picture = kit::readFileBytes(w.saveDir() + "/corvane.001.pic");
	ASSERT_FALSE(picture.empty());
	EXPECT_EQ(runSlotPictureHarness(picture), "");
	for (const std::vector<uint8_t> &junk : { std::vector<uint8_t>(64, 0x5A), std::vector<uint8_t>(),
			std::vector<uint8_t>(picture.begin(), picture.end() - 1) }) {
		const std::string said = runSlotPictureHarness(junk);
		EXPECT_NE(said.find("WARNING: Refusing damaged slot picture file"), std::string::npos) << said;
		EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
	}
}

} // namespace
#endif
