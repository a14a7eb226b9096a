/*
 * Gives each test a fresh temporary directory of encoded game files and a Game running over them.
 * The typed write functions all go through write(), which turns a game name into a path under the
 * data directory; start() then makes the Game, and the destructor takes everything down. The free
 * functions compute pictures, sprite sets and animations from their arguments, so the same call
 * gives the same content each time. The rest snapshots table counts and captures standard error
 * for the checks.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include "loaders_world.h"

namespace fs = std::filesystem;

LoaderWorld::LoaderWorld() {
	// mkdtemp overwrites the six X characters in place, so the template must be a writable string;
	// afterwards it holds the path of the new directory.
	std::string templ = (fs::temp_directory_path() / "qxloaders-XXXXXX").string();
	if (!mkdtemp(&templ[0])) {
		throw std::runtime_error("mkdtemp failed");
	}
	_root = templ;
	_dataDir = _root + "/data";
	_saveDir = _root + "/save";
	_musicDir = _root + "/music";
	fs::create_directories(_dataDir + "/SCN");
}

LoaderWorld::~LoaderWorld() {
	if (_game) {
		// The way the game's own teardown takes whatever a test left loaded.
		_game->clearSceneData(-1);
		_game->freeSceneTables();
		_game->deallocateTables();
		_game.reset();
	}
	// The Game was given a pointer to the stub, so the stub goes after it.
	_stub.destroy();
	// The error_code overload reports a failure through ec instead of throwing out of the
	// destructor.
	std::error_code ec;
	fs::remove_all(_root, ec);
}

void LoaderWorld::write(const std::string &gameName, const std::vector<uint8_t> &bytes) {
	if (bytes.empty()) {
		const std::string path = kit::dataPath(_dataDir, gameName);
		fs::create_directories(fs::path(path).parent_path());
		std::ofstream(path, std::ios::binary);
		return;
	}
	std::string err;
	if (!kit::saveBytes(kit::dataPath(_dataDir, gameName), bytes, &err)) {
		throw std::runtime_error(err);
	}
}

void LoaderWorld::writeText(const std::string &gameName, const std::string &text) {
	write(gameName, std::vector<uint8_t>(text.begin(), text.end()));
}

void LoaderWorld::writeWgp(const std::string &gameName, const kit::Picture &pic) {
	write(gameName, kit::writeWgp(pic));
}

void LoaderWorld::writeSpr(const std::string &gameName, const kit::SpriteSet &set) {
	write(gameName, kit::writeSpr(set));
}

void LoaderWorld::writeMov(const std::string &gameName, const kit::Animation &anim) {
	write(gameName, kit::writeMov(anim));
}

Game &LoaderWorld::start() {
	// The start-up scene keeps the constructor quiet; no test parses it.
	if (!fs::exists(_dataDir + "/SCN/-01.SCN")) {
		writeText("-01.SCN", "End\r\n");
	}
	_game.reset(new Game(&_stub, _dataDir.c_str(), _saveDir.c_str(), _musicDir.c_str()));
	_game->allocateTables();
	return *_game;
}

kit::Picture patternPicture(int w, int h, int seed) {
	kit::Picture pic;
	pic.w = w;
	pic.h = h;
	for (int i = 0; i < 256; ++i) {
		pic.palette[i].r = (uint8_t)(i + seed);
		pic.palette[i].g = (uint8_t)(i * 3 + 1);
		pic.palette[i].b = (uint8_t)(255 - i);
	}
	pic.pixels.resize((size_t)w * h);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			// One step right adds 7 and one step down adds 13, modulo 256, so neighbours differ:
			// with seed 0, pixel (1,1) is 20.
			pic.pixels[(size_t)y * w + x] = (uint8_t)(x * 7 + y * 13 + seed);
		}
	}
	return pic;
}

kit::SpriteSet spriteSet(const std::vector<int> &motions, int seed) {
	kit::SpriteSet set;
	// n runs on across the motions: { 2, 1 } with seed 0 numbers the frames 0 and 1, then 2, and
	// their images are made from (1, 1, 1), (2, 2, 2) and (3, 1, 3).
	int n = seed;
	for (int count : motions) {
		kit::Motion m;
		for (int i = 0; i < count; ++i, ++n) {
			kit::Frame f;
			f.image = kit::solidImage(1 + n % 3, 1 + n % 2, (uint8_t)(1 + n % 250));
			// The frames link in a ring: three frames get the links 1, 2, 0.
			f.nextFrame = (int16_t)((i + 1) % count);
			f.xPos = (int16_t)n;
			f.yPos = (int16_t)-n;
			m.frames.push_back(f);
		}
		set.motions.push_back(m);
	}
	return set;
}

kit::Animation animation(const std::string &sprName, const std::vector<kit::MovObject> &objects, const std::string &wgpName) {
	kit::Animation anim;
	anim.sprName = sprName;
	anim.wgpName = wgpName;
	anim.speed = 100;
	anim.objects = objects;
	anim.script = { 0 };
	return anim;
}

kit::MovObject object(const std::string &name) {
	kit::MovObject o;
	o.name = name;
	return o;
}

SceneCounts SceneCounts::of(const Game &g) {
	SceneCounts c;
	c.animations = g._animationsCount;
	c.objects = g._sceneObjectsCount;
	c.motions = g._sceneObjectMotionsCount;
	c.frames = g._sceneObjectFramesCount;
	c.sounds = g._soundBuffersCount;
	c.bag = g._bagObjectsCount;
	c.nextScenes = g._sceneConditionsCount;
	memcpy(c.boxes, g._boxesCountTable, sizeof(c.boxes));
	return c;
}

bool SceneCounts::operator==(const SceneCounts &o) const {
	return animations == o.animations && objects == o.objects && motions == o.motions && frames == o.frames &&
		sounds == o.sounds && bag == o.bag && nextScenes == o.nextScenes && memcmp(boxes, o.boxes, sizeof(boxes)) == 0;
}

StderrCapture::StderrCapture() : _capturing(true) {
	// Google Test allows one standard error capture at a time, so two of these must not overlap.
	testing::internal::CaptureStderr();
}

StderrCapture::~StderrCapture() {
	text();
}

std::string StderrCapture::text() {
	if (_capturing) {
		_text = testing::internal::GetCapturedStderr();
		_capturing = false;
	}
	return _text;
}

int countOf(const std::string &haystack, const std::string &needle) {
	int n = 0;
	// Resuming after the whole match counts without overlap: "aa" is found twice in "aaaa". The
	// needle must not be empty, or the search would never move on.
	for (size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + needle.size())) {
		++n;
	}
	return n;
}
