// Object references in scripts: the test object, the current object, or an
// exact name.
#include "motion_fixtures.h"

namespace {

// Gives hand-made name operands to findObjectByName and checks the index returned, the found flag
// and how far the script cursor moved. The table holds objects 0 to 2, so the current object 3 and
// the default object 7 that find() passes in cannot be mistaken for a match by name. Damaged
// operands must end in a failed check instead of a result.
class FindObject : public MotionTest {
protected:
	bool found = false;

	void SetUp() override {
		MotionTest::SetUp();
		addAnimation();
		const int m = addMotion({ { 4, 4, 0, 0, 0 } });
		addObject("Hero", m, 0, 0, 0);
		addObject("door", m, 0, 0, 0);
		addObject("door", m, 0, 0, 0);
	}

	int find(const ScriptWords &words) {
		setScript(words);
		found = false;
		return g->findObjectByName(3, 7, &found);
	}
};

TEST_F(FindObject, LengthMinus1IsTheDefaultObject) {
	EXPECT_EQ(find({ -1 }), 7);
	EXPECT_TRUE(found);
	EXPECT_EQ(consumed(), 2);
}

TEST_F(FindObject, Length0IsTheCurrentObjectUnnamed) {
	EXPECT_EQ(find({ 0 }), 3);
	EXPECT_FALSE(found);
	EXPECT_EQ(consumed(), 2);
}

struct NameCase {
	const char *name;
	int expected;
};

class FindName : public FindObject, public testing::WithParamInterface<NameCase> {};

// A miss still sets found; only the result -1 reports it. For "Hero" the cursor moves 2 + 4 + 1 =
// 7 bytes.
TEST_P(FindName, MatchesTheExactName) {
	const NameCase &c = GetParam();
	EXPECT_EQ(find(ScriptWords().name(c.name)), c.expected) << c.name;
	EXPECT_TRUE(found);
	EXPECT_EQ(consumed(), 2 + (int)strlen(c.name) + 1);
}

// Two objects are called door, and the first in the table, 1, is the answer.
INSTANTIATE_TEST_SUITE_P(Names, FindName, testing::Values(
	NameCase{ "Hero", 0 },
	NameCase{ "door", 1 },
	NameCase{ "hero", -1 },
	NameCase{ "DOOR", -1 },
	NameCase{ "Her", -1 },
	NameCase{ "Heroes", -1 },
	NameCase{ "", -1 }));

TEST_F(FindObject, BytesAfterTheNulAreSkipped) {
	ScriptWords words = { 8 };
	// The explicit count of 8 keeps the NUL and the bytes after it, which a plain C string
	// constructor would drop.
	for (char c : std::string("Hero\0xyz", 8)) {
		words.bytes.push_back((uint8)c);
	}
	words.word(99);
	EXPECT_EQ(find(words), 0);
	EXPECT_EQ(consumed(), 10);
}

TEST_F(FindObject, ANameWithoutNulIsACheck) {
	ScriptWords words = { 4 };
	for (char c : std::string("door")) {
		words.bytes.push_back((uint8)c);
	}
	// These zero bytes lie outside the 4 counted ones, so they must not pass for the missing NUL.
	words.word(0);
	setScript(words);
	expectCheck([&] { g->findObjectByName(3, 7, &found); }, "memchr(name, 0, len) != 0",
		"a name operand of 4 bytes does not end with a zero byte; the compiled script is damaged: build the animation again with qxkit build");
}

TEST_F(FindObject, ANegativeLengthOtherThanMinus1IsACheck) {
	setScript({ 1, -2, 0 });
	// Once the length is read, 4 - 2 = 2 still lies inside the 6 bytes, so len >= 1 alone refuses
	// this operand.
	g->_objectScript.dataOffset = 2;
	expectCheck([&] { g->findObjectByName(3, 7, &found); }, "len >= 1 && dataOffset >= 0 && dataOffset + len <= dataEnd",
		"a name operand of -2 bytes does not lie within the statement; the compiled script is damaged: build the animation again with qxkit build");
}

TEST_F(FindObject, ANameRunningPastTheBlockIsACheck) {
	setScript({ 20, 0 });
	expectCheck([&] { g->findObjectByName(3, 7, &found); }, "len >= 1 && dataOffset >= 0 && dataOffset + len <= dataEnd",
		"a name operand of 20 bytes does not lie within the statement; the compiled script is damaged: build the animation again with qxkit build");
}

} // namespace
