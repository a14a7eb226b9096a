// Fixtures of the loader tests: a data directory built with the authoring
// kit, and a Game over it on the headless platform with its work buffers.
#ifndef QX_TEST_LOADERS_WORLD_H
#define QX_TEST_LOADERS_WORLD_H

#include <memory>
#include <string>
#include <vector>
#include "engine/game.h"
#include "kit/kit.h"
#include "support/headless_stub.h"

// Files are written first, then start() builds the Game: the data
// directory is scanned once, when the Game is made.
class LoaderWorld {
public:
	LoaderWorld();
	~LoaderWorld();

	// Game names as the data says them ("..\wgp\bg.wgp", "A.SCN").
	void write(const std::string &gameName, const std::vector<uint8_t> &bytes);
	void writeText(const std::string &gameName, const std::string &text);
	void writeWgp(const std::string &gameName, const kit::Picture &pic);
	void writeSpr(const std::string &gameName, const kit::SpriteSet &set);
	void writeMov(const std::string &gameName, const kit::Animation &anim);

	Game &start();
	Game &game() { return *_game; }
	HeadlessStub &stub() { return _stub; }
	const std::string &root() const { return _root; }
	std::string dataDir() const { return _root + "/data"; }

	LoaderWorld(const LoaderWorld &) = delete;
	LoaderWorld &operator=(const LoaderWorld &) = delete;

private:
	std::string _root;
	std::string _dataDir, _saveDir, _musicDir;
	HeadlessStub _stub;
	std::unique_ptr<Game> _game;
};

// A picture whose every pixel and palette entry differs from its neighbours'.
kit::Picture patternPicture(int w, int h, int seed = 0);

// motions[i] frames in motion i, each a small image of its own.
kit::SpriteSet spriteSet(const std::vector<int> &motions, int seed = 0);

// An animation with the given objects, its sprite set and picture named,
// and a one-byte script.
kit::Animation animation(const std::string &sprName, const std::vector<kit::MovObject> &objects = {},
	const std::string &wgpName = "..\\wgp\\bg.wgp");

kit::MovObject object(const std::string &name);

// Every table count of the scene, for checking that a refused load left none behind.
struct SceneCounts {
	int animations, objects, motions, frames, sounds, bag, nextScenes;
	int boxes[Game::NUM_BOXES];

	static SceneCounts of(const Game &g);
	bool operator==(const SceneCounts &o) const;
};

// Captures what the engine writes to standard error while it lives.
class StderrCapture {
public:
	StderrCapture();
	~StderrCapture();
	// Stops capturing (once) and returns the text.
	std::string text();

private:
	bool _capturing;
	std::string _text;
};

// Number of times needle occurs in haystack.
int countOf(const std::string &haystack, const std::string &needle);

#endif // QX_TEST_LOADERS_WORLD_H
