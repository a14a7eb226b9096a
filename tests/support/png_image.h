// PNG screenshots for tests: write and read images, and compare two pictures
// leaving the evidence on disk when they differ.
#ifndef QX_TEST_PNG_IMAGE_H
#define QX_TEST_PNG_IMAGE_H

#include <string>
#include <vector>
#include "startup/intern.h"

// Stands for a pixel outside the image: no 0xRRGGBB colour has bits above 23.
const uint32 kNoPixel = 0xFF000000;

// A top-down picture of 8-bit red, green, blue triplets, rows packed.
struct RgbImage {
	int w = 0;
	int h = 0;
	std::vector<uint8> rgb;

	RgbImage() {}
	// A w x h image filled with one colour.
	RgbImage(int width, int height, uint8 r = 0, uint8 g = 0, uint8 b = 0);

	bool empty() const { return w == 0 || h == 0; }
	// The pixel at (x, y); no bounds check beyond the vector's own.
	const uint8 *at(int x, int y) const { return &rgb[(y * w + x) * 3]; }
	uint8 *at(int x, int y) { return &rgb[(y * w + x) * 3]; }
	// The pixel as 0xRRGGBB; kNoPixel outside the image (an empty one, when a
	// screenshot was never written), so a test fails instead of crashing.
	uint32 pixel(int x, int y) const;
	// Does nothing outside the image.
	void setPixel(int x, int y, uint32 rgb24);
	bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && rgb.size() >= (size_t)w * h * 3; }
};

// Writes an RGB image; false (with a message on stderr) when the file cannot be written.
bool writePngRgb(const std::string &path, const RgbImage &image);

// Writes an 8-bit palette image of w x h pixels whose rows are `pitch` bytes
// apart, stored bottom-up when `bottomUp` is set (the engine's bitmaps are).
// `pal` holds 256 entries of blue, green, red, reserved, the engine's layout.
bool writePngIndexed(const std::string &path, int w, int h, const uint8 *pixels, int pitch,
	const uint8 *pal, bool bottomUp = false);

// Reads any PNG as 8-bit RGB (palette, grey and alpha are converted; alpha
// is dropped). False when the file is missing or not a PNG.
bool readPng(const std::string &path, RgbImage *image);

// The directory that receives failure evidence: $QX_FAILURE_DIR when set,
// otherwise "test-failures" in the working directory. Created on demand.
std::string failureDirectory();

// True when both images have the same size and every channel differs by at
// most `tolerance`. Otherwise writes <name>-expected.png, <name>-actual.png
// and <name>-diff.png (differing pixels in red over a dimmed copy of the
// expected picture) into failureDirectory(), and describes the first
// difference, the count of differing pixels and the file names in *report.
bool compareImages(const RgbImage &expected, const RgbImage &actual, const std::string &name,
	std::string *report, int tolerance = 0);

// Writes `image` as <name>.png into failureDirectory() and returns the path
// (empty when it could not be written); for a failed check on a single picture.
std::string saveFailureImage(const RgbImage &image, const std::string &name);

#endif // QX_TEST_PNG_IMAGE_H
