// Small pictures, a scratch directory and a way to run the built qxkit,
// shared by the kit's tests.
#ifndef TESTS_KIT_FIXTURES_H
#define TESTS_KIT_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"

typedef std::vector<uint8_t> Bytes;

// A directory of its own under /tmp, removed with everything in it.
struct TempDir {
	std::string path;

	TempDir();
	~TempDir();
	std::string file(const std::string &name) const { return path + "/" + name; }
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
};

// Every pixel differs from its neighbours, so a row or column out of place shows.
kit::Image patternImage(int w, int h, int seed = 0);
// The pattern above with a palette whose entries all differ.
kit::Picture patternPicture(int w, int h);

uint16_t le16(const Bytes &b, size_t at);
uint32_t le32(const Bytes &b, size_t at);
Bytes slice(const Bytes &b, size_t at, size_t n);
Bytes bytesOf(const std::string &s);
// Expands the stream at b[at] with the engine's own decoder into exactly the
// size its header announces; fails the test if the decoder reports corruption.
Bytes engineExpand(const Bytes &b, size_t at, size_t size);

// Writes a PNG with libpng's own simple writer (any format it offers, a
// colour map for the colour-mapped ones); for inputs the kit must refuse or widen.
void writeLibpngImage(const std::string &path, uint32_t format, int w, int h, const uint8_t *pixels,
	const uint8_t *colormap = nullptr, int colormapEntries = 0);

// An animation file with the two names it needs and one object of that name, no tags.
kit::Animation oneObjectAnimation(const std::string &objectName);
// Every tagged field, one expectation each, so a failure names the field.
void expectSameObject(const kit::MovObject &expected, const kit::MovObject &actual);

struct RunResult {
	int status = -1;
	std::string out;
	std::string err;
};

// Runs the built qxkit with the given argument text (shell words) in dir.
RunResult runQxkit(const std::string &args, const std::string &dir);

std::string sampleSource(const std::string &name);

#endif // TESTS_KIT_FIXTURES_H
