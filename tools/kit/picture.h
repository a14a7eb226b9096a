// Background pictures: the game's WGP files and plain 8-bit BMP files.
#ifndef KIT_PICTURE_H
#define KIT_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/image.h"

namespace kit {

enum {
	kBmpSignature = 0x4D42,
	kWgpSignature = 0x5057,
	kBitmapInfoSize = 40,
	kPaletteSize = 1024,
	kBmpFileHeaderSize = 14,
	// Decoded WGP data: info header, palette, 4 bytes no loader reads, then rows.
	kWgpPixelOffset = kBitmapInfoSize + kPaletteSize + 4,
	kBmpPixelOffset = kBmpFileHeaderSize + kBitmapInfoSize + kPaletteSize,
	// Uncompressed bytes per WGP chunk: the compressed chunk must stay below
	// the 65535 bytes its uint16 size can say, even for data that does not pack.
	kWgpDefaultChunkBytes = 32768
};

// Stored rows are padded to a multiple of 4 bytes.
inline int picturePitch(int w) {
	return (w + 3) & ~3;
}

// The 40-byte info header, the BGR0 palette and the padded rows bottom-up:
// the part WGP and BMP files share.
std::vector<uint8_t> bitmapInfoAndPalette(const Picture &pic);
std::vector<uint8_t> bitmapRows(const Picture &pic);

// A WGP file: signature, then chunks of a uint16 size and one LZSS stream,
// each packing at most chunkBytes of the decoded data.
std::vector<uint8_t> writeWgp(const Picture &pic, size_t chunkBytes = kWgpDefaultChunkBytes);
std::vector<uint8_t> writeBmp(const Picture &pic);
bool saveWgp(const std::string &path, const Picture &pic, std::string *err = nullptr);
bool saveBmp(const std::string &path, const Picture &pic, std::string *err = nullptr);

// A picture file read back, whichever variant its signature selects.
struct PictureFile {
	uint16_t signature = 0;
	Picture picture;
	std::vector<size_t> chunkSizes; // WGP: every stored chunk size, zeros included
	size_t dataSize = 0;            // WGP: total decoded size; BMP: the file size field
	uint16_t bitCount = 0;          // from the info header
};

PictureFile readPictureFile(const uint8_t *data, size_t size);

} // namespace kit

#endif // KIT_PICTURE_H
