/*
 * Reads and writes indexed-colour PNG files as Picture objects through libpng. readPng and
 * writePng open the file, prepare a job struct and hand it to runPng, which owns the libpng
 * structs and the setjmp, and calls readStep or writeStep. Errors inside libpng come back as false
 * with a text in PngErrorState; the outer functions close the file first and then throw KitError.
 * Objects with destructors that the steps need live in the outer functions' frames, because a
 * longjmp runs no destructors.
 */
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "kit/bytes.h"
#include "kit/image.h"

namespace kit {

namespace {

// libpng reports through longjmp; the text is kept here for the KitError
// thrown once control is back in C++ frames.
struct PngErrorState {
	// Both callers zero this, so an empty text means libpng reported nothing; writePng relies on
	// that.
	char message[256];
};

// libpng requires that its error handler does not return, hence the longjmp. A message beyond 255
// characters is cut.
void pngError(png_structp png, png_const_charp msg) {
	PngErrorState *state = (PngErrorState *)png_get_error_ptr(png);
	snprintf(state->message, sizeof(state->message), "%s", msg);
	longjmp(png_jmpbuf(png), 1);
}

// Installed so that libpng's default handler does not print warnings to standard error.
void pngWarning(png_structp, png_const_charp) {
}

struct PngHeader {
	png_uint_32 w, h;
	int colorType;
	int bitDepth;
};

// What a read leaves for readPng; it lives in readPng's frame, so a longjmp
// out of libpng skips nothing whose destructor matters.
struct PngRead {
	PngHeader hdr = {};
	// Points at the pixels of the Picture that readPng returns, so the rows are decoded in place.
	std::vector<uint8_t> *pixels = nullptr;
	std::vector<png_bytep> rows;
	Color *palette = nullptr;
	int paletteCount = 0;
	// The header's size is beyond what the kit takes: nothing was allocated.
	bool tooLarge = false;
};

// The row pointers are kept here and not in writeStep, where a longjmp would skip the vector's
// destructor.
struct PngWrite {
	const Picture *pic = nullptr;
	std::vector<png_bytep> rows;
};

// The job is an untyped pointer that the step casts back, so readStep must be given a PngRead and
// writeStep a PngWrite.
typedef void (*PngStep)(png_structp png, png_infop info, void *job);

// Also called when creation failed halfway; libpng's destroy functions accept null structs.
void destroyPng(bool writing, png_structp png, png_infop info) {
	if (writing) {
		png_destroy_write_struct(&png, &info);
	} else {
		png_destroy_read_struct(&png, &info, 0);
	}
}

// libpng reports an error by a longjmp to the frame that called setjmp: this
// one, for reading and writing alike. Returns false with state.message set.
bool runPng(bool writing, FILE *fp, PngErrorState &state, PngStep step, void *job) {
	png_structp png = writing
		? png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning)
		: png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
	png_infop info = png ? png_create_info_struct(png) : 0;
	if (!info) {
		destroyPng(writing, png, info);
		snprintf(state.message, sizeof(state.message), "out of memory");
		return false;
	}
	// Set before any call that can report an error. png and info are not changed after this point,
	// so their values are still defined when a longjmp lands here.
	if (setjmp(png_jmpbuf(png))) {
		destroyPng(writing, png, info);
		return false;
	}
	png_init_io(png, fp);
	step(png, info, job);
	destroyPng(writing, png, info);
	return true;
}

// Fills the header first, then leaves early for a file that is not indexed or is too large; that
// is no libpng error, so runPng returns true and readPng must look at the job.
void readStep(png_structp png, png_infop info, void *job) {
	PngRead &r = *(PngRead *)job;
	png_read_info(png, info);
	r.hdr.w = png_get_image_width(png, info);
	r.hdr.h = png_get_image_height(png, info);
	r.hdr.colorType = png_get_color_type(png, info);
	r.hdr.bitDepth = png_get_bit_depth(png, info);
	if (r.hdr.colorType != PNG_COLOR_TYPE_PALETTE) {
		return;
	}
	png_colorp plte = 0;
	png_get_PLTE(png, info, &plte, &r.paletteCount);
	// Stops at 256 entries, the size of the Picture's palette, but paletteCount keeps the full
	// number for readPng to judge.
	for (int i = 0; i < r.paletteCount && i < 256; ++i) {
		r.palette[i].r = plte[i].red;
		r.palette[i].g = plte[i].green;
		r.palette[i].b = plte[i].blue;
	}
	// Spreads 1, 2 and 4-bit pixels to a byte each: a row of 10 pixels at 4 bits grows from 5
	// bytes to 10, matching the w-byte rows below.
	if (r.hdr.bitDepth < 8) {
		png_set_packing(png);
	}
	png_read_update_info(png, info);
	// A few bytes of file can announce gigabytes of pixels.
	if (!imageSizeTakes(r.hdr.w, r.hdr.h)) {
		r.tooLarge = true;
		return;
	}
	// Sized before the row pointers are taken, as a later resize would leave them dangling.
	r.pixels->resize((size_t)r.hdr.w * r.hdr.h);
	for (png_uint_32 y = 0; y < r.hdr.h; ++y) {
		r.rows.push_back(&(*r.pixels)[(size_t)y * r.hdr.w]);
	}
	png_read_image(png, r.rows.data());
	png_read_end(png, 0);
}

// Writes 8 bits a pixel and the full palette of 256 entries, however few colours the picture uses.
void writeStep(png_structp png, png_infop info, void *job) {
	PngWrite &w = *(PngWrite *)job;
	const Picture &pic = *w.pic;
	png_set_IHDR(png, info, pic.w, pic.h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_color plte[256];
	for (int i = 0; i < 256; ++i) {
		plte[i].red = pic.palette[i].r;
		plte[i].green = pic.palette[i].g;
		plte[i].blue = pic.palette[i].b;
	}
	png_set_PLTE(png, info, plte, 256);
	png_write_info(png, info);
	for (int y = 0; y < pic.h; ++y) {
		// The cast only satisfies libpng's parameter type; writing does not change the rows.
		w.rows.push_back((png_bytep)&pic.pixels[(size_t)y * pic.w]);
	}
	png_write_image(png, w.rows.data());
	png_write_end(png, 0);
}

// Has no case for the palette type, because readPng asks only about files that are not indexed.
const char *colorTypeName(int colorType) {
	switch (colorType) {
	case PNG_COLOR_TYPE_GRAY:
		return "greyscale";
	case PNG_COLOR_TYPE_GRAY_ALPHA:
		return "greyscale with alpha";
	case PNG_COLOR_TYPE_RGB:
		return "RGB";
	case PNG_COLOR_TYPE_RGB_ALPHA:
		return "RGBA";
	}
	return "unknown";
}

} // namespace

Picture readPng(const std::string &path) {
	FILE *fp = fopen(path.c_str(), "rb");
	if (!fp) {
		throw KitError("cannot open '" + path + "': " + strerror(errno));
	}
	PngErrorState state = {};
	Picture pic;
	PngRead job;
	job.pixels = &pic.pixels;
	job.palette = pic.palette;
	const bool ok = runPng(false, fp, state, readStep, &job);
	// Closed before any of the checks below can throw, so no path leaves the file open.
	fclose(fp);
	const PngHeader &hdr = job.hdr;
	// Tested first: after a libpng error the header may be only partly filled, and the later
	// checks would judge zeros.
	if (!ok) {
		throw KitError("'" + path + "' is not a readable PNG file: " + state.message);
	}
	if (hdr.colorType != PNG_COLOR_TYPE_PALETTE) {
		throw KitError("'" + path + "' is not an indexed-colour PNG (it is " + colorTypeName(hdr.colorType) +
			"); pictures and frames must be indexed-colour PNGs with a palette");
	}
	if (job.tooLarge) {
		throw KitError("'" + path + "' is " + std::to_string(hdr.w) + "x" + std::to_string(hdr.h) +
			" pixels: a picture or image is at most " + std::to_string((int)kImageMaxSide) + " pixels wide or high and " +
			std::to_string((int)kImageMaxPixels) + " pixels in all");
	}
	if (job.paletteCount > 256) {
		throw KitError("'" + path + "' has more than 256 palette entries");
	}
	pic.w = (int)hdr.w;
	pic.h = (int)hdr.h;
	return pic;
}

void writePng(const std::string &path, const Picture &pic) {
	// Checked before fopen, which would empty an existing file.
	if (pic.w < 1 || pic.h < 1 || pic.pixels.size() != (size_t)pic.w * pic.h) {
		throw KitError("cannot write '" + path + "': picture pixels do not match its size");
	}
	FILE *fp = fopen(path.c_str(), "wb");
	if (!fp) {
		throw KitError("cannot create '" + path + "': " + strerror(errno));
	}
	PngErrorState state = {};
	PngWrite job;
	job.pic = &pic;
	const bool ok = runPng(true, fp, state, writeStep, &job);
	// Buffered data may reach the disk only here, so a full disk can show up as a failed close
	// with no libpng message; the text is then "write error".
	const bool closed = fclose(fp) == 0;
	if (!ok || !closed) {
		throw KitError("cannot write '" + path + "': " + (state.message[0] ? state.message : "write error"));
	}
}

} // namespace kit
