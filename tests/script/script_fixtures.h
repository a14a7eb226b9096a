// A scene built in the Game's tables for the object-script tests: objects
// "OBJ0".."OBJ7" of animation 0, active and placed side by side, whose scripts
// come from the kit's assembler.
#ifndef QX_TEST_SCRIPT_FIXTURES_H
#define QX_TEST_SCRIPT_FIXTURES_H

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "engine/game.h"
#include "support/headless_stub.h"

class ScriptTest : public testing::Test {
protected:
	enum {
		kObjects = 8,
		// Animation 0 owns motions 0 to 2 (two frames each, 10x20 pixels,
		// frames 0 to 5); animation 1 owns motion 3 (frame 6) and adds
		// kOtherAnimationBias to motion numbers.
		kOtherAnimation = 1,
		kOtherAnimationMotion = 3,
		kOtherAnimationBias = 5,
		kFrameW = 10,
		kFrameH = 20
	};

	void SetUp() override;
	void TearDown() override;

	// The block of the source; fails the test on an assembly error.
	static std::vector<uint8> assemble(const std::string &source);
	// Gives animation anim the block of the source as its script.
	void setScript(const std::string &source, int anim = 0);
	void setScriptBytes(const std::vector<uint8> &block, int anim = 0);

	SceneObject &object(int i) { return g->_sceneObjectsTable[i]; }
	int16 &var(int i) { return g->_varsTable[i]; }

	// One opcode run through its table entry, with the cursor set as the
	// interpreter sets it for a statement of the running object.
	struct HandlerRun {
		bool result;
		// Bytes read after the opcode word.
		int consumed;
		// Bytes of operands the assembler wrote.
		int operandSize;
	};
	HandlerRun runCondition(const std::string &condition, int runningObject = 0);
	HandlerRun runOperator(const std::string &op, int runningObject = 0);
	// Calls the condition's table entry on the cursor as it stands.
	bool callCondition(int num);
	// Points the cursor at offset of block, which it keeps, as the interpreter
	// does for a statement of the running object that ends with the block.
	void setCursor(const std::vector<uint8> &block, int offset, int runningObject = 0);
	// The same on a block of words (an operand list), from its start.
	void setOperands(const std::vector<int16> &words);

	std::string _dataDir;
	HeadlessStub _stub;
	Game *g = nullptr;
	// The block the cursor reads in the direct runs; strings point into it.
	std::vector<uint8> _operandBlock;
};

// Keeps the trace mask of the test and puts the previous one back.
struct DebugMaskScope {
	uint16 saved;
	explicit DebugMaskScope(uint16 mask) : saved(g_debugMask) { g_debugMask = mask; }
	~DebugMaskScope() { g_debugMask = saved; }
};

#endif // QX_TEST_SCRIPT_FIXTURES_H
