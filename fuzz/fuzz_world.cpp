/*
 * Builds one playable game in a temporary directory and drives it for the harnesses. The
 * constructor lays out the data, music and save directories before it creates the Game, then
 * brings it to a restarted state. A harness overwrites a file, loads a scene through startScene or
 * keepScene, and runs ticks; each tick ends in carryOutRequests, which plays dialogues and
 * switches scenes. resetGame returns the shared Game to a known state for the next input.
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include "fuzz_world.h"
#include "audio/mixer.h"
#include "platform/input_map.h"
#include "kit/bytes.h"

namespace fs = std::filesystem;

const char *const kFuzzPicture = "..\\wgp\\fuzz.wgp";
const char *const kFuzzAnimation = "..\\mov\\fuzz.mov";
const char *const kFuzzSpriteSet = "..\\mov\\fuzz.spr";
const char *const kFuzzScene = "FUZZ.SCN";
const char *const kFuzzDialogue = "..\\dlg\\fuzz.dlg";
const char *const kFuzzSound = "..\\wav\\fuzz.wav";

namespace {

FuzzWorld *g_world = nullptr;

const char kRootPrefix[] = "qxfuzz-";

// A process that ends on a fault leaves its directory behind: the next one
// removes those whose process (named in the directory's name) is gone.
void removeAbandonedRoots(const std::string &base) {
	// With an error code, a base that cannot be opened gives an empty loop instead of an
	// exception.
	std::error_code ec;
	for (const fs::directory_entry &e : fs::directory_iterator(base, ec)) {
		const std::string name = e.path().filename().string();
		if (name.compare(0, sizeof(kRootPrefix) - 1, kRootPrefix) != 0) {
			continue;
		}
		// strtol stops at the second dash: "qxfuzz-1234-AbCdEf" gives 1234.
		const long pid = strtol(name.c_str() + sizeof(kRootPrefix) - 1, nullptr, 10);
		// Signal 0 delivers nothing and only tests for the process. Any error but ESRCH, such as a
		// lack of permission, means it may still be running, so its directory stays. Zero and
		// negative numbers would address process groups.
		if (pid > 0 && kill((pid_t)pid, 0) != 0 && errno == ESRCH) {
			fs::remove_all(e.path(), ec);
		}
	}
}

// Shared memory when there is some: inputs are written to files by the thousand.
std::string makeRoot() {
	const char *tmp = getenv("TMPDIR");
	const std::string bases[] = { "/dev/shm", tmp ? tmp : "/tmp", "/tmp" };
	for (const std::string &base : bases) {
		removeAbandonedRoots(base);
		// mkdtemp replaces the six X characters in place, so it needs the string's own writable
		// buffer.
		std::string templ = base + "/" + kRootPrefix + std::to_string((long)getpid()) + "-XXXXXX";
		if (mkdtemp(&templ[0])) {
			return templ;
		}
	}
	throw std::runtime_error("qxfuzz: no temporary directory");
}

// Everything of the sample game but its films, which no harness plays.
void copyGameData(const fs::path &from, const fs::path &to) {
	fs::create_directories(to);
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(from)) {
		const fs::path rel = fs::relative(e.path(), from);
		std::string ext = e.path().extension().string();
		// Lower case makes ".AVI" match the test below as well.
		for (char &c : ext) {
			c = (char)tolower((unsigned char)c);
		}
		if (e.is_directory()) {
			fs::create_directories(to / rel);
		} else if (ext != ".avi") {
			fs::copy_file(e.path(), to / rel, fs::copy_options::overwrite_existing);
		}
	}
}

void writeWhole(const std::string &path, const uint8_t *data, size_t size) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f) {
		throw std::runtime_error("qxfuzz: cannot write " + path);
	}
	// An empty input may come with a null pointer; fopen has already cut the file to zero bytes,
	// so nothing is left to write.
	if (size != 0 && fwrite(data, 1, size, f) != size) {
		fclose(f);
		throw std::runtime_error("qxfuzz: cannot write " + path);
	}
	fclose(f);
}

} // namespace

FuzzWorld &FuzzWorld::instance() {
	if (!g_world) {
		g_world = new FuzzWorld();
		// Registered only once the constructor has succeeded; if it throws, g_world stays null.
		atexit(destroyInstance);
	}
	return *g_world;
}

void FuzzWorld::destroyInstance() {
	delete g_world;
	g_world = nullptr;
}

FuzzWorld::FuzzWorld()
	: _root(makeRoot()), _game(nullptr) {
	// Traces would cost more than the readers under test.
	g_debugMask = 0;
	const fs::path game = QX_FUZZ_GAME_DIR;
	if (!fs::exists(game / "data" / "SCN")) {
		throw std::runtime_error("qxfuzz: the sample game is not built in " + game.string());
	}
	copyGameData(game / "data", dataDir());
	fs::create_directories(musicDir());
	if (fs::exists(game / "music")) {
		fs::copy(game / "music", musicDir(), fs::copy_options::recursive);
	}
	fs::create_directories(saveDir());
	for (const char *name : { kFuzzPicture, kFuzzAnimation, kFuzzSpriteSet, kFuzzScene, kFuzzDialogue, kFuzzSound }) {
		putGameFile(name, nullptr, 0);
	}
	// These strings must keep their values while the Game lives, since assigning to them could
	// move or change the characters it points to.
	_dataPath = dataDir();
	_savePath = saveDir();
	_musicPath = musicDir();
	_game = new Game(&_stub, _dataPath.c_str(), _savePath.c_str(), _musicPath.c_str());
	_stub.init(Game::_gameWindowTitle, kGameScreenWidth, kGameScreenHeight);
	_game->allocateTables();
	_game->loadCommonSprites();
	_game->_mixer->open();
	_game->restart();
}

FuzzWorld::~FuzzWorld() {
	if (_game) {
		_game->teardown();
		delete _game;
	}
	std::error_code ec;
	// The directory goes last, after the Game that uses its files, and a failure lands in ec
	// instead of leaving the destructor as an exception.
	fs::remove_all(_root, ec);
}

void FuzzWorld::putGameFile(const char *gameName, const uint8_t *data, size_t size) {
	const std::string path = kit::dataPath(dataDir(), gameName);
	fs::create_directories(fs::path(path).parent_path());
	writeWhole(path, data, size);
}

// Unlike putGameFile this creates no directories, so the parent must exist already, as "save" and
// "music" do.
void FuzzWorld::putFile(const std::string &relPath, const uint8_t *data, size_t size) {
	writeWhole(_root + "/" + relPath, data, size);
}

// Reads from the sample game itself, not from the copy a harness may have overwritten, and caches
// the bytes by name. The reference holds until a call that adds another file, because growing the
// vector can move its elements.
const std::vector<uint8_t> &FuzzWorld::sampleGameFile(const char *gameName) {
	for (const auto &f : _sampleFiles) {
		if (f.first == gameName) {
			return f.second;
		}
	}
	_sampleFiles.emplace_back(gameName, kit::readFileBytes(kit::dataPath(fs::path(QX_FUZZ_GAME_DIR "/data").string(), gameName)));
	return _sampleFiles.back().second;
}

void FuzzWorld::resetGame() {
	_keptScene.clear();
	clearInput();
	_game->clearSceneData(-1);
	_game->restart();
	// Cleared after restart, so that no scene switch is pending whatever the calls above have set.
	_game->_switchScene = false;
}

bool FuzzWorld::startScene(const char *sceneName) {
	resetGame();
	// The pending scene's name is handed over in this shared buffer, so it must be written after
	// the reset and right before the switch.
	snprintf(_game->_tempTextBuffer, sizeof(_game->_tempTextBuffer), "%s", sceneName);
	try {
		_game->switchToPendingScene();
	} catch (const CheckFailure &) {
		return false;
	}
	// Recorded only on success; after a failed load the name stays empty from resetGame, and
	// keepScene loads the scene again.
	_keptScene = sceneName;
	return true;
}

bool FuzzWorld::keepScene(const char *sceneName) {
	// Only resetGame and a scene switch empty _keptScene, so a harness that alters the scene in
	// another way must call resetGame itself.
	if (_keptScene == sceneName) {
		clearInput();
		return true;
	}
	return startScene(sceneName);
}

bool FuzzWorld::runTick() {
	_game->updateKeysPressedTable();
	_game->updateMouseButtonsPressed();
	// With a load pending the scripts are skipped, and once a switch is requested the old scene is
	// no longer shown.
	if (!_game->_loadState) {
		_game->runObjectsScript();
	}
	if (!_game->_switchScene) {
		_stub.updateScreen();
		_stub.sleep(kCycleDelay);
		_stub.processEvents();
	}
	return carryOutRequests();
}

void FuzzWorld::runTicks(int count) {
	for (int tick = 0; tick < count; ++tick) {
		if (!runTick()) {
			return;
		}
	}
}

bool FuzzWorld::carryOutRequests() {
	// The dialogue comes first, so a switch requested while it plays is carried out in this same
	// call.
	if (_game->_startDialogue) {
		_game->_startDialogue = false;
		playDialogue();
	}
	if (!_game->_switchScene) {
		return true;
	}
	// Both are cleared before the switch, so a CheckFailure thrown out of it leaves neither a
	// pending request nor a stale scene name.
	_game->_switchScene = false;
	_keptScene.clear();
	return _game->switchToPendingScene() == Game::kSceneSwitchDone;
}

void FuzzWorld::playDialogue() {
	const uint32 now = _stub.getTimeStamp();
	// tick takes the odd values 1 to 15, which makes eight taps, each held from 10 to 40 after its
	// cycle's start.
	for (int tick = 1; tick < 16; tick += 2) {
		_stub.scheduleKeyTap(now + tick * kCycleDelay + 10, now + tick * kCycleDelay + 40, kKeyLAlt);
	}
	_stub.scheduleKeyTap(now + 3 * kCycleDelay + 20, now + 3 * kCycleDelay + 30, kKeyDown);
	// Bounds the dialogue, which might otherwise wait for input these taps do not give.
	_stub.scheduleQuit(now + 16 * kCycleDelay);
	mustNotEndGame("a dialogue", [&] { _game->handleDialogue(); });
	// Drops the quit request and any unused taps, which would otherwise reach the ticks that
	// follow.
	clearInput();
}

void FuzzWorld::clearInput() {
	_stub.clearScheduledEvents();
	_stub._quit = false;
	memset(&_stub._pi, 0, sizeof(_stub._pi));
}

void fuzzFault(const char *what, const char *checkText) {
	fprintf(stderr, "qxfuzz: a failed check in %s would end the game: %s\n", what, checkText);
	// abort need not flush open streams, so the message is pushed out first.
	fflush(stderr);
	abort();
}
