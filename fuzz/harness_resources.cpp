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
const char *const kGardenScene = "_01.SCN";
const char *const kGardenPicture = "..\\wgp\\garden.wgp";

// Each accepted frame from `first` on is expanded and drawn as a scene draws
// its objects, plain and mirrored, inside the picture, at its last pixel and
// half across each of its edges.
void drawFrames(Game &g, int first) {
	const int w = g._bitmapBuffer1.w + 1;
	const int h = g._bitmapBuffer1.h + 1;
	for (int i = first; i < g._sceneObjectFramesCount; ++i) {
		const SceneObjectFrame &f = g._sceneObjectFramesTable[i];
		if (!f.data || !g.expandImage(f.data, f.dataSize, "fuzz frame")) {
			continue;
		}
		const int places[][2] = {
			{ 0, 0 }, { w - 1, h - 1 }, { -f.hdr.w / 2, -f.hdr.h / 2 }, { w - f.hdr.w / 2, h - f.hdr.h / 2 }
		};
		for (const auto &p : places) {
			g.drawObject(p[0], p[1], g._tempDecodeBuffer, &g._bitmapBuffer1);
			g.drawObjectVerticalFlip(p[0], p[1], g._tempDecodeBuffer, &g._bitmapBuffer1);
		}
	}
}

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

// An accepted picture becomes the garden's background, and the scene is
// drawn over it and shown, as after a scene's load; the garden's own
// picture is then put back.
void fuzzPicture(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	if (!w.keepScene(kGardenScene)) {
		abort();
	}
	w.putGameFile(kFuzzPicture, data, size);
	Game &g = w.game();
	bool accepted = false;
	untilCheckFails([&] {
		g.loadWGP(kFuzzPicture);
		accepted = true;
	});
	if (accepted) {
		mustNotEndGame("drawing an accepted picture", [&] {
			g.setupScreenPalette(g._bitmapBuffer0 + kOffsetBitmapPalette);
			g.redrawObjects();
			w.stub().updateScreen();
		});
	}
	g.loadWGP(kGardenPicture);
}

// Every frame of an accepted set is drawn onto the garden's picture.
void fuzzSpriteSet(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putGameFile(kFuzzSpriteSet, data, size);
	Game &g = w.game();
	if (!g._bitmapBuffer1.bits) {
		g.loadWGP(kGardenPicture);
	}
	SceneAnimation sa = {};
	const int first = g._sceneObjectFramesCount;
	bool accepted = false;
	untilCheckFails([&] {
		g.loadSPR(kFuzzSpriteSet, &sa);
		accepted = true;
	});
	if (accepted) {
		mustNotEndGame("drawing an accepted sprite set", [&] { drawFrames(g, first); });
	}
	w.resetGame();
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
		if (loaded) {
			w.runTicks(3);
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
