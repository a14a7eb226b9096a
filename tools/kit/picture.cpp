/*
 * Converts a Picture of 8-bit indices and 256 colours to and from WGP and BMP bytes. Both formats
 * share one layout: bitmapInfoAndPalette makes the info header and palette, and bitmapRows the
 * padded rows, stored bottom row first. writeBmp puts a file header before them, while writeWgp
 * joins them with a 4-byte gap, cuts the result into chunks and compresses each. readPictureFile
 * goes the other way: it picks the variant by signature, rebuilds the contiguous data and lets
 * readBitmap fill the Picture. Bad input is reported by throwing KitError.
 */
#include "kit/picture.h"

#include <algorithm>
#include <cstdio>

#include "kit/bytes.h"
#include "kit/lzss.h"

namespace kit {

namespace {

// Guards the code that indexes pixels by w and h. The product is taken as size_t, so large sides
// do not overflow an int.
void checkPicture(const Picture &pic) {
	if (pic.w < 1 || pic.h < 1) {
		throw KitError("a picture needs at least one pixel, not " + std::to_string(pic.w) + "x" + std::to_string(pic.h));
	}
	if (pic.pixels.size() != (size_t)pic.w * pic.h) {
		throw KitError("picture pixels do not match its size");
	}
}

// Reads what both variants share: info header, palette and rows, from the
// decoded data (WGP) or the file after its 14-byte header (BMP).
void readBitmap(const uint8_t *data, size_t size, size_t pixelOffset, PictureFile &out) {
	ByteReader in(data, size);
	in.u32("info header size");
	const uint32_t w = in.u32("width");
	const uint32_t h = in.u32("height");
	in.u16("planes");
	out.bitCount = in.u16("bit count");
	// The upper bound also turns away BMP files with a negative height (rows stored top-down),
	// since read as unsigned that height is far above 0x7FFF.
	if (w < 1 || h < 1 || w > 0x7FFF || h > 0x7FFF) {
		throw KitError("picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is not usable");
	}
	if (out.bitCount != 8) {
		throw KitError("picture has " + std::to_string(out.bitCount) + " bits a pixel; only 8 load");
	}
	Picture &pic = out.picture;
	pic.w = (int)w;
	pic.h = (int)h;
	// A second reader starts again at the info header and steps over all 40 bytes, so the header
	// fields not read above need no handling.
	ByteReader pal(data, size);
	pal.bytes(kBitmapInfoSize, "info header");
	for (int i = 0; i < 256; ++i) {
		pic.palette[i].b = pal.u8("palette");
		pic.palette[i].g = pal.u8("palette");
		pic.palette[i].r = pal.u8("palette");
		pal.u8("palette");
	}
	const size_t pitch = picturePitch(pic.w);
	// The offset is tested first so that the subtraction cannot wrap; dividing by the pitch avoids
	// a product that could overflow. The last row needs its padding too.
	if (pixelOffset > size || (size - pixelOffset) / pitch < (size_t)pic.h) {
		throw KitError("picture data ends before its " + std::to_string(pic.h) + " rows of " + std::to_string(pitch) + " bytes");
	}
	pic.pixels.resize((size_t)pic.w * pic.h);
	for (int y = 0; y < pic.h; ++y) {
		// Stored rows run bottom-up: with 3 rows, y = 0 comes from stored row 2. Only w bytes are
		// copied, which drops the padding.
		const uint8_t *row = data + pixelOffset + (size_t)(pic.h - 1 - y) * pitch;
		std::copy(row, row + pic.w, pic.pixels.begin() + (size_t)y * pic.w);
	}
}

} // namespace

std::vector<uint8_t> bitmapInfoAndPalette(const Picture &pic) {
	checkPicture(pic);
	ByteWriter out;
	out.u32(kBitmapInfoSize);
	out.u32((uint32_t)pic.w);
	out.u32((uint32_t)pic.h);
	out.u16(1);
	out.u16(8);
	out.u32(0); // uncompressed
	out.u32((uint32_t)picturePitch(pic.w) * pic.h);
	out.u32(0);
	out.u32(0);
	out.u32(256);
	out.u32(0);
	for (int i = 0; i < 256; ++i) {
		out.u8(pic.palette[i].b);
		out.u8(pic.palette[i].g);
		out.u8(pic.palette[i].r);
		out.u8(0);
	}
	return out.bytes;
}

std::vector<uint8_t> bitmapRows(const Picture &pic) {
	checkPicture(pic);
	const size_t pitch = picturePitch(pic.w);
	// The zero fill supplies the padding: a row of 5 pixels has a pitch of 8 and ends in three
	// zero bytes.
	std::vector<uint8_t> rows(pitch * pic.h, 0);
	for (int y = 0; y < pic.h; ++y) {
		const uint8_t *src = &pic.pixels[(size_t)y * pic.w];
		std::copy(src, src + pic.w, rows.begin() + (size_t)(pic.h - 1 - y) * pitch);
	}
	return rows;
}

std::vector<uint8_t> writeWgp(const Picture &pic, size_t chunkBytes) {
	if (chunkBytes < 1) {
		throw KitError("WGP chunks must hold at least one byte");
	}
	std::vector<uint8_t> decoded = bitmapInfoAndPalette(pic);
	// Header and palette take 1064 bytes; this adds the 4 zero bytes that bring the rows to offset
	// 1068.
	decoded.resize(kWgpPixelOffset, 0);
	const std::vector<uint8_t> rows = bitmapRows(pic);
	decoded.insert(decoded.end(), rows.begin(), rows.end());

	ByteWriter out;
	out.u16(kWgpSignature);
	// Chunks are cut without regard to rows. A 640x480 picture decodes to 1068 + 307200 = 308268
	// bytes: nine chunks of 32768 and a last one of 13356.
	for (size_t pos = 0; pos < decoded.size(); pos += chunkBytes) {
		const size_t n = std::min(chunkBytes, decoded.size() - pos);
		out.sizedBlock(compressLzss(decoded.data() + pos, n), "WGP chunk");
	}
	return out.bytes;
}

std::vector<uint8_t> writeBmp(const Picture &pic) {
	const std::vector<uint8_t> info = bitmapInfoAndPalette(pic);
	const std::vector<uint8_t> rows = bitmapRows(pic);
	// Summed in 64 bits so that the test below sees a size that the 32-bit field could not hold.
	const uint64_t fileSize = (uint64_t)kBmpPixelOffset + rows.size();
	if (fileSize > 0xFFFFFFFFu) {
		throw KitError("picture too large for a BMP file");
	}
	ByteWriter out;
	out.u16(kBmpSignature);
	out.u32((uint32_t)fileSize);
	out.u32(0);
	out.u32(kBmpPixelOffset);
	out.append(info);
	out.append(rows);
	return out.bytes;
}

// An invalid picture throws from writeWgp before any saving starts; err is only handed to
// saveBytes.
bool saveWgp(const std::string &path, const Picture &pic, std::string *err) {
	return saveBytes(path, writeWgp(pic), err);
}

bool saveBmp(const std::string &path, const Picture &pic, std::string *err) {
	return saveBytes(path, writeBmp(pic), err);
}

PictureFile readPictureFile(const uint8_t *data, size_t size) {
	ByteReader in(data, size);
	PictureFile out;
	out.signature = in.u16("signature");
	if (out.signature == kBmpSignature) {
		const uint32_t fileSize = in.u32("file size");
		out.dataSize = fileSize;
		// Bytes after the stated size are ignored, but a size too small for the headers and
		// palette, or larger than the buffer, is refused.
		if (fileSize < kBmpPixelOffset || fileSize > size) {
			throw KitError("BMP file size field says " + std::to_string(fileSize) + " bytes, the file has " + std::to_string(size));
		}
		readBitmap(data + kBmpFileHeaderSize, fileSize - kBmpFileHeaderSize, kBmpPixelOffset - kBmpFileHeaderSize, out);
	} else if (out.signature == kWgpSignature) {
		std::vector<uint8_t> decoded;
		while (!in.atEnd()) {
			const uint16_t chunkSize = in.u16("chunk size");
			out.chunkSizes.push_back(chunkSize);
			// An empty chunk holds no stream to expand; it stays in chunkSizes and reading goes
			// on.
			if (chunkSize == 0) {
				continue;
			}
			// Taken before the reader moves past the chunk, so it points at the chunk's first
			// byte.
			const uint8_t *chunk = in.current();
			in.bytes(chunkSize, "chunk");
			std::vector<uint8_t> part;
			try {
				part = decompressLzss(chunk, chunkSize);
			} catch (const std::runtime_error &e) {
				// The size was already pushed, so size() - 1 is this chunk's zero-based index,
				// with empty chunks counted.
				throw KitError("WGP chunk " + std::to_string(out.chunkSizes.size() - 1) + ": " + e.what());
			}
			decoded.insert(decoded.end(), part.begin(), part.end());
		}
		out.dataSize = decoded.size();
		// Parsed only once all chunks are joined, because header, palette or a row may straddle a
		// chunk boundary.
		readBitmap(decoded.data(), decoded.size(), kWgpPixelOffset, out);
	} else {
		char sig[16];
		snprintf(sig, sizeof(sig), "0x%04X", out.signature);
		throw KitError(std::string("not a picture file: signature ") + sig);
	}
	return out;
}

} // namespace kit
