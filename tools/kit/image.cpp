/*
 * Builds and converts 8-bit indexed images. Memory holds rows top first, while the frame format
 * puts the bottom row first, so encodeFrameImage and decodeFrameImage both turn the rows over.
 * mapOntoPalette goes through nearestColor and colorDistance to move a picture to another palette,
 * and cutSheet splits one image into equal cells. Unfit sizes and short data end in a KitError.
 */
#include "kit/image.h"

#include "kit/bytes.h"

namespace kit {

Image solidImage(int w, int h, uint8_t color) {
	Image img;
	img.w = w;
	img.h = h;
	img.pixels.assign((size_t)w * h, color);
	return img;
}

Image imageOf(const Picture &pic) {
	Image img;
	img.w = pic.w;
	img.h = pic.h;
	img.pixels = pic.pixels;
	return img;
}

namespace {

bool sameColor(Color a, Color b) {
	return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace

// The components are widened to int before subtracting; the largest result, 3 * 255 * 255 =
// 195075, fits easily.
int colorDistance(Color a, Color b) {
	const int dr = (int)a.r - b.r, dg = (int)a.g - b.g, db = (int)a.b - b.b;
	return dr * dr + dg * dg + db * db;
}

uint8_t nearestColor(const Color palette[256], Color c) {
	int best = 1;
	int bestDistance = -1;
	for (int i = 1; i < 256; ++i) {
		const int d = colorDistance(palette[i], c);
		// The strict comparison keeps the first of several equal distances; -1 stands for no
		// candidate yet.
		if (bestDistance < 0 || d < bestDistance) {
			best = i;
			bestDistance = d;
		}
	}
	return (uint8_t)best;
}

// Builds a whole translation table before touching a pixel, so an index that is both a source and
// a target is not translated twice.
PaletteMapping mapOntoPalette(Picture &pic, const Color palette[256]) {
	PaletteMapping result;
	bool used[256] = { false };
	for (uint8_t px : pic.pixels) {
		used[px] = true;
	}
	uint8_t to[256];
	for (int i = 0; i < 256; ++i) {
		to[i] = (uint8_t)i;
		// Unused indexes stay out of the counts. A colour already at the same index stays there,
		// even if the palette repeats it lower down.
		if (i == 0 || !used[i] || sameColor(pic.palette[i], palette[i])) {
			continue;
		}
		to[i] = nearestColor(palette, pic.palette[i]);
		++result.changedIndexes;
		if (!sameColor(palette[to[i]], pic.palette[i])) {
			++result.inexactColors;
			const int d = colorDistance(palette[to[i]], pic.palette[i]);
			if (d > result.worstDistance) {
				result.worstDistance = d;
				result.worstColor = pic.palette[i];
			}
		}
	}
	for (uint8_t &px : pic.pixels) {
		px = to[px];
	}
	// Entry 0 keeps the picture's own colour, as its pixels were not remapped.
	for (int i = 1; i < 256; ++i) {
		pic.palette[i] = palette[i];
	}
	return result;
}

std::vector<uint8_t> encodeFrameImage(const Image &img) {
	if (img.w < 1 || img.h < 1 || img.w > 65536 || img.h > 65536) {
		throw KitError("image of " + std::to_string(img.w) + "x" + std::to_string(img.h) +
			" pixels: width and height must be 1 to 65536");
	}
	// The row loop below indexes by width and height, so a shorter pixel vector would be read past
	// its end.
	if (img.pixels.size() != (size_t)img.w * img.h) {
		throw KitError("image pixels do not match its size");
	}
	ByteWriter out;
	out.u16((unsigned)img.w - 1);
	out.u16((unsigned)img.h - 1);
	for (int y = img.h - 1; y >= 0; --y) {
		out.append(&img.pixels[(size_t)y * img.w], img.w);
	}
	return out.bytes;
}

Image decodeFrameImage(const uint8_t *data, size_t size, size_t *consumed) {
	ByteReader in(data, size);
	Image img;
	img.w = in.u16("image width") + 1;
	img.h = in.u16("image height") + 1;
	const std::vector<uint8_t> rows = in.bytes((size_t)img.w * img.h, "image pixels");
	img.pixels.resize(rows.size());
	for (int y = 0; y < img.h; ++y) {
		// With a height of 3, row 0 in memory comes from stored row 2.
		const size_t stored = (size_t)(img.h - 1 - y) * img.w;
		std::copy(rows.begin() + stored, rows.begin() + stored + img.w, img.pixels.begin() + (size_t)y * img.w);
	}
	if (consumed) {
		*consumed = in.pos();
	}
	return img;
}

std::vector<Image> cutSheet(const Image &sheet, int cellW, int cellH) {
	// The checks for cells below 1 come first, which keeps the remainders from dividing by zero.
	if (cellW < 1 || cellH < 1 || sheet.w % cellW != 0 || sheet.h % cellH != 0) {
		throw KitError("a sheet of " + std::to_string(sheet.w) + "x" + std::to_string(sheet.h) +
			" pixels is not a whole number of " + std::to_string(cellW) + "x" + std::to_string(cellH) + " cells");
	}
	std::vector<Image> cells;
	for (int cy = 0; cy < sheet.h; cy += cellH) {
		for (int cx = 0; cx < sheet.w; cx += cellW) {
			Image cell;
			cell.w = cellW;
			cell.h = cellH;
			for (int y = 0; y < cellH; ++y) {
				const uint8_t *row = &sheet.pixels[(size_t)(cy + y) * sheet.w + cx];
				cell.pixels.insert(cell.pixels.end(), row, row + cellW);
			}
			cells.push_back(cell);
		}
	}
	return cells;
}

} // namespace kit
