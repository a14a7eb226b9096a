// The one game every harness of a process shares: the sample game's data
// copied into a throw-away directory, a Game on the headless platform with
// its work buffers, common images and open mixer, made once and reset
// between inputs, so that no input pays for a whole game start.
#ifndef QX_FUZZ_WORLD_H
#define QX_FUZZ_WORLD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "engine/game.h"
#include "support/headless_stub.h"

// Game names of the files the harnesses write their input into. They exist
// (empty) before the Game scans the data directory, so the lookup finds them.
extern const char *const kFuzzPicture;   // "..\wgp\fuzz.wgp"
extern const char *const kFuzzAnimation; // "..\mov\fuzz.mov"
extern const char *const kFuzzSpriteSet; // "..\mov\fuzz.spr", the sprite set fuzz.mov names
extern const char *const kFuzzScene;     // "FUZZ.SCN"
extern const char *const kFuzzDialogue;  // "..\dlg\fuzz.dlg"
extern const char *const kFuzzSound;     // "..\wav\fuzz.wav"

class FuzzWorld {
public:
	// Made at the first call; removed with its directory when the process ends.
	static FuzzWorld &instance();

	Game &game() { return *_game; }
	HeadlessStub &stub() { return _stub; }
	std::string dataDir() const { return _root + "/data"; }
	std::string saveDir() const { return _root + "/save"; }
	std::string musicDir() const { return _root + "/music"; }

	// Writes the bytes over the data file of that game name (created if need be).
	void putGameFile(const char *gameName, const uint8_t *data, size_t size);
	void putGameFile(const char *gameName, const std::vector<uint8_t> &bytes) {
		putGameFile(gameName, bytes.data(), bytes.size());
	}
	// Writes a file at a path below the world's root ("save/corvane.001").
	void putFile(const std::string &relPath, const uint8_t *data, size_t size);
	// The sample game's own bytes of a data file, as copied at start.
	const std::vector<uint8_t> &sampleGameFile(const char *gameName);

	// The game as restart() leaves it: no scene, no sound, nothing pending.
	void resetGame();
	// resetGame, then the scene loaded as the main loop's switch loads it
	// (palette sent). False when it could not be completed (already reported).
	bool startScene(const char *sceneName);
	// startScene unless that scene is loaded and untouched since: inputs
	// that leave the scene as it was need not pay for loading it again.
	bool keepScene(const char *sceneName);
	// Runs one tick of the main loop's body without its wait: the input
	// record, the scripts, the drawing, then what the tick asked for (a
	// dialogue, a scene switch, a slot's restore) carried out as the main
	// loop carries it out. False once the game has reached its end. A failed
	// check of a scene switch unwinds (CheckFailure), as it ends the game.
	bool runTick();
	// Plays the dialogue and carries out the scene switch that the scripts
	// (or the load key) have asked for, as the main loop does after a tick.
	// False once the game has reached its end.
	bool carryOutRequests();
	// runTick, count times or until the game has reached its end.
	void runTicks(int count);
	// The dialogue the scripts have named, the player pressing Enter every
	// other tick and Down once, until a quit 16 ticks on. A dialogue never
	// ends the game: it is ended at its own boundary.
	void playDialogue();
	// Forgets scripted input, a quit request and what the player pressed.
	void clearInput();

	FuzzWorld(const FuzzWorld &) = delete;
	FuzzWorld &operator=(const FuzzWorld &) = delete;

private:
	FuzzWorld();
	~FuzzWorld();
	static void destroyInstance();

	std::string _root;
	// The Game keeps pointers to these texts.
	std::string _dataPath, _savePath, _musicPath;
	HeadlessStub _stub;
	Game *_game;
	// The scene startScene loaded, until the next reset.
	std::string _keptScene;
	std::vector<std::pair<std::string, std::vector<uint8_t>>> _sampleFiles;
};

// Runs f, stopping at a failed check as the caller's recovery boundary
// would: the check has already been reported through error().
template<typename F>
void untilCheckFails(F f) {
	try {
		f();
	} catch (const CheckFailure &) {
	}
}

// Reports a failed check that escaped where the game has no recovery
// boundary for this input, and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fuzzFault(const char *what, const char *checkText);

// Runs f where a failed check would end the game, which this input must
// never do.
template<typename F>
void mustNotEndGame(const char *what, F f) {
	try {
		f();
	} catch (const CheckFailure &c) {
		fuzzFault(what, c.text);
	}
}

#endif // QX_FUZZ_WORLD_H
