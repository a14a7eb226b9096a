// Fixtures of the drawing tests: a Game on the headless platform with its
// work buffers and a patterned background, scene tables filled by hand, and
// the expected screen composed independently, top-down, in screen rows.
#ifndef QX_TEST_DRAW_FIXTURES_H
#define QX_TEST_DRAW_FIXTURES_H

#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "kit/kit.h"
#include "support/headless_stub.h"

// The background's palette index at screen (x, y): 1 to 64, never 0.
int backgroundColour(int x, int y);

// An image whose pixel at (x, y) is first + y * w + x (wrapping past 255 to 1),
// so that every pixel of a small image differs; no pixel is 0.
kit::Image numberedImage(int w, int h, int first = 1);

// An image in the frame image format, uncompressed, in a block of its own.
std::vector<uint8> frameImageBytes(const kit::Image &img);

// A screen of palette indexes, top-down, as a person would describe it.
struct Canvas {
	int w = kGameScreenWidth;
	int h = kGameScreenHeight;
	std::vector<uint8> pixels;

	Canvas();
	// The clean background of the fixture.
	static Canvas background();
	uint8 at(int x, int y) const { return pixels[(size_t)y * w + x]; }
	void set(int x, int y, uint8 c);
	// The image with its top-left pixel at (x, y), 0 transparent, mirrored
	// left to right when asked; what falls outside the screen is lost.
	void paste(const kit::Image &img, int x, int y, bool mirrored = false);
	// Puts `from` back on screen columns x1..x2, rows y1..y2, except where
	// its colour lies in first .. last.
	void restore(const Canvas &from, int x1, int y1, int x2, int y2, int first = 1, int last = 0);
};

// A Game with its work buffers, a 640x480 background and its palette, on
// a headless platform of 640x480; the scene tables start empty.
class DrawTest : public testing::Test {
protected:
	std::string root;
	HeadlessStub stub;
	std::unique_ptr<Game> game;
	Game *g = nullptr;

	void SetUp() override;
	void TearDown() override;

	// Appends a frame holding the image, compressed as sprite sets store it;
	// returns its index.
	int addFrame(const kit::Image &img);
	// Appends a frame holding the given stream as it stands.
	int addFrameStream(const std::vector<uint8> &stream, int w, int h);
	// Appends an object showing a frame; returns its index.
	int addObject(int x, int y, int z, int frame, int flip = 0, int state = 1);
	// Appends a foreground mask to box group `group` (0-based).
	void addMask(int group, int x1, int y1, int x2, int y2, int z, int startColor = 0, int endColor = 0);

	// The picture the platform holds now, and the canvas as the platform shows it.
	RgbImage shown() const { return stub.currentPicture(); }
	RgbImage rgbOf(const Canvas &c) const;
	// Composes and presents one picture, then compares it with the canvas;
	// the PNGs are saved under `name` on failure.
	void expectFrame(const Canvas &expected, const std::string &name);
};

// Keeps the trace mask of the test and puts the previous one back.
struct DebugMaskScope {
	uint16 saved;
	explicit DebugMaskScope(uint16 mask) : saved(g_debugMask) { g_debugMask = mask; }
	~DebugMaskScope() { g_debugMask = saved; }
};

#endif // QX_TEST_DRAW_FIXTURES_H
