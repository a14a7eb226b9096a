// Harnesses of the slow readers, on the one game of the process: scene
// descriptions, object scripts on a loaded scene, save slots, dialogues.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include "harnesses.h"
#include "fuzz_world.h"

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

// Four ticks with the keys of the key byte held (bit 7: the left button);
// a dialogue or a scene switch the scripts ask for is carried out, and the
// ticks go on in the new scene, whose kept animations keep their scripts.
void runScriptTicks(FuzzWorld &w, uint8_t keys) {
	Game &g = w.game();
	for (int tick = 0; tick < 4; ++tick) {
		for (size_t k = 0; k < sizeof(kScriptKeys) / sizeof(kScriptKeys[0]); ++k) {
			g._keysPressed[kScriptKeys[k]] = (keys >> k) & 1;
		}
		g._mouseButtonsPressed = keys >> 7;
		g.runObjectsScript();
		w.stub().updateScreen();
		if (!w.carryOutRequests()) {
			return;
		}
	}
}

std::string slotPath(FuzzWorld &w, int slot) {
	char name[32];
	snprintf(name, sizeof(name), "/corvane.%03d", slot);
	return w.saveDir() + name;
}

// The file of the slot, empty when there is none.
std::vector<uint8_t> slotBytes(FuzzWorld &w, int slot) {
	const std::string path = slotPath(w, slot);
	std::vector<uint8_t> bytes;
	if (FILE *f = fopen(path.c_str(), "rb")) {
		uint8_t buf[4096];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) != 0) {
			bytes.insert(bytes.end(), buf, buf + n);
		}
		fclose(f);
	}
	return bytes;
}

// The load key on the slot, and the switch to its scene with the second
// pass. True when the slot was restored.
bool pressLoad(FuzzWorld &w, int slot) {
	Game &g = w.game();
	g._stateSlot = slot;
	w.stub()._pi.load = true;
	g.updateKeysPressedTable();
	if (!g._loadState) {
		g._switchScene = false;
		return false;
	}
	return w.carryOutRequests() && !g._loadState;
}

} // namespace

void fuzzScene(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putGameFile(kFuzzScene, data, size);
	if (w.startScene(kFuzzScene)) {
		// A check failing in a tick ends the game in an orderly way, as for
		// any scene that cannot be played.
		untilCheckFails([&] { w.runTicks(2); });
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
// pass applied, its scene loaded and its second pass applied at the switch.
// A restored game saved again and that slot restored and saved once more
// must give the same file: whatever a slot holds survives a round trip.
// Then the scene plays a few ticks. A damaged slot is refused with the game
// as it was: no check may end the game on the way.
void fuzzSave(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	Game &g = w.game();
	startBaseScene(w);
	w.runTick();
	w.putFile("save/corvane.001", data, size);
	for (const int slot : { 2, 3 }) {
		unlink(slotPath(w, slot).c_str());
	}
	mustNotEndGame("loading a save slot", [&] {
		if (!pressLoad(w, 1)) {
			return;
		}
		g.saveState(2);
		const std::vector<uint8_t> saved = slotBytes(w, 2);
		if (!saved.empty() && pressLoad(w, 2)) {
			g.saveState(3);
			if (slotBytes(w, 3) != saved) {
				fuzzFault("a save round trip", "a restored slot saved again gives the same file");
			}
		}
		w.runTicks(2);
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
	// The conversation leaves the scene as it was, but for its result.
	w.playDialogue();
	if (selector != 0) {
		w.putGameFile(replaced, w.sampleGameFile(replaced));
	}
}
