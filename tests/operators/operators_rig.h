// A scene set up table by table for the operator tests: animations with
// scripts made by the kit's assembler, motions of solid frames, objects, and
// the work buffers, so that a whole tick of the real interpreter can run.
#ifndef QX_TEST_OPERATORS_RIG_H
#define QX_TEST_OPERATORS_RIG_H

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "support/headless_stub.h"

struct FrameSpec {
	int w = 10;
	int h = 10;
	int xPos = 0;
	int yPos = 0;
	uint8 color = 1;
};

// The clean background has colour backgroundColour(x, y) at screen (x, y);
// palette entry c is the grey (c, c, c).
int backgroundColour(int x, int y);

// A 16-bit mono 22050 Hz PCM WAV file of `frames` samples of one value.
std::vector<uint8> constantWav(int value, int frames);

class OperatorsTest : public testing::Test {
protected:
	std::string dataDir;
	HeadlessStub stub;
	Game *g = nullptr;

	OperatorsTest();
	~OperatorsTest() override;

	void SetUp() override;
	// Files for the data directory, written before the Game lists it
	// (relative paths such as "wav/a.wav").
	virtual void writeData() {}
	void writeFile(const std::string &relPath, const std::vector<uint8> &bytes);

	// A new animation whose script is the assembled source; the motions,
	// objects and sounds added next belong to it.
	int addAnimation(const std::string &source);
	// A motion of the last animation; each frame names itself as its
	// successor, so stepping leaves the object where it is. Returns the
	// motion's index in the motion table.
	int addMotion(const std::vector<FrameSpec> &frames);
	// An object of the last animation, active (state and statePrev 1) on the
	// first frame of the absolute motion, at (x, y) now, at the tick start
	// and initially; mode 0, so that nothing re-activates it.
	int addObject(const std::string &name, int motion, int x = 100, int y = 100);
	void addSound(const std::string &fileName);
	// A box of group g, enabled unless told otherwise.
	Box &addBox(int group, int x1, int y1, int x2, int y2, uint8 state = 1);
	void addNextScene(int num, const char *name);

	// The scene most tests use, with the script given: motion 0 holds frame
	// 0 (10x10, anchor 0,0, colour 3), motion 1 frames 1 (20x10, anchor 5,3,
	// colour 4) and 2 (30x10, anchor 7,1, colour 5); object 0 "A" at
	// (100, 100) and object 1 "B" at (200, 200), both on motion 0.
	void twoObjectScene(const std::string &source);

	// twoObjectScene with a first statement for A: the operator lines, then
	// a marker that sets global variable 1 to 7; `more` follows as it stands.
	void sceneWith(const std::string &ops, const std::string &more = "");
	// A quiet tick after which the marker has run: the operators before it
	// read exactly their operands.
	void run();
	// A tick that fails one check, which ends A's script before the marker.
	// detail, when given, is the author's line that must follow the check text.
	void runFailing(const char *check, const char *detail = nullptr);

	SceneObject &object(int i) { return g->_sceneObjectsTable[i]; }
	int firstFrame(int motion) const { return g->_sceneObjectMotionsTable[motion].firstFrameIndex; }

	// One tick of the scripts and the end-of-tick logic; returns what the
	// engine wrote to standard error.
	std::string tick();
	// A tick that must report nothing.
	void quietTick();
};

#endif // QX_TEST_OPERATORS_RIG_H
