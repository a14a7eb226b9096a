/*
 * Reads and writes PNG files through libpng's simplified png_image interface, and turns a mismatch
 * between two pictures into evidence on disk. compareImages settles the sizes first, then has
 * diffImage count the differing pixels and paint them, and writes pictures only when something
 * differs. The evidence paths start with failureDirectory, which tries to create the directory at
 * every call, so a test needs no set-up of its own.
 */
#include <png.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "png_image.h"

// Widening to size_t before the product keeps a large picture's byte count out of int arithmetic.
RgbImage::RgbImage(int width, int height, uint8 r, uint8 g, uint8 b)
	: w(width), h(height), rgb((size_t)width * height * 3) {
	for (size_t i = 0; i < rgb.size(); i += 3) {
		rgb[i] = r;
		rgb[i + 1] = g;
		rgb[i + 2] = b;
	}
}

uint32 RgbImage::pixel(int x, int y) const {
	// contains also checks the buffer's length, so a picture whose w and h were set without pixels
	// gives kNoPixel too.
	if (!contains(x, y)) {
		return kNoPixel;
	}
	const uint8 *p = at(x, y);
	return (p[0] << 16) | (p[1] << 8) | p[2];
}

void RgbImage::setPixel(int x, int y, uint32 rgb24) {
	if (!contains(x, y)) {
		return;
	}
	uint8 *p = at(x, y);
	// The casts keep 8 bits each and drop everything above bit 23, so writing kNoPixel stores
	// black.
	p[0] = (uint8)(rgb24 >> 16);
	p[1] = (uint8)(rgb24 >> 8);
	p[2] = (uint8)rgb24;
}

bool writePngRgb(const std::string &path, const RgbImage &image) {
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	png.width = image.w;
	png.height = image.h;
	png.format = PNG_FORMAT_RGB;
	// The stride counts components, three to a pixel, and the zero before the data says that it is
	// 8-bit already.
	if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), image.w * 3, 0)) {
		fprintf(stderr, "cannot write %s: %s\n", path.c_str(), png.message);
		return false;
	}
	return true;
}

bool writePngIndexed(const std::string &path, int w, int h, const uint8 *pixels, int pitch,
	const uint8 *pal, bool bottomUp) {
	uint8 colormap[256 * 3];
	for (int i = 0; i < 256; ++i) {
		// The palette has blue first and the colour map wants red first, so bytes 0 and 2 change
		// places; byte 3 is not used.
		colormap[i * 3] = pal[i * 4 + 2];
		colormap[i * 3 + 1] = pal[i * 4 + 1];
		colormap[i * 3 + 2] = pal[i * 4];
	}
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	png.width = w;
	png.height = h;
	png.format = PNG_FORMAT_RGB_COLORMAP;
	png.colormap_entries = 256;
	// libpng reads a negative stride as bottom-up rows starting at the buffer's start.
	const int stride = bottomUp ? -pitch : pitch;
	if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, stride, colormap)) {
		fprintf(stderr, "cannot write %s: %s\n", path.c_str(), png.message);
		return false;
	}
	return true;
}

bool readPng(const std::string &path, RgbImage *image) {
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&png, path.c_str())) {
		return false;
	}
	// The format has to be set between the two read calls: the first fills in width and height,
	// and PNG_IMAGE_SIZE works from those and the format.
	png.format = PNG_FORMAT_RGB;
	std::vector<uint8> rgb(PNG_IMAGE_SIZE(png));
	if (!png_image_finish_read(&png, 0, rgb.data(), 0, 0)) {
		png_image_free(&png);
		return false;
	}
	// The result is stored only after a complete read, so a failure leaves *image as it was.
	image->w = png.width;
	image->h = png.height;
	image->rgb.swap(rgb);
	return true;
}

std::string failureDirectory() {
	const char *env = getenv("QX_FAILURE_DIR");
	// A variable that is set but empty counts as unset; otherwise the paths built from it would
	// begin at the root directory.
	const std::string dir = (env && *env) ? env : "test-failures";
	// An existing directory is the normal case after the first call. mkdir makes one level only,
	// so a missing parent ends in the message, and the name is returned all the same.
	if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
		fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), strerror(errno));
	}
	return dir;
}

std::string saveFailureImage(const RgbImage &image, const std::string &name) {
	const std::string path = failureDirectory() + "/" + name + ".png";
	return writePngRgb(path, image) ? path : std::string();
}

// Both pictures must have the same size, because expected's bounds index both. The first
// difference is the first in row order, and stays (-1, -1) when there is none.
static RgbImage diffImage(const RgbImage &expected, const RgbImage &actual, int tolerance, int *count,
	int *firstX, int *firstY) {
	RgbImage diff(expected.w, expected.h);
	*count = 0;
	*firstX = *firstY = -1;
	for (int y = 0; y < expected.h; ++y) {
		for (int x = 0; x < expected.w; ++x) {
			const uint8 *e = expected.at(x, y);
			const uint8 *a = actual.at(x, y);
			bool differs = false;
			// A pixel counts once, however many of its channels are off. With tolerance 2, values
			// 10 and 12 match, 10 and 13 differ.
			for (int c = 0; c < 3; ++c) {
				if (abs(e[c] - a[c]) > tolerance) {
					differs = true;
				}
			}
			uint8 *d = diff.at(x, y);
			if (differs) {
				if (*count == 0) {
					*firstX = x;
					*firstY = y;
				}
				++*count;
				d[0] = 255;
				d[1] = d[2] = 0;
			} else {
				// Dividing the sum by 12 gives a quarter of the mean, so white becomes 63 and the
				// red stands out.
				d[0] = d[1] = d[2] = (uint8)((e[0] + e[1] + e[2]) / 12);
			}
		}
	}
	return diff;
}

bool compareImages(const RgbImage &expected, const RgbImage &actual, const std::string &name,
	std::string *report, int tolerance) {
	char text[512];
	const std::string dir = failureDirectory();
	const std::string expectedPath = dir + "/" + name + "-expected.png";
	const std::string actualPath = dir + "/" + name + "-actual.png";
	// Pictures of different sizes get no diff image, as diffImage cannot pair their pixels.
	if (expected.w != actual.w || expected.h != actual.h) {
		writePngRgb(expectedPath, expected);
		writePngRgb(actualPath, actual);
		snprintf(text, sizeof(text), "%s: expected %dx%d, got %dx%d; see %s and %s", name.c_str(),
			expected.w, expected.h, actual.w, actual.h, expectedPath.c_str(), actualPath.c_str());
		*report = text;
		return false;
	}
	int count, x, y;
	const RgbImage diff = diffImage(expected, actual, tolerance, &count, &x, &y);
	if (count == 0) {
		report->clear();
		return true;
	}
	const std::string diffPath = dir + "/" + name + "-diff.png";
	writePngRgb(expectedPath, expected);
	writePngRgb(actualPath, actual);
	writePngRgb(diffPath, diff);
	snprintf(text, sizeof(text), "%s: %d pixels differ, first at (%d, %d): expected %06X, got %06X; see %s, %s and %s",
		name.c_str(), count, x, y, expected.pixel(x, y), actual.pixel(x, y), expectedPath.c_str(),
		actualPath.c_str(), diffPath.c_str());
	*report = text;
	return false;
}
