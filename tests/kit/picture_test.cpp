/*
 * Checks the two picture file formats, WGP and BMP, byte by byte and by reading them back.
 * wgpChunks splits a WGP at its size fields, wgpDecoded expands the chunks with the engine's
 * decoder and joins them, and expectBitmap then compares the header, palette and rows that both
 * formats share. The writers are thus judged without the kit's own reader, which has tests of its
 * own at the end.
 */
#include <gtest/gtest.h>

#include "kit_fixtures.h"

namespace {

// The chunk list as the engine walks it: sizes until the file ends.
std::vector<Bytes> wgpChunks(const Bytes &file) {
	std::vector<Bytes> chunks;
	// The first chunk size follows the two signature bytes.
	size_t pos = 2;
	while (pos + 2 <= file.size()) {
		const uint16_t n = le16(file, pos);
		chunks.push_back(slice(file, pos + 2, n));
		pos += 2 + n;
	}
	// A chunk reaching past the end or a stray byte after the last one leaves pos different from
	// the file size.
	EXPECT_EQ(pos, file.size()) << "the last chunk runs past the end of the file";
	return chunks;
}

Bytes wgpDecoded(const Bytes &file) {
	Bytes decoded;
	for (const Bytes &c : wgpChunks(file)) {
		// A chunk of size zero holds no stream header, so the decoder must not be given it.
		if (!c.empty()) {
			const Bytes part = engineExpand(c, 0, c.size());
			decoded.insert(decoded.end(), part.begin(), part.end());
		}
	}
	return decoded;
}

// The info header, palette and rows that both variants share, at their offsets.
void expectBitmap(const Bytes &b, size_t info, size_t pixels, const kit::Picture &pic) {
	// Rows are padded to a multiple of four bytes: 5 becomes 8, 641 becomes 644 and 40 stays 40.
	const int pitch = (pic.w + 3) & ~3;
	// These are the fields of a Windows bitmap info header: its own size, width, height, one
	// plane, 8 bits a pixel and no compression. A positive height means that the bottom row is
	// stored first.
	EXPECT_EQ(le32(b, info), 40u);
	EXPECT_EQ(le32(b, info + 4), (uint32_t)pic.w);
	EXPECT_EQ(le32(b, info + 8), (uint32_t)pic.h);
	EXPECT_EQ(le16(b, info + 12), 1);
	EXPECT_EQ(le16(b, info + 14), 8);
	EXPECT_EQ(le32(b, info + 16), 0u);
	for (int i = 0; i < 256; ++i) {
		const size_t e = info + 40 + 4 * i;
		// Palette entries are stored as blue, green, red and a zero byte.
		EXPECT_EQ(slice(b, e, 4), (Bytes{ pic.palette[i].b, pic.palette[i].g, pic.palette[i].r, 0 })) << "palette entry " << i;
	}
	// Asserted before the loops below, which index b unchecked.
	ASSERT_EQ(b.size(), pixels + (size_t)pitch * pic.h);
	for (int r = 0; r < pic.h; ++r) {
		const size_t row = pixels + (size_t)r * pitch;
		for (int x = 0; x < pic.w; ++x) {
			// Stored row 0 is the picture's last row, h - 1.
			EXPECT_EQ(b[row + x], pic.at(x, pic.h - 1 - r)) << "stored row " << r << " column " << x;
		}
		for (int x = pic.w; x < pitch; ++x) {
			EXPECT_EQ(b[row + x], 0) << "padding of stored row " << r;
		}
	}
}

TEST(Wgp, DecodedDataHoldsInfoPaletteFourUnusedBytesThenBottomUpPaddedRows) {
	const kit::Picture pic = patternPicture(5, 3);
	const Bytes file = kit::writeWgp(pic);
	EXPECT_EQ(le16(file, 0), 0x5057);
	EXPECT_EQ(slice(file, 0, 2), bytesOf("WP"));
	const Bytes decoded = wgpDecoded(file);
	// The pixels start at 40 header bytes + 256 * 4 palette bytes + 4 unused ones = 1068.
	expectBitmap(decoded, 0, 1068, pic);
	EXPECT_EQ(slice(decoded, 1064, 4), Bytes(4, 0));
}

TEST(Wgp, SmallChunksConcatenateToTheSameData) {
	const kit::Picture pic = patternPicture(30, 20);
	const Bytes one = kit::writeWgp(pic);
	const Bytes many = kit::writeWgp(pic, 100);
	EXPECT_EQ(wgpChunks(one).size(), 1u);
	const std::vector<Bytes> chunks = wgpChunks(many);
	// Rounds up: 1068 + 32 * 20 = 1708 bytes in pieces of 100 make 18 chunks, the last holding 8
	// bytes.
	EXPECT_EQ(chunks.size(), (1068 + 32 * 20 + 99) / 100);
	for (const Bytes &c : chunks) {
		// Each chunk is a stream of its own and begins with its decoded size.
		EXPECT_LE(le32(c, 0), 100u);
	}
	EXPECT_EQ(wgpDecoded(many), wgpDecoded(one));
}

TEST(Wgp, UnpackableChunksStillFitTheirSizeField) {
	kit::Picture pic = patternPicture(256, 160);
	uint32_t seed = 12345;
	for (uint8_t &p : pic.pixels) {
		seed = seed * 1103515245 + 12345;
		p = (uint8_t)(seed >> 16);
	}
	const Bytes file = kit::writeWgp(pic);
	const std::vector<Bytes> chunks = wgpChunks(file);
	// 1068 + 256 * 160 = 42028 bytes are spread over two chunks, and the check on the first makes
	// sure that its size passes 32768, where a signed 16-bit field would turn negative.
	ASSERT_EQ(chunks.size(), 2u);
	EXPECT_GT(chunks[0].size(), 32768u) << "the noise packed, so the test shows nothing";
	EXPECT_EQ(kit::readPictureFile(file.data(), file.size()).picture.pixels, pic.pixels);
}

TEST(Wgp, WidthOf641GivesPitch644) {
	const kit::Picture pic = patternPicture(641, 2);
	const Bytes decoded = wgpDecoded(kit::writeWgp(pic));
	EXPECT_EQ(decoded.size(), 1068u + 644 * 2);
	expectBitmap(decoded, 0, 1068, pic);
}

TEST(Bmp, FileHeaderCountsTheWholeFileAndPixelsStartAt1078) {
	const kit::Picture pic = patternPicture(6, 4);
	const Bytes file = kit::writeBmp(pic);
	EXPECT_EQ(slice(file, 0, 2), bytesOf("BM"));
	EXPECT_EQ(le32(file, 2), file.size());
	EXPECT_EQ(le32(file, 6), 0u);
	// 14 bytes of file header, 40 of info header and 1024 of palette. The four unused bytes of a
	// WGP are absent here.
	EXPECT_EQ(le32(file, 10), 1078u);
	expectBitmap(file, 14, 1078, pic);
}

TEST(PictureFile, BothVariantsReadBackToThePicture) {
	const kit::Picture pic = patternPicture(7, 5);
	for (const Bytes &file : { kit::writeWgp(pic), kit::writeBmp(pic) }) {
		const kit::PictureFile f = kit::readPictureFile(file.data(), file.size());
		EXPECT_EQ(f.picture.w, 7);
		EXPECT_EQ(f.picture.h, 5);
		EXPECT_EQ(f.picture.pixels, pic.pixels);
		EXPECT_EQ(f.bitCount, 8);
		for (int i = 0; i < 256; ++i) {
			EXPECT_EQ(f.picture.palette[i], pic.palette[i]);
		}
	}
}

TEST(PictureFile, ZeroSizeChunksAreSkipped) {
	const kit::Picture pic = patternPicture(9, 9);
	const Bytes plain = kit::writeWgp(pic, 500);
	// Keeps the signature and then puts an empty chunk ahead of each real one, whose size is
	// written again low byte first.
	Bytes padded(plain.begin(), plain.begin() + 2);
	for (const Bytes &c : wgpChunks(plain)) {
		padded.insert(padded.end(), { 0, 0, (uint8_t)(c.size() & 0xFF), (uint8_t)(c.size() >> 8) });
		padded.insert(padded.end(), c.begin(), c.end());
	}
	const kit::PictureFile f = kit::readPictureFile(padded.data(), padded.size());
	// The reader lists the empty chunks too, so there are twice as many sizes, though they add
	// nothing to the picture.
	EXPECT_EQ(f.chunkSizes.size(), 2 * wgpChunks(plain).size());
	EXPECT_EQ(f.chunkSizes[0], 0u);
	EXPECT_EQ(f.picture.pixels, pic.pixels);
}

TEST(PictureFile, UnknownSignatureAndShortRowsAreRefused) {
	const Bytes junk = { 'X', 'Y', 0, 0 };
	EXPECT_THROW(kit::readPictureFile(junk.data(), junk.size()), kit::KitError);
	Bytes cut = kit::writeBmp(patternPicture(4, 4));
	// One byte less leaves the last stored row incomplete.
	cut.resize(cut.size() - 1);
	EXPECT_THROW(kit::readPictureFile(cut.data(), cut.size()), kit::KitError);
}

} // namespace
