/*
 * Builds the test data, reads little-endian fields, and runs the engine's decoder and the built
 * program for the kit's tests. Helpers that return a value report trouble with ADD_FAILURE and
 * then return something harmless such as an empty vector, because a fatal assertion can only leave
 * a void function. runQxkit ties the rest together: it composes a shell command, sends both
 * streams to files in the given directory and reads them back.
 */
#include "kit_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>

#include "resources/decoder.h"
#include "support/child_process.h"

TempDir::TempDir() {
	// mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
	// a pointer to a literal.
	char tmpl[] = "/tmp/qx_kit_XXXXXX";
	if (!mkdtemp(tmpl)) {
		ADD_FAILURE() << "cannot create a temporary directory";
	}
	path = tmpl;
}

TempDir::~TempDir() {
	// With an error code remove_all reports failure there instead of throwing, which a destructor
	// must not do.
	std::error_code ec;
	std::filesystem::remove_all(path, ec);
}

kit::Image patternImage(int w, int h, int seed) {
	kit::Image img;
	img.w = w;
	img.h = h;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// A step right adds 7 and a step down adds 31, modulo 256: (3, 0) is 21 and (0, 1) is
			// 31 with seed 0. Another seed shifts the whole picture by 3 a step.
			img.pixels.push_back((uint8_t)((x * 7 + y * 31 + seed * 3) % 256));
		}
	}
	return img;
}

kit::Picture patternPicture(int w, int h) {
	kit::Picture pic;
	const kit::Image img = patternImage(w, h);
	pic.w = w;
	pic.h = h;
	pic.pixels = img.pixels;
	for (int i = 0; i < 256; ++i) {
		// Red alone makes the entries distinct, and the other channels expose a swapped order:
		// entry 2 is (2, 253, 7).
		pic.palette[i].r = (uint8_t)i;
		pic.palette[i].g = (uint8_t)(255 - i);
		pic.palette[i].b = (uint8_t)(i * 3 + 1);
	}
	return pic;
}

uint16_t le16(const Bytes &b, size_t at) {
	// at() throws when the field lies past the end, so a short file fails the test instead of
	// reading stray memory.
	return (uint16_t)(b.at(at) | (b.at(at + 1) << 8));
}

uint32_t le32(const Bytes &b, size_t at) {
	return le16(b, at) | ((uint32_t)le16(b, at + 2) << 16);
}

Bytes slice(const Bytes &b, size_t at, size_t n) {
	if (at + n > b.size()) {
		ADD_FAILURE() << "slice of " << n << " bytes at " << at << " beyond " << b.size();
		return Bytes();
	}
	return Bytes(b.begin() + at, b.begin() + at + n);
}

Bytes bytesOf(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

Bytes engineExpand(const Bytes &b, size_t at, size_t size) {
	uint32_t outputSize = 0, inputSize = 0;
	// The offset is checked before a pointer is formed from it. The caller has to keep at + size
	// within b.
	if (at > b.size() || !lzssStreamHeader(b.data() + at, (uint32_t)size, &outputSize, &inputSize)) {
		ADD_FAILURE() << "no whole stream at offset " << at;
		return Bytes();
	}
	Bytes out(outputSize);
	const int n = decodeLzss(b.data() + at, (uint32_t)size, out.data(), outputSize);
	EXPECT_EQ(n, (int)outputSize) << "the engine's decoder refused the stream at offset " << at;
	return out;
}

void writeLibpngImage(const std::string &path, uint32_t format, int w, int h, const uint8_t *pixels,
	const uint8_t *colormap, int colormapEntries) {
	png_image image = {};
	// libpng's simple writer rejects a structure without this version, and the fields not set here
	// must be zero.
	image.version = PNG_IMAGE_VERSION;
	image.width = w;
	image.height = h;
	image.format = format;
	image.colormap_entries = colormapEntries;
	// The first 0 turns off conversion to 8 bits, the second means rows packed without gaps.
	if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, colormap)) {
		ADD_FAILURE() << "libpng could not write " << path << ": " << image.message;
	}
}

kit::Animation oneObjectAnimation(const std::string &objectName) {
	kit::Animation a;
	a.sprName = "A.SPR";
	a.wgpName = "B";
	a.objects.resize(1);
	a.objects[0].name = objectName;
	return a;
}

void expectSameObject(const kit::MovObject &expected, const kit::MovObject &actual) {
	EXPECT_EQ(actual.name, expected.name);
	EXPECT_EQ(actual.className, expected.className);
	EXPECT_EQ(actual.mode, expected.mode);
	EXPECT_EQ(actual.modeRndMul, expected.modeRndMul);
	EXPECT_EQ(actual.x, expected.x);
	EXPECT_EQ(actual.y, expected.y);
	EXPECT_EQ(actual.z, expected.z);
	EXPECT_EQ(actual.flip, expected.flip);
	EXPECT_EQ(actual.frame, expected.frame);
	EXPECT_EQ(actual.motion, expected.motion);
	// The sizes are asserted before the loop indexes both vectors. A mismatch leaves this function
	// only, and the calling test goes on.
	ASSERT_EQ(actual.vars.size(), expected.vars.size());
	for (size_t i = 0; i < expected.vars.size(); ++i) {
		EXPECT_EQ(actual.vars[i].index, expected.vars[i].index) << "variable " << i;
		EXPECT_EQ(actual.vars[i].value, expected.vars[i].value) << "variable " << i;
	}
	ASSERT_EQ(actual.rawTags.size(), expected.rawTags.size());
	for (size_t i = 0; i < expected.rawTags.size(); ++i) {
		EXPECT_EQ(actual.rawTags[i].tag, expected.rawTags[i].tag);
		EXPECT_EQ(actual.rawTags[i].words, expected.rawTags[i].words);
	}
}

namespace {

std::string readText(const std::string &path) {
	try {
		const Bytes b = kit::readFileBytes(path);
		return std::string(b.begin(), b.end());
	} catch (const kit::KitError &e) {
		// An unreadable stream file yields the error text, which then appears in the failing
		// test's message.
		return e.what();
	}
}

} // namespace

RunResult runQxkit(const std::string &args, const std::string &dir) {
	const std::string out = dir + "/.qxkit-out";
	const std::string err = dir + "/.qxkit-err";
	// Under an emulator, qxkit build's generators reach the kit through a wrapper.
	const std::string kit = emulatorWords().empty() ? "" : "QXKIT='" + programWrapper(kQxkitProgram) + "' ";
	// args stays unquoted so that the shell splits it into words, while dir is in single quotes
	// and must contain none itself. The && keeps the program from running in the wrong place if cd
	// fails.
	const std::string cmd = "cd '" + dir + "' && " + kit + programCommand(kQxkitProgram) + " " + args + " >'" + out + "' 2>'" + err + "'";
	RunResult r;
	r.status = runShell(cmd);
	r.out = readText(out);
	r.err = readText(err);
	return r;
}

std::string sampleSource(const std::string &name) {
	// QX_SOURCE_DIR has to be a string literal, as it is joined with the rest at compile time. The
	// result does not depend on the current directory, which runQxkit changes.
	return std::string(QX_SOURCE_DIR "/tools/testdata/sample/") + name;
}
