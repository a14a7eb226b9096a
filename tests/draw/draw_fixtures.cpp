/*
 * Sets up a Game on a headless screen with a patterned background, fills its scene tables by hand
 * and checks what it presents. A test appends frames, objects and masks to the tables, composes
 * the picture it expects on a Canvas, and hands that to expectFrame. There the Game redraws, the
 * canvas is turned into colours through the stub's palette, and the two pictures are compared.
 * Canvas does its own clipping and transparency, so it shares no drawing code with the Game.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include "draw_fixtures.h"

namespace fs = std::filesystem;

int backgroundColour(int x, int y) {
	return (x + 2 * y) % 64 + 1;
}

kit::Image numberedImage(int w, int h, int first) {
	kit::Image img;
	img.w = w;
	img.h = h;
	img.pixels.resize((size_t)w * h);
	for (int i = 0; i < w * h; ++i) {
		// Counts up to 255 and starts over at 1, so 0, the transparent index, never occurs: from
		// first 150, pixel 105 is 255 and pixel 106 is 1.
		img.pixels[i] = (uint8)((first - 1 + i) % 255 + 1);
	}
	return img;
}

std::vector<uint8> frameImageBytes(const kit::Image &img) {
	return kit::encodeFrameImage(img);
}

Canvas::Canvas() : pixels((size_t)kGameScreenWidth * kGameScreenHeight, 0) {}

Canvas Canvas::background() {
	Canvas c;
	for (int y = 0; y < c.h; ++y) {
		for (int x = 0; x < c.w; ++x) {
			c.set(x, y, (uint8)backgroundColour(x, y));
		}
	}
	return c;
}

void Canvas::set(int x, int y, uint8 c) {
	if (x >= 0 && x < w && y >= 0 && y < h) {
		pixels[(size_t)y * w + x] = c;
	}
}

void Canvas::paste(const kit::Image &img, int x, int y, bool mirrored) {
	for (int j = 0; j < img.h; ++j) {
		for (int i = 0; i < img.w; ++i) {
			const uint8 c = img.at(mirrored ? img.w - 1 - i : i, j);
			if (c != 0) {
				set(x + i, y + j, c);
			}
		}
	}
}

void Canvas::restore(const Canvas &from, int x1, int y1, int x2, int y2, int first, int last) {
	for (int y = y1; y <= y2; ++y) {
		for (int x = x1; x <= x2; ++x) {
			// at() has no range check, so the rectangle must lie inside the screen. With the
			// default run of 1 to 0 no colour is left out.
			const int c = from.at(x, y);
			if (c < first || c > last) {
				set(x, y, (uint8)c);
			}
		}
	}
}

// Packing the picture is the slow part of a test's set-up: it is done once.
static const std::vector<uint8> &backgroundWgp() {
	static const std::vector<uint8> wgp = [] {
		kit::Picture pic;
		pic.w = kGameScreenWidth;
		pic.h = kGameScreenHeight;
		// Every index its own colour, so that the shown picture tells indexes apart.
		for (int i = 1; i < 256; ++i) {
			pic.palette[i].r = (uint8)i;
			pic.palette[i].g = (uint8)(i * 7);
			pic.palette[i].b = (uint8)(255 - i);
		}
		pic.pixels = Canvas::background().pixels;
		return kit::writeWgp(pic);
	}();
	return wgp;
}

void DrawTest::SetUp() {
	std::string templ = (fs::temp_directory_path() / "qxdraw-XXXXXX").string();
	// mkdtemp fills in the X's in place, so it needs a buffer it may write to.
	ASSERT_NE(mkdtemp(&templ[0]), nullptr);
	root = templ;
	const std::string data = root + "/data";
	ASSERT_TRUE(kit::saveBytes(kit::dataPath(data, "..\\wgp\\bg.wgp"), backgroundWgp()));
	ASSERT_TRUE(kit::saveBytes(data + "/SCN/_01.SCN", std::vector<uint8>{ 'E', 'n', 'd', '\r', '\n' }));
	game.reset(new Game(&stub, data.c_str(), root.c_str(), root.c_str()));
	g = game.get();
	stub.init("draw", kGameScreenWidth, kGameScreenHeight);
	g->allocateTables();
	g->restart();
	g->loadWGP("..\\wgp\\bg.wgp");
	// Reads the palette from the buffer loadWGP has just filled, so it must come after it.
	g->setupScreenPalette(g->_bitmapBuffer0 + kOffsetBitmapPalette);
	g->_sceneNumber = 2;
}

void DrawTest::TearDown() {
	// TearDown runs even when an assertion stops SetUp, so there may be no Game yet. The tables go
	// before the Game, and the Game before the stub it points to.
	if (game) {
		g->freeSceneTables();
		g->deallocateTables();
		game.reset();
	}
	stub.destroy();
	std::error_code ec;
	fs::remove_all(root, ec);
}

int DrawTest::addFrame(const kit::Image &img) {
	const std::vector<uint8> raw = kit::encodeFrameImage(img);
	return addFrameStream(kit::compressLzss(raw.data(), raw.size()), img.w, img.h);
}

int DrawTest::addFrameStream(const std::vector<uint8> &stream, int w, int h) {
	const int i = g->_sceneObjectFramesCount++;
	SceneObjectFrame &f = g->_sceneObjectFramesTable[i];
	// The test keeps no pointer to this block and never frees it: it goes with the Game's frame
	// table.
	f.data = (uint8 *)malloc(stream.size());
	memcpy(f.data, stream.data(), stream.size());
	f.dataSize = (uint32)stream.size();
	f.hdr.num = 0;
	f.hdr.w = (int16)w;
	f.hdr.h = (int16)h;
	f.hdr.xPos = f.hdr.yPos = 0;
	return i;
}

int DrawTest::addObject(int x, int y, int z, int frame, int flip, int state) {
	const int i = g->_sceneObjectsCount++;
	SceneObject &so = g->_sceneObjectsTable[i];
	// Tests set the object count back to 0 and reuse slots, so what the last object left must go.
	memset(&so, 0, sizeof(so));
	snprintf(so.name, sizeof(so.name), "OBJECT%d", i);
	so.x = so.xPrev = so.xInit = (int16)x;
	so.y = so.yPrev = so.yInit = (int16)y;
	so.z = so.zPrev = so.zInit = (int16)z;
	so.frameNum = so.frameNumPrev = (int16)frame;
	so.flip = so.flipPrev = so.flipInit = (int16)flip;
	so.state = so.statePrev = (int16)state;
	return i;
}

void DrawTest::addMask(int group, int x1, int y1, int x2, int y2, int z, int startColor, int endColor) {
	Box &b = g->_boxesTable[group][g->_boxesCountTable[group]++];
	b.x1 = (int16)x1;
	b.y1 = (int16)y1;
	b.x2 = (int16)x2;
	b.y2 = (int16)y2;
	b.state = 2;
	b.z = (int16)z;
	b.startColor = (int16)startColor;
	b.endColor = (int16)endColor;
}

RgbImage DrawTest::rgbOf(const Canvas &c) const {
	RgbImage img(c.w, c.h);
	for (int y = 0; y < c.h; ++y) {
		for (int x = 0; x < c.w; ++x) {
			img.setPixel(x, y, stub.paletteEntry(c.at(x, y)));
		}
	}
	return img;
}

void DrawTest::expectFrame(const Canvas &expected, const std::string &name) {
	g->redrawObjects();
	std::string report;
	EXPECT_TRUE(compareImages(rgbOf(expected), shown(), "draw-" + name, &report)) << report;
}
