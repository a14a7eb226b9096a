/*
 * Exercises Game::loadWGP with generated WGP and BMP pictures, from intact files to damaged ones.
 * Tests write their files into a LoaderWorld, start the Game and read the result from its shared
 * picture state. There _bitmapBuffer0 holds the palette and the pristine rows, _bitmapBuffer2
 * holds the working copy of the rows, and the descriptors _bitmapBuffer3 and _bitmapBuffer1 point
 * at them. expectPictureLoaded compares all of this with the source picture. A refused file must
 * throw CheckFailure and leave both descriptors as they were.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "loaders_world.h"

namespace {

// Offset of the first stored row in _bitmapBuffer0. A 40-byte bitmap header plus 256 palette
// entries of 4 bytes make 1064; decoded WGP data has 4 more bytes before its rows, hence 1068.
enum {
	kBmpRows = 1064,
	kWgpRows = 1068
};

const char *const kPicture = "..\\wgp\\pic.wgp";

// Both descriptors, every pixel in both buffers and the palette equal the picture's.
void expectPictureLoaded(const Game &g, const kit::Picture &pic, int rowsOffset) {
	// Rows are stored padded to a multiple of 4 bytes: a width of 641 gives 644, and 640 stays
	// 640.
	const int pitch = (pic.w + 3) & ~3;
	EXPECT_EQ(g._bitmapBuffer1.w, pic.w - 1);
	EXPECT_EQ(g._bitmapBuffer1.h, pic.h - 1);
	EXPECT_EQ(g._bitmapBuffer1.pitch, pitch);
	EXPECT_EQ(g._bitmapBuffer1.bits, g._bitmapBuffer2);
	EXPECT_EQ(g._bitmapBuffer3.w, pic.w - 1);
	EXPECT_EQ(g._bitmapBuffer3.h, pic.h - 1);
	EXPECT_EQ(g._bitmapBuffer3.pitch, pitch);
	EXPECT_EQ(g._bitmapBuffer3.bits, g._bitmapBuffer0 + rowsOffset);
	// Mismatches are counted and checked once, so a wrong picture gives one failure instead of one
	// per pixel. Padding bytes at the row ends are not compared.
	int wrong = 0;
	for (int y = 0; y < pic.h; ++y) {
		// Stored rows are bottom-up.
		const int row = pic.h - 1 - y;
		for (int x = 0; x < pic.w; ++x) {
			const uint8 expected = pic.at(x, y);
			wrong += (g._bitmapBuffer1.bits[row * pitch + x] != expected);
			wrong += (g._bitmapBuffer3.bits[row * pitch + x] != expected);
		}
	}
	EXPECT_EQ(wrong, 0) << pic.w << "x" << pic.h;
	for (int i = 0; i < 256; ++i) {
		const uint8 *entry = g._bitmapBuffer0 + kOffsetBitmapPalette + i * 4;
		// Entries are stored blue, green, red; the fourth byte is not compared. A failed ASSERT
		// leaves only this helper, and the calling test goes on.
		ASSERT_EQ(entry[0], pic.palette[i].b) << "entry " << i;
		ASSERT_EQ(entry[1], pic.palette[i].g) << "entry " << i;
		ASSERT_EQ(entry[2], pic.palette[i].r) << "entry " << i;
	}
}

// A WGP file holding the given decoded data, cut in chunks of chunkBytes.
std::vector<uint8_t> wgpOfDecoded(const std::vector<uint8_t> &decoded, size_t chunkBytes = 32768) {
	kit::ByteWriter out;
	out.u16(kit::kWgpSignature);
	// Each piece is compressed on its own and only the last may be shorter: 70000 bytes at the
	// default size become pieces of 32768, 32768 and 4464.
	for (size_t pos = 0; pos < decoded.size(); pos += chunkBytes) {
		const size_t n = std::min(chunkBytes, decoded.size() - pos);
		out.sizedBlock(kit::compressLzss(decoded.data() + pos, n), "chunk");
	}
	return out.bytes;
}

// The uncompressed content of a WGP file: header and palette (1064 bytes), 4 zero bytes, then the
// rows from offset 1068. Tests alter these bytes before wgpOfDecoded packs them.
std::vector<uint8_t> decodedWgp(const kit::Picture &pic) {
	std::vector<uint8_t> data = kit::bitmapInfoAndPalette(pic);
	data.insert(data.end(), 4, 0);
	const std::vector<uint8_t> rows = kit::bitmapRows(pic);
	data.insert(data.end(), rows.begin(), rows.end());
	return data;
}

struct Variant {
	const char *name;
	const char *fileName;
	// Expected start of the pristine rows. The width test also compares it with kBmpRows to choose
	// the file extension.
	int rowsOffset;
	std::vector<uint8_t> (*write)(const kit::Picture &);
};

// kit::writeWgp also accepts a second argument, so this wrapper gives it the one-argument form
// that Variant::write needs.
std::vector<uint8_t> writeWgpDefault(const kit::Picture &pic) {
	return kit::writeWgp(pic);
}

const Variant kVariants[] = {
	{ "WGP", "..\\wgp\\pic.wgp", kWgpRows, writeWgpDefault },
	{ "BMP", "..\\wgp\\pic.bmp", kBmpRows, kit::writeBmp },
};

TEST(LoadPicture, PixelsAndPaletteReachBothBitmapsInBothFormats) {
	for (const Variant &v : kVariants) {
		SCOPED_TRACE(v.name);
		LoaderWorld world;
		const kit::Picture pic = patternPicture(641, 3);
		world.write(v.fileName, v.write(pic));
		Game &g = world.start();
		// Cleared first, so that the 1 expected below can only come from the load.
		g._loadDataState = 0;
		g.loadWGP(v.fileName);
		EXPECT_EQ(g._loadDataState, 1);
		// The largest x, not the width; the row padded to a multiple of 4.
		EXPECT_EQ(g._bitmapBuffer1.w, 640);
		EXPECT_EQ(g._bitmapBuffer1.pitch, 644);
		expectPictureLoaded(g, pic, v.rowsOffset);
	}
}

TEST(LoadPicture, PitchRoundsEveryWidthUpToAMultipleOfFour) {
	// These widths cover every remainder modulo 4, with 639 and 640 both ending at a pitch of 640.
	const int widths[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 639, 640 };
	for (const Variant &v : kVariants) {
		LoaderWorld world;
		for (int w : widths) {
			world.write("..\\wgp\\w" + std::to_string(w) + (v.rowsOffset == kBmpRows ? ".bmp" : ".wgp"), v.write(patternPicture(w, 5, w)));
		}
		Game &g = world.start();
		// One Game loads all the widths in turn, so a descriptor kept from the previous picture
		// would fail the next check.
		for (int w : widths) {
			SCOPED_TRACE(std::string(v.name) + " width " + std::to_string(w));
			g.loadWGP(("..\\wgp\\w" + std::to_string(w) + (v.rowsOffset == kBmpRows ? ".bmp" : ".wgp")).c_str());
			EXPECT_EQ(g._bitmapBuffer1.pitch, (w + 3) / 4 * 4);
			expectPictureLoaded(g, patternPicture(w, 5, w), v.rowsOffset);
		}
	}
}

TEST(LoadPicture, FullScreenPictureFitsInBothFormats) {
	for (const Variant &v : kVariants) {
		SCOPED_TRACE(v.name);
		LoaderWorld world;
		// The rows alone take 640 * 480 = 307200 bytes, and the data before them brings
		// _bitmapBuffer0 to 308264 bytes for BMP and 308268 for WGP.
		const kit::Picture pic = patternPicture(640, 480, 5);
		world.write(v.fileName, v.write(pic));
		Game &g = world.start();
		g.loadWGP(v.fileName);
		expectPictureLoaded(g, pic, v.rowsOffset);
	}
}

TEST(LoadPicture, BmpThenWgpMovesThePristineRowsFrom1064To1068) {
	LoaderWorld world;
	const kit::Picture first = patternPicture(16, 8, 1);
	const kit::Picture second = patternPicture(16, 8, 2);
	world.write("..\\wgp\\a.bmp", kit::writeBmp(first));
	world.write("..\\wgp\\b.wgp", kit::writeWgp(second));
	Game &g = world.start();
	g.loadWGP("..\\wgp\\a.bmp");
	expectPictureLoaded(g, first, kBmpRows);
	// The second load must move the pristine descriptor by 4 bytes; keeping the BMP offset would
	// shift every pixel read through it.
	g.loadWGP("..\\wgp\\b.wgp");
	expectPictureLoaded(g, second, kWgpRows);
}

TEST(LoadWgp, ZeroSizeChunksLoadLikeTheFileWithoutThem) {
	const kit::Picture pic = patternPicture(64, 40, 3);
	const std::vector<uint8_t> plain = kit::writeWgp(pic, 1000);
	// The same chunks with empty ones before, between and after them.
	kit::ByteWriter padded;
	padded.u16(kit::kWgpSignature);
	padded.u16(0);
	// Walks the chunk list after the 2-byte signature: a little-endian 16-bit size, then that many
	// bytes. The step of 2 + size lands on the next size field.
	for (size_t pos = 2; pos < plain.size();) {
		const size_t size = READ_LE_UINT16(&plain[pos]);
		padded.append(&plain[pos], 2 + size);
		padded.u16(0);
		padded.u16(0);
		pos += 2 + size;
	}
	// Padding adds 2 bytes up front and 4 per chunk. One chunk would add exactly 6, so a larger
	// difference proves that there are at least two and that empty chunks do stand between real
	// ones.
	ASSERT_GT(padded.bytes.size(), plain.size() + 6);
	LoaderWorld world;
	world.write("..\\wgp\\plain.wgp", plain);
	world.write("..\\wgp\\padded.wgp", padded.bytes);
	Game &g = world.start();
	const size_t decodedSize = kWgpRows + 64 * 40;
	StderrCapture err;
	g.loadWGP("..\\wgp\\plain.wgp");
	const std::vector<uint8> plainData(g._bitmapBuffer0, g._bitmapBuffer0 + decodedSize);
	// Both buffers are overwritten so that the second load cannot pass on data left by the first.
	memset(g._bitmapBuffer0, 0xEE, kBitmapBufferDefaultSize);
	memset(g._bitmapBuffer2, 0xEE, kBitmapBufferDefaultSize);
	g.loadWGP("..\\wgp\\padded.wgp");
	// A file that ends right after its last chunk ends the list without a message.
	EXPECT_EQ(err.text(), "");
	EXPECT_EQ(std::vector<uint8>(g._bitmapBuffer0, g._bitmapBuffer0 + decodedSize), plainData);
	expectPictureLoaded(g, pic, kWgpRows);
}

// The 4 bytes after the rows travel with them: both buffers have room.
TEST(LoadWgp, CopyCarriesTheFourBytesAfterTheRows) {
	LoaderWorld world;
	const kit::Picture pic = patternPicture(4, 2, 9);
	std::vector<uint8_t> decoded = decodedWgp(pic);
	const uint8_t tail[] = { 0xA1, 0xB2, 0xC3, 0xD4 };
	decoded.insert(decoded.end(), tail, tail + 4);
	// The rows of a 4x2 picture take 8 bytes with no padding, so the tail starts at offset 1076 of
	// the decoded data and at offset 8 of the copied rows.
	world.write(kPicture, wgpOfDecoded(decoded));
	Game &g = world.start();
	g.loadWGP(kPicture);
	// Decoded: header, palette, 4 unused bytes, 8 row bytes, the tail.
	EXPECT_EQ(0, memcmp(g._bitmapBuffer2 + 8, tail, 4));
}

struct Malformed {
	const char *what;
	std::vector<uint8_t> bytes;
	// Text that must occur somewhere in the captured standard error; it need not be the whole
	// message.
	const char *message;
};

std::vector<uint8_t> bmpWithSize(const kit::Picture &pic, uint32_t w, uint32_t h) {
	std::vector<uint8_t> bytes = kit::writeBmp(pic);
	// In a BMP file the width and height follow the 14-byte file header and the 4-byte size of the
	// info header, hence 18 and 22. The rows and the file size field still describe pic.
	WRITE_LE_UINT32(&bytes[18], w);
	WRITE_LE_UINT32(&bytes[22], h);
	return bytes;
}

std::vector<uint8_t> wgpWithSize(const kit::Picture &pic, uint32_t w, uint32_t h) {
	std::vector<uint8_t> decoded = decodedWgp(pic);
	// Decoded WGP data has no file header, so the same two fields sit at 4 and 8. They must be
	// changed before compression.
	WRITE_LE_UINT32(&decoded[4], w);
	WRITE_LE_UINT32(&decoded[8], h);
	return wgpOfDecoded(decoded);
}

std::vector<Malformed> malformedFiles() {
	const kit::Picture small = patternPicture(8, 4);
	std::vector<Malformed> cases;
	// With no bytes to read, the signature is expected to come out as 0.
	cases.push_back({ "empty file", {}, "Invalid wgp format 0" });
	cases.push_back({ "unknown signature", { 0x34, 0x12, 0, 0, 0, 0 }, "Invalid wgp format 1234" });

	std::vector<uint8_t> bmp = kit::writeBmp(small);
	// Offset 2 holds the 32-bit file size that the BMP header states about itself.
	WRITE_LE_UINT32(&bmp[2], 0xFFFFFFFF);
	cases.push_back({ "BMP file size beyond any buffer", bmp, "does not fit" });
	bmp = kit::writeBmp(small);
	// Headers and palette alone take 14 + 40 + 1024 = 1078 bytes, so a stated size of 100 cannot
	// be true.
	WRITE_LE_UINT32(&bmp[2], 100);
	cases.push_back({ "BMP file size shorter than its header", bmp, "does not fit" });
	bmp = kit::writeBmp(small);
	bmp.resize(bmp.size() - 3);
	cases.push_back({ "BMP shorter than its file size", bmp, "is 3 bytes shorter than its size field" });
	cases.push_back({ "BMP one row too tall", kit::writeBmp(patternPicture(640, 484)), "does not fit" });
	cases.push_back({ "BMP header larger than its rows and buffers", bmpWithSize(small, 4000, 4000), "4000x4000" });
	cases.push_back({ "BMP width 0", bmpWithSize(small, 0, 4), "0x4" });
	cases.push_back({ "BMP height 0", bmpWithSize(small, 8, 0), "8x0" });
	// A negative BMP height means rows stored top-down. Such a file is refused, not flipped.
	cases.push_back({ "BMP top-down height", bmpWithSize(small, 8, (uint32_t)-4), "does not fit" });
	// At a pitch of 4 these rows would take 280000 bytes, less than a full-screen picture, so a
	// check of the byte count alone would not catch the height.
	cases.push_back({ "BMP height beyond a bitmap's last index", bmpWithSize(small, 1, 70000), "1x70000" });

	cases.push_back({ "WGP decoding past the buffer", kit::writeWgp(patternPicture(640, 482)), "does not fit" });
	cases.push_back({ "WGP header larger than the buffers", wgpWithSize(small, 1000, 1000), "1000x1000" });
	cases.push_back({ "WGP without chunks", { 0x57, 0x50 }, "has no picture header" });
	// 1000 bytes decode without error but end before offset 1068, where the rows would start.
	const std::vector<uint8_t> shortData(1000, 7);
	cases.push_back({ "WGP data shorter than its header", wgpOfDecoded(shortData), "has no picture header" });
	// Offset 4 lies past the signature and the first chunk's 16-bit size, at the start of the
	// compressed stream.
	std::vector<uint8_t> claim = wgpOfDecoded(decodedWgp(small));
	// The first stream claims more output than the buffer holds.
	WRITE_LE_UINT32(&claim[4], 400000);
	cases.push_back({ "WGP stream claiming a huge output", claim, "does not fit" });
	// The chunk size 0x40 matches the 64 bytes added below, so the chunk is complete and only its
	// decoding can fail.
	std::vector<uint8_t> garbage = { 0x57, 0x50, 0x40, 0x00 };
	for (int i = 0; i < 64; ++i) {
		garbage.push_back((uint8_t)(i * 37 + 11));
	}
	cases.push_back({ "WGP chunk of garbage", garbage, "corrupt" });
	std::vector<uint8_t> cut = kit::writeWgp(patternPicture(64, 64));
	cut.resize(cut.size() / 2);
	cases.push_back({ "WGP cut in the middle of a chunk", cut, "corrupt" });
	return cases;
}

TEST(LoadPicture, OversizedOrMalformedFilesAreRefusedAndLeaveThePreviousPicture) {
	const std::vector<Malformed> cases = malformedFiles();
	LoaderWorld world;
	const kit::Picture good = patternPicture(8, 4, 4);
	world.write("..\\wgp\\good.wgp", kit::writeWgp(good));
	for (size_t i = 0; i < cases.size(); ++i) {
		// The BMP cases get a .wgp name too, yet some expect BMP-specific messages: the format has
		// to be recognised by content.
		world.write("..\\wgp\\bad" + std::to_string(i) + ".wgp", cases[i].bytes);
	}
	Game &g = world.start();
	g.loadWGP("..\\wgp\\good.wgp");
	for (size_t i = 0; i < cases.size(); ++i) {
		SCOPED_TRACE(cases[i].what);
		// Copies taken before each attempt. The comparison covers the dimensions, the pitch and
		// the pointer to the bits.
		const SceneBitmap working = g._bitmapBuffer1;
		const SceneBitmap pristine = g._bitmapBuffer3;
		// A successful load sets 1, so a value of 2 shows afterwards that the state was not
		// touched.
		g._loadDataState = 2;
		StderrCapture err;
		EXPECT_THROW(g.loadWGP(("..\\wgp\\bad" + std::to_string(i) + ".wgp").c_str()), CheckFailure);
		EXPECT_NE(err.text().find(cases[i].message), std::string::npos) << err.text();
		EXPECT_EQ(g._loadDataState, 2);
		EXPECT_EQ(0, memcmp(&working, &g._bitmapBuffer1, sizeof(working)));
		EXPECT_EQ(0, memcmp(&pristine, &g._bitmapBuffer3, sizeof(pristine)));
	}
}

TEST(LoadPicture, MissingFileIsReportedAndUnwinds) {
	LoaderWorld world;
	Game &g = world.start();
	StderrCapture err;
	EXPECT_THROW(g.loadWGP("..\\wgp\\none.wgp"), CheckFailure);
	EXPECT_NE(err.text().find("Unable to open '..\\wgp\\none.wgp'"), std::string::npos) << err.text();
}

TEST(LoadPicture, LoadedBackgroundIsWhatTheScreenShows) {
	LoaderWorld world;
	kit::Picture pic = patternPicture(640, 480, 6);
	// The platform keeps entry 0 black.
	pic.palette[0] = kit::Color();
	world.write("..\\wgp\\pic.bmp", kit::writeBmp(pic));
	Game &g = world.start();
	world.stub().init("loaders", 640, 480);
	g.loadWGP("..\\wgp\\pic.bmp");
	g.setupScreenPalette(g._bitmapBuffer0 + kOffsetBitmapPalette);
	SceneBitmap *b = &g._bitmapBuffer1;
	// The descriptor holds the last row and column index, so 1 is added to get 480 and 640. Height
	// comes before width in the arguments.
	g.win16_stretchBits(b, b->h + 1, b->w + 1, 0, 0, b->h + 1, b->w + 1, 0, 0);
	world.stub().updateScreen();
	const RgbImage shown = world.stub().presentedPicture();
	RgbImage expected(640, 480);
	for (int y = 0; y < 480; ++y) {
		for (int x = 0; x < 640; ++x) {
			const kit::Color &c = pic.palette[pic.at(x, y)];
			// Packed as 0xRRGGBB, the form in which the presented picture is compared.
			expected.setPixel(x, y, (c.r << 16) | (c.g << 8) | c.b);
		}
	}
	// The images are compared as a whole, and both are written as PNG files only when they differ.
	if (shown.rgb != expected.rgb) {
		writePngRgb(world.root() + "/../qxloaders-background-shown.png", shown);
		writePngRgb(world.root() + "/../qxloaders-background-expected.png", expected);
		ADD_FAILURE() << "the screen differs from the picture; see qxloaders-background-*.png in the temporary directory";
	}
}

} // namespace
