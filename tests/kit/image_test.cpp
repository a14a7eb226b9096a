/*
 * Checks how the kit turns pictures into frame images and back, cuts sheets into cells, and reads
 * and writes indexed PNG files. Expected bytes are spelled out or computed from small patterns in
 * which a misplaced pixel shows. Files go through a scratch directory, and those the kit would not
 * write itself come from libpng's own writer. Refused input has to end in a KitError.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "kit_fixtures.h"

namespace {

TEST(FrameImage, StoresSizesMinusOneThenTheBottomRowFirst) {
	kit::Image img;
	img.w = 3;
	img.h = 2;
	img.pixels = { 1, 2, 3, 4, 5, 6 }; // top row 1 2 3
	const Bytes b = kit::encodeFrameImage(img);
	// Width 3 and height 2 are stored as the little-endian words 2 and 1, then row 4 5 6 comes
	// before row 1 2 3.
	EXPECT_EQ(b, (Bytes{ 2, 0, 1, 0, 4, 5, 6, 1, 2, 3 }));
	size_t used = 0;
	EXPECT_EQ(kit::decodeFrameImage(b.data(), b.size(), &used), img);
	// The count of bytes used lets a caller find the image that follows in a longer buffer.
	EXPECT_EQ(used, b.size());
}

TEST(FrameImage, OnePixelImageIsFiveBytes) {
	const Bytes b = kit::encodeFrameImage(kit::solidImage(1, 1, 9));
	EXPECT_EQ(b, (Bytes{ 0, 0, 0, 0, 9 }));
}

TEST(FrameImage, ShortDataAndEmptyImagesAreRefused) {
	// The header says 2x2, which needs four pixels, and only three follow.
	const Bytes b = { 1, 0, 1, 0, 7, 7, 7 };
	EXPECT_THROW(kit::decodeFrameImage(b.data(), b.size()), kit::KitError);
	EXPECT_THROW(kit::encodeFrameImage(kit::Image()), kit::KitError);
}

TEST(Sheet, CellsAreCutRowByRowLeftToRight) {
	const kit::Image sheet = patternImage(6, 4);
	const std::vector<kit::Image> cells = kit::cutSheet(sheet, 3, 2);
	ASSERT_EQ(cells.size(), 4u);
	// Cell 1 starts at sheet column 3, cell 2 at row 2 and cell 3 at both, so pixel (1, 1) of cell
	// 3 is sheet pixel (4, 3).
	EXPECT_EQ(cells[1].at(0, 0), sheet.at(3, 0));
	EXPECT_EQ(cells[2].at(2, 1), sheet.at(2, 3));
	EXPECT_EQ(cells[3].at(1, 1), sheet.at(4, 3));
	// Cells 4 wide do not divide a sheet 6 wide, and a partial cell is refused instead of being
	// dropped.
	EXPECT_THROW(kit::cutSheet(sheet, 4, 2), kit::KitError);
}

TEST(Png, IndexedPictureKeepsPaletteAndTopDownPixels) {
	TempDir dir;
	const kit::Picture pic = patternPicture(5, 3);
	kit::writePng(dir.file("p.png"), pic);
	const kit::Picture back = kit::readPng(dir.file("p.png"));
	EXPECT_EQ(back.w, 5);
	EXPECT_EQ(back.h, 3);
	EXPECT_EQ(back.pixels, pic.pixels);
	for (int i = 0; i < 256; ++i) {
		EXPECT_EQ(back.palette[i], pic.palette[i]) << "entry " << i;
	}
}

// libpng's own writer picks 2 bits a pixel for a four-colour map.
TEST(Png, ShortPaletteIsPaddedWithBlackAndLowBitDepthsWiden) {
	TempDir dir;
	const uint8_t pixels[] = { 0, 1, 2, 3, 3, 2, 1, 0 };
	const uint8_t colormap[] = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120 };
	writeLibpngImage(dir.file("p.png"), PNG_FORMAT_RGB_COLORMAP, 4, 2, pixels, colormap, 4);
	const kit::Picture back = kit::readPng(dir.file("p.png"));
	EXPECT_EQ(back.pixels, Bytes(pixels, pixels + 8));
	// Entry 2 is the third triple of the colour map: 70, 80, 90.
	EXPECT_EQ(back.palette[2].r, 70);
	EXPECT_EQ(back.palette[2].b, 90);
	// The map ends with entry 3, so 4 and 255 are the first and last padded ones.
	EXPECT_EQ(back.palette[4], kit::Color());
	EXPECT_EQ(back.palette[255], kit::Color());
}

TEST(Png, TrueColourPngIsRefusedWithItsName) {
	TempDir dir;
	const uint8_t rgb[] = { 1, 2, 3, 4, 5, 6 };
	writeLibpngImage(dir.file("rgb.png"), PNG_FORMAT_RGB, 2, 1, rgb);
	// The message is checked as well as the type, so the exception is caught by hand.
	try {
		kit::readPng(dir.file("rgb.png"));
		FAIL() << "an RGB PNG was accepted";
	} catch (const kit::KitError &e) {
		EXPECT_NE(std::string(e.what()).find("rgb.png' is not an indexed-colour PNG (it is RGB)"), std::string::npos) << e.what();
	}
}

TEST(Png, FileThatIsNoPngIsRefused) {
	TempDir dir;
	ASSERT_TRUE(kit::saveBytes(dir.file("x.png"), bytesOf("not a png at all")));
	EXPECT_THROW(kit::readPng(dir.file("x.png")), kit::KitError);
	EXPECT_THROW(kit::readPng(dir.file("missing.png")), kit::KitError);
}

TEST(ImageSpec, SolidSpecGivesOneColourAndBadSpecsAreRefused) {
	EXPECT_EQ(kit::loadImageSpec("solid:3x2:7", ""), kit::solidImage(3, 2, 7));
	// In turn: no colour, a width of zero, a colour beyond 255, and a letter after the number.
	for (const char *bad : { "solid:3x2", "solid:0x2:7", "solid:3x2:256", "solid:3x2:7z" }) {
		EXPECT_THROW(kit::loadImageSpec(bad, ""), kit::KitError) << bad;
	}
}

} // namespace
