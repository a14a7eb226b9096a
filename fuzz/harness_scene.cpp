// Harnesses of the slow readers, on the one game of the process: scene
// descriptions, object scripts on a loaded scene, save slots, dialogues.
#include <cstdlib>
#include <cstring>
#include <string>
#include "harnesses.h"
#include "fuzz_world.h"
#include "platform/input_map.h"

namespace {

// The scene the scripts and the saves start from, and the one of the dialogue.
const char *const kBaseScene = "_01.SCN";
const char *const kDialogueScene = "_03.SCN";
const char *const kSampleDialogue = "..\\dlg\\owl.dlg";
const char *const kLeftPortrait = "..\\wgp\\hero-face.spr";
const char *const kRightPortrait = "..\\wgp\\owl-face.spr";
const char *const kFrameImage = "..\\wgp\\frame.spr";
const char *const kClosingAnimation = "..\\wgp\\kiss.spr";

// Windows virtual-key codes the scripts test, one per bit of the key byte.
const int kScriptKeys[] = { 13, 16, 32, 37, 38, 39, 40 };

void startBaseScene(FuzzWorld &w) {
	if (!w.startScene(kBaseScene)) {
		// The sample game's own scene: the harness itself is broken.
		abort();
	}
}

// Four ticks with the keys of the key byte held (bit 7: the left button).
void runScriptTicks(FuzzWorld &w, uint8_t keys) {
	Game &g = w.game();
	for (int tick = 0; tick < 4; ++tick) {
		for (size_t k = 0; k < sizeof(kScriptKeys) / sizeof(kScriptKeys[0]); ++k) {
			g._keysPressed[kScriptKeys[k]] = (keys >> k) & 1;
		}
		g._mouseButtonsPressed = keys >> 7;
		g.runObjectsScript();
		w.stub().updateScreen();
		g._switchScene = false;
		g._startDialogue = false;
	}
}

} // namespace

void fuzzScene(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putGameFile(kFuzzScene, data, size);
	if (w.startScene(kFuzzScene)) {
		// A check failing in a tick ends the game in an orderly way, as for
		// any scene that cannot be played.
		untilCheckFails([&] {
			for (int tick = 0; tick < 2; ++tick) {
				w.runTick();
			}
		});
	}
	w.resetGame();
}

// The block replaces the script of one of the garden's animations; the
// objects then run for a few ticks with the keys of the key byte held.
void fuzzScript(const uint8_t *data, size_t size) {
	if (size < 2 || size - 2 > 0xFFFF) {
		return;
	}
	FuzzWorld &w = FuzzWorld::instance();
	Game &g = w.game();
	startBaseScene(w);
	SceneAnimation &sa = g._animationsTable[data[0] % g._animationsCount];
	uint8 *block = (uint8 *)malloc(size - 2 ? size - 2 : 1);
	memcpy(block, data + 2, size - 2);
	free(sa.scriptData);
	sa.scriptData = block;
	sa.scriptSize = (uint16)(size - 2);
	// An object's script is abandoned at its failed check; one failing after
	// the pass ends the game in an orderly way, as for any broken scene.
	untilCheckFails([&] { runScriptTicks(w, data[1]); });
	w.resetGame();
}

// Loaded with the load key over the garden: the slot is checked, its first
// pass applied, its scene loaded and its second pass applied at the switch,
// then the scene plays a few ticks. A damaged slot is refused with the game
// as it was: no check may end the game on the way.
void fuzzSave(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	Game &g = w.game();
	startBaseScene(w);
	w.runTick();
	w.putFile("save/corvane.001", data, size);
	g._stateSlot = 1;
	mustNotEndGame("loading a save slot", [&] {
		w.stub()._pi.load = true;
		g.updateKeysPressedTable();
		if (g._switchScene) {
			g._switchScene = false;
			if (g.switchToPendingScene() == Game::kSceneSwitchDone) {
				for (int tick = 0; tick < 2; ++tick) {
					w.runTick();
				}
			}
		}
	});
	w.resetGame();
}

// Selector 0: the first line is the step the conversation starts at, the
// rest the DLG text. Selectors 1 to 3: the left portrait, the frame image
// or the closing hearts, with the sample game's conversation. The player
// presses Enter every other tick and Down now and then.
void fuzzDialogue(const uint8_t *data, size_t size) {
	if (size == 0) {
		return;
	}
	FuzzWorld &w = FuzzWorld::instance();
	Game &g = w.game();
	if (!w.keepScene(kDialogueScene)) {
		abort();
	}
	const int selector = data[0] % 4;
	std::string step = selector == 3 ? "jthanks" : "jhello";
	const char *replaced = nullptr;
	const uint8_t *rest = data + 1;
	size_t restSize = size - 1;
	if (selector == 0) {
		const uint8_t *eol = (const uint8_t *)memchr(rest, '\n', restSize);
		const size_t idLen = eol ? (size_t)(eol - rest) : restSize;
		step.assign((const char *)rest, idLen);
		step = step.substr(0, strnlen(step.c_str(), step.size()));
		rest += eol ? idLen + 1 : idLen;
		restSize -= eol ? idLen + 1 : idLen;
		replaced = kFuzzDialogue;
	} else {
		replaced = selector == 1 ? kLeftPortrait : selector == 2 ? kFrameImage : kClosingAnimation;
	}
	w.putGameFile(replaced, rest, restSize);
	g._scriptDialogId = step.c_str();
	g._scriptDialogFileName = selector == 0 ? kFuzzDialogue : kSampleDialogue;
	g._scriptDialogSprite1 = kLeftPortrait;
	g._scriptDialogSprite2 = kRightPortrait;
	HeadlessStub &stub = w.stub();
	const uint32 now = stub.getTimeStamp();
	for (int tick = 1; tick < 16; tick += 2) {
		stub.scheduleKeyTap(now + tick * kCycleDelay + 10, now + tick * kCycleDelay + 40, kKeyLAlt);
	}
	stub.scheduleKeyTap(now + 3 * kCycleDelay + 20, now + 3 * kCycleDelay + 30, kKeyDown);
	stub.scheduleQuit(now + 16 * kCycleDelay);
	mustNotEndGame("a dialogue", [&] { g.handleDialogue(); });
	if (selector != 0) {
		w.putGameFile(replaced, w.sampleGameFile(replaced));
	}
	// The conversation leaves the scene as it was, but for its result.
	w.clearInput();
}
