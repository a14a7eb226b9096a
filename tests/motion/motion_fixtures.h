// Shared pieces of the motion tests: a Game whose frame, motion, animation
// and object tables are filled by hand, and a script cursor over given words.
#ifndef QX_TEST_MOTION_FIXTURES_H
#define QX_TEST_MOTION_FIXTURES_H

#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "support/headless_stub.h"

struct FrameSpec {
	int16 w, h, xPos, yPos;
	// Index within the motion of the frame that follows.
	int16 num;
};

// Operand bytes as a script block holds them.
struct ScriptWords {
	std::vector<uint8> bytes;

	ScriptWords() {}
	ScriptWords(std::initializer_list<int> words);
	ScriptWords &word(int v);
	// An object reference: its length with the NUL, then the name.
	ScriptWords &name(const std::string &s);
};

class MotionTest : public testing::Test {
protected:
	HeadlessStub stub;
	Game *g = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A new animation whose motions are the ones added after it.
	int addAnimation();
	// A motion of the last animation; every frame gets a real packed image
	// of a colour of its own, so the scene can be drawn.
	int addMotion(const std::vector<FrameSpec> &frames);
	// Frame `frame` (0-based) of motion `motion`, as a frame table index.
	int frameOf(int motion, int frame) const;
	// An object of the last animation showing frame `frame` of `motion` at
	// (x, y) with `flip`, in `state`; its tick-start fields equal the current
	// ones and its initial placement is the same.
	SceneObject &addObject(const char *name, int motion, int frame, int x, int y, int flip = 0, int state = 1);
	// Colour index of the image of a frame table entry.
	static uint8 frameColour(int frameIndex) { return (uint8)(1 + frameIndex % 250); }

	// Points the script cursor at these operands.
	void setScript(const ScriptWords &words);
	int consumed() const { return g->_objectScript.dataOffset; }

	// Work buffers, an empty background of colour 0, a grey palette and the
	// platform's picture, so that updateObjects can draw.
	void enableDrawing();
	// The palette index the platform's picture shows at (x, y).
	int shown(int x, int y);

	// Runs f, which must fail the check `text`, followed by the author's
	// line `detail` when one is given.
	void expectCheck(const std::function<void()> &f, const char *text, const char *detail = nullptr);
	// What f writes on stdout with the DBG_GAME channel on.
	std::string traceOf(const std::function<void()> &f);

private:
	std::string _dir;
	std::vector<uint8> _script;
	std::vector<int> _motionFirstFrames;
};

#endif // QX_TEST_MOTION_FIXTURES_H
