// Pictures and images as the kit holds them in memory, the frame image format
// that sprite frames, icons and overlays share, and indexed PNG files.
#ifndef KIT_IMAGE_H
#define KIT_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct Color {
	uint8_t r = 0, g = 0, b = 0;
};

inline bool operator==(const Color &a, const Color &b) {
	return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A 256-colour picture. Rows are top-down in memory, w bytes each, with no
// padding; the file writers turn them bottom-up and pad them.
struct Picture {
	int w = 0;
	int h = 0;
	Color palette[256];
	std::vector<uint8_t> pixels;

	uint8_t at(int x, int y) const { return pixels[(size_t)y * w + x]; }
};

// Palette indexes only, top-down in memory, w bytes a row; 0 is transparent
// wherever the engine draws the image.
struct Image {
	int w = 0;
	int h = 0;
	std::vector<uint8_t> pixels;

	uint8_t at(int x, int y) const { return pixels[(size_t)y * w + x]; }
};

inline bool operator==(const Image &a, const Image &b) {
	return a.w == b.w && a.h == b.h && a.pixels == b.pixels;
}

// The largest picture or image a source may name: no frame header says a
// larger side, and nothing the engine draws comes near the area. A PNG file
// or a solid image beyond them is refused before its pixels are allocated.
enum {
	kImageMaxSide = 0x7FFF,
	kImageMaxPixels = 1 << 24
};

inline bool imageSizeTakes(long long w, long long h) {
	return w <= kImageMaxSide && h <= kImageMaxSide && w * h <= kImageMaxPixels;
}

// An image of one colour; tests and sources use it where the content does not matter.
Image solidImage(int w, int h, uint8_t color);
Image imageOf(const Picture &pic);

// The index of `palette` nearest to c (least sum of squared differences),
// among 1 to 255: index 0 is transparent in frames. Ties go to the lowest.
uint8_t nearestColor(const Color palette[256], Color c);

// What redrawing an image in the colours of another palette took.
struct PaletteMapping {
	int changedIndexes = 0; // used indexes whose colour the other palette has elsewhere or not at all
	int inexactColors = 0;  // of those, colours the other palette lacks
	// The colour farthest from the one it became (sum of squared differences).
	int worstDistance = 0;
	Color worstColor = {};
};

// The sum of the squared differences of two colours' components.
int colorDistance(Color a, Color b);

// Re-indexes pic's pixels so that, looked up in `palette`, each shows its
// own colour as nearly as it can; index 0 stays 0 (transparent).
PaletteMapping mapOntoPalette(Picture &pic, const Color palette[256]);

// The frame image format: uint16 width - 1, uint16 height - 1, then the
// pixels with the bottom row first. Sizes from 1 to 65536 fit.
std::vector<uint8_t> encodeFrameImage(const Image &img);
// Reads one image at data and stores its length in *consumed; throws when the
// data is shorter than the header announces.
Image decodeFrameImage(const uint8_t *data, size_t size, size_t *consumed = nullptr);

// Indexed PNG files. A palette of fewer than 256 entries is padded with
// black; bit depths below 8 are widened to one byte a pixel. Any other colour
// type, or a size beyond kImageMaxSide and kImageMaxPixels, is refused with a
// KitError naming the file.
Picture readPng(const std::string &path);
void writePng(const std::string &path, const Picture &pic);
// Cuts a sheet into cells of cellW x cellH, row by row, left to right. The
// sheet's size must be a whole number of cells.
std::vector<Image> cutSheet(const Image &sheet, int cellW, int cellH);

} // namespace kit

#endif // KIT_IMAGE_H
