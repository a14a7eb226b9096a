// A suite whose set-up fails, next to one that passes.
#include <gtest/gtest.h>

namespace {

class BrokenSetUp : public testing::Test {
protected:
	static void SetUpTestSuite() { ADD_FAILURE() << "the fixture could not be made"; }
};

TEST_F(BrokenSetUp, First) {}
TEST_F(BrokenSetUp, Second) {}

TEST(Fine, Passes) {}

} // namespace
