/*
 * Builds the throw-away data directories and the Game that the loop tests run on. TempDir owns a
 * directory on disk, GameRig ties a Game to a headless stub and takes both down in order, and
 * writeScene fills a directory with a small scene. Files must be written before a GameRig is made
 * over the directory, because the Game looks for its startup scene during construction.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include "loop_fixtures.h"
#include "kit/kit.h"

namespace {

void makeDirs(const std::string &path) {
	// Starts at 1 to pass over a leading slash, so mkdir is not called with an empty path. For
	// /a/b it makes /a here and /a/b after the loop.
	for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos) {
		// The result is ignored since the directory often exists already; a real failure surfaces
		// when write() cannot open its file.
		mkdir(path.substr(0, pos).c_str(), 0755);
	}
	mkdir(path.c_str(), 0755);
}

} // namespace

TempDir::TempDir() {
	const char *tmp = getenv("TMPDIR");
	std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxloop-XXXXXX";
	// mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
	std::vector<char> buf(templ.begin(), templ.end());
	buf.push_back(0);
	if (!mkdtemp(buf.data())) {
		throw std::runtime_error("mkdtemp failed");
	}
	_path = buf.data();
}

TempDir::~TempDir() {
	const std::string cmd = "rm -rf '" + _path + "'";
	if (system(cmd.c_str()) != 0) {
		// Reported only, as throwing from a destructor would end the whole test program.
		fprintf(stderr, "could not remove %s\n", _path.c_str());
	}
}

void TempDir::write(const std::string &relPath, const std::string &contents) const {
	write(relPath, std::vector<uint8>(contents.begin(), contents.end()));
}

void TempDir::write(const std::string &relPath, const std::vector<uint8> &contents) const {
	const std::string full = file(relPath);
	const size_t slash = full.rfind('/');
	// file() puts a slash between the two parts, so rfind finds one.
	makeDirs(full.substr(0, slash));
	std::ofstream out(full, std::ios::binary);
	out.write((const char *)contents.data(), contents.size());
	if (!out) {
		throw std::runtime_error("cannot write " + full);
	}
}

GameRig::GameRig(const std::string &dataPath, const std::string &savePath, const std::string &musicPath)
	: _dataPath(dataPath), _savePath(savePath), _musicPath(musicPath) {
	// The Game is given bare pointers, so they point into the rig's own strings and not the
	// caller's temporaries.
	game.reset(new Game(&stub, _dataPath.c_str(), _savePath.c_str(), _musicPath.c_str()));
}

GameRig::~GameRig() {
	// Whatever a test left loaded goes the way the game's own teardown takes it.
	game->clearSceneData(-1);
	game->freeSceneTables();
	game->deallocateTables();
	// The Game holds a pointer to the stub and so goes first.
	game.reset();
	stub.destroy();
}

void GameTest::SetUp() {
	data.write("SCN/_01.SCN", "End\r\n");
	writeData();
	rig.reset(new GameRig(data.path()));
	g = rig->game.get();
}

int roomColour(int x, int y) {
	// Gives 1 to 200, for example 16 / 8 + 8 / 8 + 1 = 4 at (16, 8), so the objects' colour 250
	// does not occur in the background.
	return (x / 8 + y / 8) % 200 + 1;
}

namespace {

// Packing a whole picture takes a while: every scene shares one.
const std::vector<uint8_t> &roomWgp() {
	static std::vector<uint8_t> bytes;
	if (bytes.empty()) {
		kit::Picture pic;
		pic.w = kGameScreenWidth;
		pic.h = kGameScreenHeight;
		for (int i = 0; i < 256; ++i) {
			pic.palette[i] = kit::Color{ (uint8_t)i, (uint8_t)i, (uint8_t)i };
		}
		pic.pixels.resize((size_t)pic.w * pic.h);
		for (int y = 0; y < pic.h; ++y) {
			for (int x = 0; x < pic.w; ++x) {
				pic.pixels[(size_t)y * pic.w + x] = (uint8_t)roomColour(x, y);
			}
		}
		bytes = kit::writeWgp(pic);
	}
	return bytes;
}

} // namespace

void writeScene(const TempDir &data, const std::string &name, int objects) {
	std::string scn = "SceneNumber 3\r\nScreen ..\\wgp\\room.wgp\r\n";
	if (objects > 0) {
		scn += "Movies\r\n..\\mov\\" + name + ".mov\r\nMoviesEnd\r\n";
	}
	scn += "End\r\n";
	data.write("SCN/" + name + ".SCN", scn);
	data.write("wgp/room.wgp", roomWgp());

	kit::SpriteSet set;
	kit::Motion motion;
	kit::Frame frame;
	frame.image = kit::solidImage(8, 8, 250);
	motion.frames.push_back(frame);
	set.motions.push_back(motion);
	data.write("mov/" + name + ".spr", kit::writeSpr(set));

	kit::Animation anim;
	anim.sprName = name + ".spr";
	anim.wgpName = "..\\wgp\\room.wgp";
	for (int i = 0; i < objects; ++i) {
		kit::MovObject obj;
		obj.name = "THING" + std::to_string(i);
		obj.mode = 1;
		// Steps of 10 keep the 8-pixel squares apart.
		obj.x = (uint16_t)(10 * i);
		obj.y = 20;
		obj.motion = 1;
		obj.frame = 1;
		anim.objects.push_back(obj);
	}
	data.write("mov/" + name + ".mov", kit::writeMov(anim));

	// The images every game loads at start, so that a test sees only the
	// reports of the scene's own faults.
	std::string err;
	if (!kit::saveCommonFiles(data.path(), kit::sampleCommonFiles(false), &err)) {
		throw std::runtime_error(err);
	}
}

// Compared with the whole of stderr, so it must match to the byte.
std::string noStartupSceneReport(const std::string &dataPath) {
	return "ERROR: Unable to find startup scene file!\nLooked for SCN/-01.SCN and SCN/_01.SCN (in any case) in '" + dataPath +
		"': give the game's data folder with --datapath=PATH\n";
}
