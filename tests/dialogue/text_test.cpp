// The text drawing of the dialogue screen: line breaks, colour matching,
// glyphs at double size, and the font tables against their source.
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "screens/dialogue_local.h"

namespace {

// Checks the text helpers of the dialogue screen one at a time: where a text is broken, which
// palette entry stands in for a colour, how a glyph lands in a picture, and what the font tables
// hold. The font is shared by these parts: each code has 16 rows of bits in Game::_fontData, bit 0
// being the leftmost column, and a width in Game::_fontCharWidth. The drawing tests take their
// expected pixels from those tables, so a wrong table would go unnoticed there; the Font tests pin
// the tables to the glyph source.
struct LayoutCase {
	const char *name;
	std::string text;
	std::vector<int> breaks;
};

// Puts single blanks between the words, at indexes 4, 9, 14, 19 and so on. Four words with their
// blanks take 212 font pixels and the fifth brings the line to 260, past 258, so the first break
// falls on index 19 and later ones follow every 20 characters.
std::string words(int count) {
	std::string text;
	for (int i = 0; i < count; ++i) {
		text += (i ? " " : "") + std::string("mmmm");
	}
	return text;
}

// "m" takes 12 font pixels with its gap, a blank 5, "mmmm " 53; the limit is 258.
const LayoutCase kLayoutCases[] = {
	{ "a line stops at its last blank before passing the limit", words(6), { 19 } },
	{ "reaching the limit exactly is no break", "mmmm mmmm mmmm mmmm mmmri", {} },
	{ "one pixel past the limit breaks", "mmmm mmmm mmmm mmmm mmmrii", { 19 } },
	{ "the width counts on from the blank of the break", words(12), { 19, 39 } },
	{ "a word without a blank before it never breaks", std::string(40, 'm'), {} },
	{ "a word wider than a line breaks once, at the blank before it", "a " + std::string(40, 'm'), { 1 } },
	{ "eight breaks fit", words(36), { 19, 39, 59, 79, 99, 119, 139, 159 } },
	{ "an empty text has no breaks", "", {} },
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BreaksTheTextAtTheseBlanks) {
	const LayoutCase &c = GetParam();
	int breaks[kDialogueMaxTextBreaks];
	const int count = layoutDialogueText((const uint8 *)c.text.c_str(), 258, breaks);
	// Only the first count entries are filled in, so the comparison must stop there.
	EXPECT_EQ(std::vector<int>(breaks, breaks + count), c.breaks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, Layout, testing::ValuesIn(kLayoutCases));

TEST(Layout, ANinthBreakIsAFailedCheck) {
	int breaks[kDialogueMaxTextBreaks];
	// Forty words would need a ninth break at index 179, one more than the array holds. The check
	// has to fire before that entry is written.
	const std::string text = words(40);
	testing::internal::CaptureStderr();
	EXPECT_THROW(layoutDialogueText((const uint8 *)text.c_str(), 258, breaks), CheckFailure);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("substringCount < 8"), std::string::npos) << err;
}

std::vector<uint8> palette(std::initializer_list<std::array<int, 4>> entries) {
	// Unlisted entries are white, far from every colour the cases look for.
	std::vector<uint8> pal(256 * 4, 255);
	for (const auto &e : entries) {
		// An entry is four bytes in the order blue, green, red, and a fourth that keeps its 255.
		uint8 *p = &pal[e[0] * 4];
		p[0] = (uint8)e[3];
		p[1] = (uint8)e[2];
		p[2] = (uint8)e[1];
	}
	return pal;
}

TEST(Colour, TheNearestPaletteEntryWinsAndTheLowestIndexOnATie) {
	// Entries are {index, red, green, blue}; colours are 0x00BBGGRR.
	const std::vector<uint8> pal = palette({ { 3, 250, 198, 109 }, { 7, 255, 246, 202 }, { 9, 255, 246, 202 }, { 12, 250, 199, 109 } });
	// 13301503 is 0xCAF6FF, that is red 255, green 246 and blue 202. Entries 7 and 9 both match it
	// exactly, so the lower index has to win.
	EXPECT_EQ(findBestMatchingColor(pal.data(), 13301503), 7);
	// 7194362 is red 250, green 198 and blue 109: entry 3 exactly, while entry 12 is off by one in
	// green.
	EXPECT_EQ(findBestMatchingColor(pal.data(), 7194362), 3);
	const std::vector<uint8> near = palette({ { 20, 10, 10, 10 }, { 30, 200, 10, 10 }, { 40, 10, 200, 10 } });
	// Guards the channel order: 0xB4 is the red part, which is nearest to entry 30. Read as blue,
	// it would lead to entry 20.
	EXPECT_EQ(findBestMatchingColor(near.data(), 0x0010B4), 30);
	EXPECT_EQ(findBestMatchingColor(near.data(), 0x00B410), 40);
	// Index 0 takes part like any other.
	const std::vector<uint8> black = palette({ { 0, 0, 0, 0 }, { 1, 0, 0, 0 } });
	// Both entries are black, so a search that began at index 1 would return 1.
	EXPECT_EQ(findBestMatchingColor(black.data(), 0), 0);
}

TEST(Glyphs, AGlyphIsDrawnAtDoubleSizeIntoAPictureStoredBottomUp) {
	const int w = 40, h = 40;
	std::vector<uint8> pic(w * h, 0);
	drawChar(pic.data(), w, h, 2, 4, 'A', 9);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// Division rounds towards zero, so x = 1 also gives fx 0; that is why inGlyph tests x
			// and y themselves. It also comes first in the && below, which keeps negative rows and
			// shifts from being evaluated.
			const int fx = (x - 2) / 2, fy = (y - 4) / 2;
			const bool inGlyph = x >= 2 && y >= 4 && fx < 16 && fy < 16;
			const bool set = inGlyph && ((Game::_fontData['A' * 16 + fy] >> fx) & 1);
			// The top row of the picture is stored last: y 0 lies at row h - 1.
			ASSERT_EQ(pic[(h - 1 - y) * w + x], set ? 9 : 0) << x << "," << y;
		}
	}
}

TEST(Glyphs, PixelsOutsideThePictureAreLeftOut) {
	// A picture with guard bytes around it: none of them may change.
	const int w = 10, h = 12, guard = 64;
	std::vector<uint8> mem(guard + w * h + guard, 0xEE);
	uint8 *pic = &mem[guard];
	for (int i = 0; i < w * h; ++i) {
		pic[i] = 0;
	}
	// A glyph's block is 32 pixels square and the picture 10 by 12, so every placement runs over
	// some edge; x 30 and y 40 lie wholly outside.
	for (int x : { -20, -5, 3, 8, 30 }) {
		for (int y : { -20, -7, 0, 5, 40 }) {
			drawChar(pic, w, h, x, y, 'W', 3);
			drawChar(pic, w, h, x, y, 0xC0, 3);
		}
	}
	for (int i = 0; i < guard; ++i) {
		ASSERT_EQ(mem[i], 0xEE);
		ASSERT_EQ(mem[guard + w * h + i], 0xEE);
	}
	// Without this a drawChar that draws nothing would pass.
	int drawn = 0;
	for (int i = 0; i < w * h; ++i) {
		drawn += pic[i] == 3;
	}
	EXPECT_GT(drawn, 0);
}

// Every glyph, whole and clipped on each side, draws the pixels of its set
// bits doubled, exactly as a pixel-by-pixel walk over its 32x32 block would.
TEST(Glyphs, EveryGlyphDrawsItsBitsDoubledAtAnyPlace) {
	const int w = 40, h = 36;
	for (int c = 0; c < 256; ++c) {
		// At x -31 only the block's last column is left, which is bit 15. At -9 the cut goes
		// through the middle of a doubled pixel, 3 fits whole, and 20 runs past the right edge.
		for (int x : { -31, -9, 0, 3, 20 }) {
			for (int y : { -30, -1, 0, 7 }) {
				std::vector<uint8> pic(w * h, 0), expected(w * h, 0);
				drawChar(pic.data(), w, h, x, y, (uint8)c, 5);
				for (int j = 0; j < 32; ++j) {
					for (int m = 0; m < 32; ++m) {
						const int px = x + m, py = y + j;
						// The bounds are those of the picture as seen, top row first; only the
						// store below turns the row round. Halving j and m maps two rows and two
						// columns to each bit.
						if (px >= 0 && px < w && py >= 0 && py < h && (Game::_fontData[c * 16 + j / 2] & (1 << (m / 2)))) {
							expected[(h - 1 - py) * w + px] = 5;
						}
					}
				}
				ASSERT_EQ(pic, expected) << "glyph " << c << " at " << x << "," << y;
			}
		}
	}
}

// The glyph source: "glyph CODE WIDTH" and 16 rows of WIDTH columns.
struct SourceGlyph {
	// A code the source does not list keeps -1, which makes the width comparison fail. The same
	// happens from code 0 on if the file cannot be read.
	int width = -1;
	std::vector<std::string> rows;
};

std::vector<SourceGlyph> readFontSource() {
	std::ifstream in(std::string(QX_SOURCE_DIR) + "/tools/font/font.txt");
	std::vector<SourceGlyph> glyphs(256);
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, 6, "glyph ") != 0) {
			continue;
		}
		std::istringstream words(line.substr(6));
		int code = -1, width = -1;
		words >> code >> width;
		if (code < 0 || code > 255) {
			ADD_FAILURE() << line;
			continue;
		}
		glyphs[code].width = width;
		// The order of the conditions matters: a glyph of width 0 has no rows, and after the
		// sixteenth row the loop must stop before getline takes the next line.
		for (int r = 0; width > 0 && r < 16 && std::getline(in, line); ++r) {
			glyphs[code].rows.push_back(line);
		}
	}
	return glyphs;
}

TEST(Font, TheTablesAreTheGlyphSource) {
	const std::vector<SourceGlyph> source = readFontSource();
	for (int c = 0; c < 256; ++c) {
		// Stops at the first mismatch, because a code absent from the source has no rows to index
		// below.
		ASSERT_EQ(source[c].width, Game::_fontCharWidth[c]) << "code " << c;
		for (int r = 0; r < 16; ++r) {
			uint16 bits = 0;
			if (source[c].width > 0) {
				ASSERT_EQ((int)source[c].rows[r].size(), source[c].width) << "code " << c << " row " << r;
				for (int b = 0; b < source[c].width; ++b) {
					// Column b becomes bit b, so a row "#..#" gives 1 + 8 = 9.
					bits |= (source[c].rows[r][b] == '#') ? (1 << b) : 0;
				}
			}
			// For a glyph of width 0, bits is still 0, so its rows in the table must be blank too.
			EXPECT_EQ(Game::_fontData[c * 16 + r], bits) << "code " << c << " row " << r;
		}
	}
}

int glyphPixels(int c) {
	int n = 0;
	for (int r = 0; r < 16; ++r) {
		n += __builtin_popcount(Game::_fontData[c * 16 + r]);
	}
	return n;
}

TEST(Font, EveryGlyphKeepsToItsWidth) {
	for (int c = 0; c < 256; ++c) {
		for (int r = 0; r < 16; ++r) {
			// Nothing may remain once the glyph's own columns are shifted out: at width 8 a row of
			// 0xC3 gives 0, while a set bit 8 would give 1.
			EXPECT_EQ(Game::_fontData[c * 16 + r] >> Game::_fontCharWidth[c], 0) << "code " << c << " row " << r;
		}
	}
}

TEST(Font, TheSampleGlyphBlanksPlaceholdersAndPrintableCodes) {
	const uint16 a[16] = { 0, 0, 0, 0x18, 0x18, 0x3C, 0x3C, 0x24, 0x66, 0x66, 0x7E, 0xC3, 0xC3, 0, 0, 0 };
	for (int r = 0; r < 16; ++r) {
		EXPECT_EQ(Game::_fontData['A' * 16 + r], a[r]) << r;
	}
	EXPECT_EQ(Game::_fontCharWidth['A'], 8);
	EXPECT_EQ(glyphPixels(32), 0);
	EXPECT_EQ(glyphPixels(160), 0);
	EXPECT_EQ(Game::_fontCharWidth[160], 0);
	// Control codes share one narrow placeholder; the curly quotes are glyphs of their own.
	for (int c = 0; c < 160; ++c) {
		// Covers 0 to 31 and 127 to 159 without 145 and 146. The blank, 32, falls in neither
		// branch, as it is neither a placeholder nor has any pixels.
		const bool control = c < 32 || (c >= 127 && c != 145 && c != 146);
		if (control) {
			EXPECT_EQ(Game::_fontCharWidth[c], 3) << c;
			for (int r = 0; r < 16; ++r) {
				EXPECT_EQ(Game::_fontData[c * 16 + r], Game::_fontData[r]) << c;
			}
		} else if (c > 32) {
			EXPECT_GT(glyphPixels(c), 0) << c;
			// 32 bytes are the 16 two-byte rows of one glyph; a printable code must not look like
			// the placeholder.
			EXPECT_NE(0, memcmp(&Game::_fontData[c * 16], &Game::_fontData[0], 32)) << c;
		}
	}
	EXPECT_GT(glyphPixels(0), 0);
}

TEST(Font, AccentedLettersAreTheirBaseLetterWithAMarkAbove) {
	// Accents sit above row 3 over capitals and above row 6 over small letters.
	struct Pair {
		int accented;
		char base;
		int firstBaseRow;
	};
	const Pair pairs[] = { { 192, 'A', 3 }, { 193, 'A', 3 }, { 196, 'A', 3 }, { 200, 'E', 3 }, { 201, 'E', 3 }, { 209, 'N', 3 },
		{ 214, 'O', 3 }, { 220, 'U', 3 }, { 221, 'Y', 3 }, { 224, 'a', 6 }, { 228, 'a', 6 }, { 233, 'e', 6 }, { 241, 'n', 6 },
		{ 246, 'o', 6 }, { 252, 'u', 6 }, { 253, 'y', 6 }, { 255, 'y', 6 } };
	for (const Pair &p : pairs) {
		for (int r = p.firstBaseRow; r < 16; ++r) {
			EXPECT_EQ(Game::_fontData[p.accented * 16 + r], Game::_fontData[(int)p.base * 16 + r]) << p.accented << " row " << r;
		}
		int above = 0;
		// Leaves out the row directly above the letter: for a capital the mark must show in rows 0
		// to 1, for a small letter in rows 0 to 4.
		for (int r = 0; r < p.firstBaseRow - 1; ++r) {
			above |= Game::_fontData[p.accented * 16 + r];
		}
		EXPECT_NE(above, 0) << p.accented << " has no mark";
	}
}

} // namespace
