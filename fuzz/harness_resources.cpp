// Harnesses of the resource readers: LZSS streams, pictures, sprite sets,
// animation files and the common files.
#include <cstdlib>
#include "harnesses.h"
#include "fuzz_world.h"
#include "platform/input_map.h"
#include "resources/decoder.h"

namespace {

// The largest output the LZSS harness gives room for: more than any reader's buffer.
const uint32 kLzssMaxOutput = 1 << 20;

const char *const kCommonFiles[] = { "..\\corvane.ovr", "..\\corvane.wgp", "..\\corvane.spr" };

} // namespace

void fuzzLzss(const uint8_t *data, size_t size) {
	uint32 outputSize = 0, inputSize = 0;
	if (!lzssStreamHeader(data, (uint32)size, &outputSize, &inputSize)) {
		outputSize = 4096;
	}
	// Exactly as large as the stream says (within reason), so that a write
	// one byte past what the header allows lands in the allocator's red zone.
	const uint32 dstSize = MIN(outputSize, kLzssMaxOutput);
	uint8 *dst = (uint8 *)malloc(dstSize ? dstSize : 1);
	decodeLzss(data, (uint32)size, dst, dstSize);
	free(dst);
}

void fuzzPicture(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putGameFile(kFuzzPicture, data, size);
	Game &g = w.game();
	untilCheckFails([&] { g.loadWGP(kFuzzPicture); });
}

void fuzzSpriteSet(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putGameFile(kFuzzSpriteSet, data, size);
	Game &g = w.game();
	SceneAnimation sa = {};
	untilCheckFails([&] { g.loadSPR(kFuzzSpriteSet, &sa); });
	g.clearSceneData(-1);
}

// The animation is the scene's only one: its objects are drawn and its
// script runs for a few ticks, as after a scene switch.
void fuzzAnimation(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.resetGame();
	w.putGameFile(kFuzzAnimation, data, size);
	Game &g = w.game();
	bool loaded = false;
	untilCheckFails([&] {
		g.loadMOV(kFuzzAnimation);
		loaded = g._sceneObjectsCount != 0;
	});
	// A check failing in a tick ends the game in an orderly way, as for any
	// scene that cannot be played.
	untilCheckFails([&] {
		for (int tick = 0; loaded && tick < 3; ++tick) {
			w.runTick();
		}
	});
	w.resetGame();
}

// One of the three files is replaced; the status overlays are drawn over a
// scene and the bag is opened, looked through and closed. A damaged common
// file only leaves its images out: no check may end the game.
void fuzzCommon(const uint8_t *data, size_t size) {
	if (size == 0) {
		return;
	}
	FuzzWorld &w = FuzzWorld::instance();
	Game &g = w.game();
	const char *name = kCommonFiles[data[0] % 3];
	if (!w.startScene("_01.SCN")) {
		abort();
	}
	w.putGameFile(name, data + 1, size - 1);
	g.unloadCommonSprites();
	mustNotEndGame("loading the common images", [&] { g.loadCommonSprites(); });
	g._lifeBarDisplayed = true;
	g._varsTable[0] = (int16)(data[0] / 3 % 11);
	mustNotEndGame("drawing the status overlays", [&] { w.runTick(); });
	HeadlessStub &stub = w.stub();
	const uint32 now = stub.getTimeStamp();
	stub.scheduleKeyTap(now + 60, now + 120, kKeyRight);
	stub.scheduleMouseButton(now + 130, 1, true, 300, 60);
	stub.scheduleMouseButton(now + 140, 1, false, 300, 60);
	stub.scheduleKeyTap(now + 200, now + 260, kKeyLAlt);
	stub.scheduleQuit(now + 400);
	mustNotEndGame("the bag screen", [&] { g.handleBagMenu(); });
	w.clearInput();
	w.putGameFile(name, w.sampleGameFile(name));
	g.unloadCommonSprites();
	g.loadCommonSprites();
	w.resetGame();
}
