// The four blitting primitives and the drawing order, on small pictures.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include "draw_fixtures.h"

namespace {

enum {
	kUntouched = 0xEE
};

// A 10 x 8 picture with rows of 12 bytes; the padding must never change.
struct SmallPicture {
	std::vector<uint8> bytes;
	SceneBitmap bitmap;

	explicit SmallPicture(int w = 10, int h = 8, int pitch = 12, uint8 fill = kUntouched)
		: bytes((size_t)pitch * h, fill) {
		bitmap.w = (uint16)(w - 1);
		bitmap.h = (uint16)(h - 1);
		bitmap.pitch = (uint16)pitch;
		bitmap.bits = bytes.data();
	}
	// Stored row r (bottom-up), column c.
	uint8 at(int c, int r) const { return bytes[(size_t)r * bitmap.pitch + c]; }
	uint8 &at(int c, int r) { return bytes[(size_t)r * bitmap.pitch + c]; }
	int width() const { return bitmap.w + 1; }
	int height() const { return bitmap.h + 1; }
};

// Source pictures whose cells all differ: column c of stored row r holds 1 + r * 10 + c.
SmallPicture numberedPicture(int w = 10, int h = 8, int pitch = 12) {
	SmallPicture p(w, h, pitch);
	for (int r = 0; r < h; ++r) {
		for (int c = 0; c < w; ++c) {
			p.at(c, r) = (uint8)(1 + r * 10 + c);
		}
	}
	return p;
}

// A 4 x 3 image in the frame image format; its pixel (1, 1) is 0. Image
// row j is the one that lands on stored row y + j.
struct TestImage {
	kit::Image image = numberedImage(4, 3, 100);
	std::vector<uint8> bytes;

	TestImage() {
		image.pixels[1 * 4 + 1] = 0;
		bytes = frameImageBytes(image);
	}
	// The pixel of stored image row j (the first stored row is the image's bottom row).
	uint8 stored(int i, int j) const { return image.at(i, image.h - 1 - j); }
};

class Primitives : public DrawTest {};

// Where the image goes is where its pixels would be without a picture edge;
// clipping only drops what falls outside.
TEST_F(Primitives, ImagesAreClippedAtEveryEdge) {
	const TestImage img;
	const int xs[] = { -5, -4, -3, -1, 0, 3, 6, 7, 9, 10, 11 };
	const int ys[] = { -4, -3, -2, 0, 2, 5, 7, 8 };
	for (const bool mirrored : { false, true }) {
		for (const int x : xs) {
			for (const int y : ys) {
				SmallPicture pic;
				if (mirrored) {
					g->drawObjectVerticalFlip(x, y, img.bytes.data(), &pic.bitmap);
				} else {
					g->drawObject(x, y, img.bytes.data(), &pic.bitmap);
				}
				SmallPicture expected;
				for (int j = 0; j < img.image.h; ++j) {
					for (int k = 0; k < img.image.w; ++k) {
						const int c = x + k, r = y + j;
						const uint8 p = img.stored(mirrored ? img.image.w - 1 - k : k, j);
						if (c >= 0 && c < expected.width() && r >= 0 && r < expected.height() && p != 0) {
							expected.at(c, r) = p;
						}
					}
				}
				EXPECT_EQ(pic.bytes, expected.bytes) << (mirrored ? "mirrored " : "") << "image at " << x << ", " << y;
			}
		}
	}
}

TEST_F(Primitives, AnObjectHalfOutsideTheLeftEdgeShowsItsFirstVisibleColumn) {
	const TestImage img;
	SmallPicture plain, mirrored;
	g->drawObject(-2, 0, img.bytes.data(), &plain.bitmap);
	g->drawObjectVerticalFlip(-2, 0, img.bytes.data(), &mirrored.bitmap);
	// Columns 2 and 3 of the image are visible; mirrored, the picture's first
	// column shows image column 1, the mirrored image's third column.
	EXPECT_EQ(plain.at(0, 0), img.stored(2, 0));
	EXPECT_EQ(plain.at(1, 0), img.stored(3, 0));
	EXPECT_EQ(plain.at(2, 0), kUntouched);
	EXPECT_EQ(mirrored.at(0, 0), img.stored(1, 0));
	EXPECT_EQ(mirrored.at(1, 0), img.stored(0, 0));
	EXPECT_EQ(mirrored.at(2, 0), kUntouched);
}

TEST_F(Primitives, PixelZeroNeverOverwritesThePicture) {
	const TestImage img;
	for (const bool mirrored : { false, true }) {
		SmallPicture pic;
		if (mirrored) {
			g->drawObjectVerticalFlip(0, 0, img.bytes.data(), &pic.bitmap);
		} else {
			g->drawObject(0, 0, img.bytes.data(), &pic.bitmap);
		}
		// Image row 1 from the top is stored row 1; its column 1 is 0.
		EXPECT_EQ(pic.at(mirrored ? 2 : 1, 1), kUntouched) << mirrored;
		EXPECT_NE(pic.at(mirrored ? 1 : 2, 1), kUntouched) << mirrored;
	}
}

struct RectCase {
	int x, y, w, h;
};

// A cell is copied when it lies in the rectangle and in both pictures, and
// the rectangle does not start on (or below) the last row.
std::vector<uint8> expectedCopy(const RectCase &rc, const SmallPicture &src, const SmallPicture &dstBefore,
	const std::function<bool(uint8)> &copied) {
	SmallPicture out = dstBefore;
	const int lastColumn = std::min(src.bitmap.w, dstBefore.bitmap.w);
	const int lastRow = std::min(src.bitmap.h, dstBefore.bitmap.h);
	if (rc.y >= lastRow) {
		return out.bytes;
	}
	for (int r = rc.y; r < rc.y + rc.h; ++r) {
		for (int c = rc.x; c < rc.x + rc.w; ++c) {
			if (c >= 0 && c <= lastColumn && r >= 0 && r <= lastRow && copied(src.at(c, r))) {
				out.at(c, r) = src.at(c, r);
			}
		}
	}
	return out.bytes;
}

const RectCase kRectCases[] = {
	{ 0, 0, 10, 8 }, { 2, 3, 4, 2 }, { -3, -2, 6, 5 }, { 7, 5, 6, 6 }, { 9, 0, 5, 3 }, { 10, 0, 5, 3 },
	{ 0, 7, 5, 1 }, { 0, 6, 5, 5 }, { -10, 0, 10, 3 }, { -10, 0, 11, 3 }, { 0, -8, 3, 8 }, { 0, -8, 3, 9 },
	{ 1, 1, 0, 3 }, { 1, 1, 3, 0 }, { 1, 1, -2, 3 }, { 0, 8, 3, 3 },
};

TEST_F(Primitives, CopiedRectanglesAreClippedToBothPictures) {
	for (const bool smallerSource : { false, true }) {
		const SmallPicture src = smallerSource ? numberedPicture(7, 5, 8) : numberedPicture();
		for (const RectCase &rc : kRectCases) {
			SmallPicture dst;
			const std::vector<uint8> expected = expectedCopy(rc, src, dst, [](uint8) { return true; });
			g->copyBufferToBuffer(rc.x, rc.y, rc.w, rc.h, &src.bitmap, &dst.bitmap);
			EXPECT_EQ(dst.bytes, expected) << "rectangle " << rc.x << ", " << rc.y << " " << rc.w << " x " << rc.h
										   << (smallerSource ? " from a smaller source" : "");
		}
	}
}

TEST_F(Primitives, ARectangleMayStartOnTheLastColumnButNotOnTheLastRow) {
	const SmallPicture src = numberedPicture();
	SmallPicture lastColumn, lastRow, rowBefore;
	g->copyBufferToBuffer(9, 0, 4, 2, &src.bitmap, &lastColumn.bitmap);
	g->copyBufferToBuffer(0, 7, 4, 2, &src.bitmap, &lastRow.bitmap);
	g->copyBufferToBuffer(0, 6, 4, 2, &src.bitmap, &rowBefore.bitmap);
	EXPECT_EQ(lastColumn.at(9, 0), src.at(9, 0));
	EXPECT_EQ(lastColumn.at(9, 1), src.at(9, 1));
	EXPECT_EQ(lastRow.bytes, SmallPicture().bytes);
	EXPECT_EQ(rowBefore.at(0, 7), src.at(0, 7)) << "a rectangle from the row before reaches the last row";
}

TEST_F(Primitives, DrawBoxLeavesOutTheColourRun) {
	const SmallPicture src = numberedPicture();
	for (const RectCase &rc : kRectCases) {
		SmallPicture dst;
		// Colours 13 to 26 stay out: 12 and 27 are copied.
		const std::vector<uint8> expected = expectedCopy(rc, src, dst, [](uint8 c) { return c < 13 || c >= 27; });
		g->drawBox(rc.x, rc.y, rc.w, rc.h, &src.bitmap, &dst.bitmap, 13, 27);
		EXPECT_EQ(dst.bytes, expected) << "rectangle " << rc.x << ", " << rc.y << " " << rc.w << " x " << rc.h;
	}
	SmallPicture whole;
	g->drawBox(0, 0, 10, 8, &src.bitmap, &whole.bitmap, 13, 13);
	EXPECT_EQ(whole.at(2, 1), 13) << "an empty run copies every colour";
}

std::vector<int> drawingOrder(Game *g) {
	g->sortObjects();
	std::vector<int> order;
	for (int i = 0; i < g->_sceneObjectsCount; ++i) {
		order.push_back((int)(g->_sortedSceneObjectsTable[i] - g->_sceneObjectsTable));
	}
	return order;
}

TEST_F(Primitives, TheDrawingOrderIsTheShellSortsOwnForEqualDepths) {
	struct Case {
		std::vector<int> depths;
		std::vector<int> order;
	};
	const Case cases[] = {
		{ {}, {} },
		{ { 7 }, { 0 } },
		{ { 10, 20, 30 }, { 2, 1, 0 } },
		{ { 30, 20, 10 }, { 0, 1, 2 } },
		// A stable sort would give 3 0 1 2 and 1 2 3 4 0.
		{ { 5, 5, 5, 9 }, { 3, 0, 2, 1 } },
		{ { 1, 5, 5, 5, 5 }, { 2, 1, 4, 3, 0 } },
		{ { -3, 4, -3, 4 }, { 1, 3, 0, 2 } },
	};
	for (const Case &c : cases) {
		g->_sceneObjectsCount = 0;
		for (const int z : c.depths) {
			addObject(0, 0, z, 0);
		}
		EXPECT_EQ(drawingOrder(g), c.order) << testing::PrintToString(c.depths);
	}
}

TEST_F(Primitives, SortingFiftyEqualDepthsOnlyReordersThem) {
	for (int i = 0; i < Game::NUM_SCENE_OBJECTS; ++i) {
		addObject(0, 0, i % 3, 0);
	}
	std::vector<int> order = drawingOrder(g);
	for (int i = 1; i < (int)order.size(); ++i) {
		EXPECT_GE(g->_sceneObjectsTable[order[i - 1]].z, g->_sceneObjectsTable[order[i]].z);
	}
	std::sort(order.begin(), order.end());
	for (int i = 0; i < (int)order.size(); ++i) {
		EXPECT_EQ(order[i], i);
	}
}

} // namespace
