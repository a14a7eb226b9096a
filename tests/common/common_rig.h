// A Game on the headless platform over a data directory of its own, with its
// work buffers allocated, for the tests of the common images and of the bag
// screen. The common files are written by the kit.
#ifndef QX_TEST_COMMON_RIG_H
#define QX_TEST_COMMON_RIG_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "kit/kit.h"
#include "support/headless_stub.h"

class CommonRig {
public:
	std::string dir;
	HeadlessStub stub;
	std::unique_ptr<Game> game;
	Game *g = nullptr;

	CommonRig() {
		std::string templ = (std::filesystem::temp_directory_path() / "qxcommon-XXXXXX").string();
		if (!mkdtemp(&templ[0])) {
			throw std::runtime_error("cannot create a scratch directory");
		}
		dir = templ;
	}

	~CommonRig() {
		if (g) {
			g->unloadCommonSprites();
			for (int i = 0; i < Game::NUM_BAG_OBJECTS; ++i) {
				free(g->_bagObjectsTable[i].data);
				g->_bagObjectsTable[i].data = 0;
			}
			g->deallocateTables();
		}
		game.reset();
		stub.destroy();
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	// Where the engine finds a game file name such as "..\corvane.spr".
	std::string path(const std::string &gameName) const { return kit::dataPath(dir, gameName); }

	void writeFile(const std::string &gameName, const std::vector<uint8_t> &bytes) const {
		std::string err;
		if (!kit::saveBytes(path(gameName), bytes, &err)) {
			throw std::runtime_error(err);
		}
	}

	void writeCommonFiles(const kit::CommonFiles &files) const {
		std::string err;
		if (!kit::saveCommonFiles(dir, files, &err)) {
			throw std::runtime_error(err);
		}
	}

	// Creates the Game over the files written so far, the demo when asked,
	// and allocates the work buffers; the platform shows 640x480.
	void start(bool demo = false) {
		const std::vector<uint8_t> scene = { 'E', 'n', 'd', '\r', '\n' };
		writeFile("_01.SCN", scene);
		if (demo) {
			writeFile("-00.SCN", scene);
		}
		game.reset(new Game(&stub, dir.c_str(), "/nonexistent-saves", "/nonexistent-music"));
		g = game.get();
		stub.init("test", kGameScreenWidth, kGameScreenHeight);
		g->allocateTables();
	}

	// Appends a bag object owning a copy of the icon; size, when given, cuts
	// the icon's block short.
	void addBagObject(const std::string &name, const kit::Image &icon, int size = -1) {
		std::vector<uint8_t> bytes = kit::encodeFrameImage(icon);
		if (size >= 0) {
			bytes.resize(size);
		}
		BagObject &bo = g->_bagObjectsTable[g->_bagObjectsCount++];
		snprintf(bo.name, sizeof(bo.name), "%s", name.c_str());
		bo.data = (uint8 *)malloc(bytes.size() + 1);
		memcpy(bo.data, bytes.data(), bytes.size());
		bo.dataSize = (uint32)bytes.size();
	}
};

// An image whose pixels all differ from their neighbours, from `first` on,
// with its top-left pixel transparent so that 0 is seen to be left out.
inline kit::Image patternedImage(int w, int h, int first) {
	kit::Image img;
	img.w = w;
	img.h = h;
	img.pixels.resize((size_t)w * h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			img.pixels[(size_t)y * w + x] = (uint8_t)(1 + (first + x + 7 * y) % 255);
		}
	}
	img.pixels[0] = 0;
	return img;
}

#endif // QX_TEST_COMMON_RIG_H
