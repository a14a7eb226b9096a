/*
 * Pins down the string helpers, several of which work in place: they write zeros or blanks into
 * the caller's buffer and move the caller's position along it. The tests therefore use writable
 * arrays or copies, and compare pointers and overwritten bytes as well as the returned text. The
 * tokenizers signal the end by setting the position to null, which is what the loop in tokens()
 * waits for.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "startup/str.h"

namespace {

std::vector<std::string> tokens(std::string text) {
	std::vector<char> buf(text.begin(), text.end());
	buf.push_back(0);
	std::vector<std::string> out;
	char *p = buf.data();
	while (p) {
		// The token is copied at once because the next call may cut the same bytes: after a quote,
		// the first token reads two words" x, and the following call would shorten it to two.
		out.push_back(stringNextToken(&p));
	}
	return out;
}

TEST(StringNextToken, CutsAtBlanksAndEmptiesThePositionAtTheEnd) {
	char text[] = "  abc def";
	char *p = text;
	EXPECT_STREQ(stringNextToken(&p), "abc");
	// The blank at index 5 was overwritten to end "abc", so the position is already on the 'd' at
	// index 6.
	EXPECT_EQ(p, text + 6);
	EXPECT_EQ(text[0], 0);
	EXPECT_EQ(text[1], 0);
	EXPECT_EQ(text[5], 0);
	EXPECT_STREQ(stringNextToken(&p), "def");
	EXPECT_EQ(p, nullptr);
}

// A text without tokens still gives one empty token. "last " gives two: cutting its blank leaves
// the position on the terminator, not null, so one more call is made.
TEST(StringNextToken, TokenTable) {
	struct Case {
		const char *text;
		std::vector<std::string> expected;
	} cases[] = {
		{ " \t\r\n ", { "" } },
		{ "", { "" } },
		{ "a`b", { "a", "b" } },
		// A quote opens a token and the next call starts right after it again.
		{ "\"two words\" x", { "two words\" x", "two", "words\"", "x" } },
		{ "a\nb", { "a", "b" } },
		{ "last ", { "last", "" } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(tokens(c.text), c.expected) << "text: " << c.text;
	}
}

TEST(StringNextToken, QuoteIsNotAClosingDelimiter) {
	char text[] = "\"Ab cd\"";
	char *p = text;
	char *t = stringNextToken(&p);
	EXPECT_EQ(t, text + 1);
	EXPECT_EQ(text[0], 0);
	// The token runs on to the end of the buffer: nothing cut it yet.
	EXPECT_STREQ(t, "Ab cd\"");
	EXPECT_EQ(p, text + 1);
}

TEST(StringNextTokenEOL, KeepsTrailingBlanksAndStopsAtCrLf) {
	char text[] = "  text  \r\nnext";
	char *p = text;
	EXPECT_STREQ(stringNextTokenEOL(&p), "text  ");
	EXPECT_STREQ(p, "next");
	EXPECT_STREQ(stringNextTokenEOL(&p), "next");
	EXPECT_EQ(p, nullptr);
}

TEST(StringNextTokenEOL, LoneLineFeedDoesNotEndALine) {
	char text[] = "one\ntwo\r\nthree";
	char *p = text;
	EXPECT_STREQ(stringNextTokenEOL(&p), "one\ntwo");
	EXPECT_STREQ(p, "three");
}

TEST(StringStripComments, BlanksCommentsAndKeepsLength) {
	struct Case {
		const char *text;
		const char *expected;
	} cases[] = {
		{ "x // note\r\n;comment\r\ny", "x        \r\n        \r\ny" },
		{ "a;b\r\n", "a;b\r\n" },
		{ "\t/x\r\n  ;y", "   \r\n    " },
		{ "a // b // c", "a          " },
		{ "a\tb", "a b" },
		// A lone LF does not end a line: the comment runs on to the next CR LF.
		{ ";a\nb\r\nc", "    \r\nc" },
	};
	for (const Case &c : cases) {
		std::string s = c.text;
		stringStripComments(&s[0]);
		EXPECT_EQ(s, c.expected) << "text: " << c.text;
		EXPECT_EQ(s.size(), strlen(c.text));
	}
}

TEST(StringTrimLeft, DestroysTheBlanksItSkips) {
	char text[] = " `\tx y";
	char *t = stringTrimLeft(text);
	EXPECT_EQ(t, text + 3);
	EXPECT_EQ(text[0], 0);
	EXPECT_EQ(text[1], 0);
	EXPECT_EQ(text[2], 0);
	EXPECT_STREQ(t, "x y");
}

// The four ASCII signs are the direct neighbours of A-Z and a-z, so a range that is off by one
// shows up here; the two bytes above 127 must pass through unchanged.
TEST(StringCase, OnlyAsciiLettersChange) {
	char text[] = "AbZ\xC9\xE9[@`{";
	stringToLowerCase(text);
	EXPECT_STREQ(text, "abz\xC9\xE9[@`{");
	stringToUpperCase(text);
	EXPECT_STREQ(text, "ABZ\xC9\xE9[@`{");
}

TEST(StringEndsWith, ExactCase) {
	EXPECT_TRUE(stringEndsWith("PIC4.SCN", "SCN"));
	EXPECT_FALSE(stringEndsWith("pic4.scn", "SCN"));
	EXPECT_TRUE(stringEndsWith("anything", ""));
	EXPECT_TRUE(stringEndsWith("", ""));
	EXPECT_FALSE(stringEndsWith("CN", "SCN"));
	EXPECT_TRUE(stringEndsWith("SCN", "SCN"));
}

TEST(IsWhitespace, ExactlyFiveBlanks) {
	int count = 0;
	// Going up to 255 also covers the values that turn negative where char is signed.
	for (int c = 1; c < 256; ++c) {
		if (isWhitespace((char)c)) {
			++count;
		}
	}
	EXPECT_EQ(count, 5);
	EXPECT_TRUE(isWhitespace('`'));
	EXPECT_FALSE(isWhitespace('\v'));
}

} // namespace
