// The picture file beside a save slot, as the pause panel reads and shows
// it: the panel opens over the garden with slot 1 chosen, draws a frame of
// it with this file as the slot's picture, and closes again. A damaged file
// is refused ("no picture"); nothing in it may end the game.
#include "harnesses.h"
#include "fuzz_world.h"
#include "platform/input_map.h"

void fuzzSlotPicture(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	Game &g = w.game();
	if (!w.keepScene("_01.SCN")) {
		// The sample game's own scene: the harness itself is broken.
		abort();
	}
	static const uint8_t kAnySlot[] = { 0 };
	w.putFile("save/corvane.001", kAnySlot, sizeof(kAnySlot));
	w.putFile("save/corvane.001.pic", data, size);
	g._stateSlot = 1;
	mustNotEndGame("showing a slot's picture in the pause panel", [&] {
		HeadlessStub &stub = w.stub();
		// Enter, once the panel has shown a frame: Resume.
		stub.scheduleKeyTap(stub.getTimeStamp() + 10, stub.getTimeStamp() + 200, kKeyLAlt);
		g.handlePausePanel();
	});
	w.clearInput();
}
