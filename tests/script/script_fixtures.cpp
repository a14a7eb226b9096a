/*
 * Builds the miniature scene for the script tests and gives them ways to run either whole scripts
 * or a single opcode handler. SetUp creates a temporary data directory and a Game, then fills its
 * motion, frame, animation, object and exit tables by hand; TearDown releases them in turn. Whole
 * scripts go through setScript into an animation, whereas runCondition, runOperator and
 * setOperands use _operandBlock, which backs the interpreter's cursor and must stay unchanged
 * while a handler reads from it.
 */
#include "script_fixtures.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "kit/kit.h"

namespace {

// Uses malloc because setScriptBytes releases script blocks with free. At least one byte is
// requested, so an empty input does not depend on what malloc(0) returns.
uint8 *copyBlock(const std::vector<uint8> &bytes) {
	uint8 *p = (uint8 *)malloc(bytes.size() ? bytes.size() : 1);
	if (!bytes.empty()) {
		memcpy(p, bytes.data(), bytes.size());
	}
	return p;
}

void setFrame(Game *g, int i, int nextInMotion, uint8 color) {
	// The length covers 10 * 20 = 200 pixels and 4 further bytes of the encoded image, 204 in
	// total before compression.
	const std::vector<uint8> stream = kit::compressLzss(kit::encodeFrameImage(kit::solidImage(10, 20, color)).data(), 10 * 20 + 4);
	SceneObjectFrame &f = g->_sceneObjectFramesTable[i];
	f.data = copyBlock(stream);
	f.dataSize = stream.size();
	f.hdr.num = nextInMotion;
	f.hdr.w = 10;
	f.hdr.h = 20;
	f.hdr.xPos = 0;
	f.hdr.yPos = 0;
}

} // namespace

void ScriptTest::SetUp() {
	char templ[] = "/tmp/qxscript-XXXXXX";
	// mkdtemp writes the final name into the array, so the template must be writable and is copied
	// to _dataDir only afterwards.
	ASSERT_NE(mkdtemp(templ), nullptr);
	_dataDir = templ;
	std::filesystem::create_directories(_dataDir + "/SCN");
	// The temporary stream closes at the end of this statement, so the file is complete before the
	// Game is constructed.
	std::ofstream(_dataDir + "/SCN/_01.SCN") << "End\r\n";
	_stub.init("script test", kGameScreenWidth, kGameScreenHeight);
	g = new Game(&_stub, _dataDir.c_str(), "/nonexistent-saves", "/nonexistent-music");
	g->allocateTables();
	// The pixel pointer starts as 0 and is set separately for each of the two buffers that share
	// this description.
	SceneBitmap screen = { kGameScreenWidth - 1, kGameScreenHeight - 1, kGameScreenWidth, 0 };
	screen.bits = g->_bitmapBuffer0 + kOffsetBitmapBits;
	g->_bitmapBuffer1 = screen;
	screen.bits = g->_bitmapBuffer2 + kOffsetBitmapBits;
	g->_bitmapBuffer3 = screen;
	memset(g->_bitmapBuffer1.bits, 0, kGameScreenWidth * kGameScreenHeight);
	memset(g->_bitmapBuffer3.bits, 0, kGameScreenWidth * kGameScreenHeight);

	for (int m = 0; m < 3; ++m) {
		// Motion m owns frames 2m and 2m + 1. The frame links count from the motion's start: the
		// first points to 1, the second back to 0, so the motion loops.
		g->_sceneObjectMotionsTable[m] = { (int16)(2 * m), 2, 0 };
		setFrame(g, 2 * m, 1, 10 + m);
		setFrame(g, 2 * m + 1, 0, 20 + m);
	}
	// This motion has the single frame 6, linked to itself, which is the frame number tests must
	// use with it.
	g->_sceneObjectMotionsTable[kOtherAnimationMotion] = { 6, 1, kOtherAnimation };
	setFrame(g, 6, 0, 30);
	g->_sceneObjectMotionsCount = 4;
	g->_sceneObjectFramesCount = 7;

	SceneAnimation &a0 = g->_animationsTable[0];
	strcpy(a0.name, "anim0.mov");
	a0.firstMotionIndex = 0;
	a0.motionsCount = 3;
	a0.firstObjectIndex = 0;
	a0.objectsCount = kObjects;
	a0.firstSoundBufferIndex = 0;
	a0.soundBuffersCount = 1;
	SceneAnimation &a1 = g->_animationsTable[kOtherAnimation];
	strcpy(a1.name, "anim1.mov");
	a1.firstMotionIndex = kOtherAnimationMotion;
	a1.motionsCount = 1;
	a1.firstObjectIndex = kObjects;
	a1.firstSoundBufferIndex = 1;
	a1.unk26 = kOtherAnimationBias;
	g->_animationsCount = 2;
	strcpy(g->_soundBuffersTable[0].filename, "..\\wav\\none.wav");
	g->_soundBuffersCount = 1;

	for (int i = 0; i < kObjects; ++i) {
		SceneObject &so = object(i);
		snprintf(so.name, sizeof(so.name), "OBJ%d", i);
		// Initial, current and previous positions agree, so no object appears to have moved before
		// the first tick; OBJ3, for example, stands at x = 140.
		so.xInit = so.x = so.xPrev = (int16)(20 + 40 * i);
		so.yInit = so.y = so.yPrev = 100;
		so.mode = 1;
		// Both states are set because a pass goes by the tick-start state: with statePrev at 0 an
		// object would be left out.
		so.state = so.statePrev = 1;
	}
	g->_sceneObjectsCount = kObjects;
	g->_nextScenesTable[0] = { 1, "ONE.SCN" };
	g->_nextScenesTable[1] = { 2, "TWO.SCN" };
	g->_sceneConditionsCount = 2;
	g->_loadDataState = 2;
}

// The scene's contents go before the tables that hold them, and the Game goes before the stub it
// was given a pointer to.
void ScriptTest::TearDown() {
	g->freeSceneTables();
	g->deallocateTables();
	delete g;
	_stub.destroy();
	std::filesystem::remove_all(_dataDir);
}

std::vector<uint8> ScriptTest::assemble(const std::string &source) {
	std::vector<uint8> block;
	std::string err;
	// A failed assembly does not stop the test here, so the callers that read words from the block
	// check its size first.
	EXPECT_TRUE(kit::assembleScript(source, "test.qxs", block, err)) << err;
	return block;
}

void ScriptTest::setScript(const std::string &source, int anim) {
	setScriptBytes(assemble(source), anim);
}

void ScriptTest::setScriptBytes(const std::vector<uint8> &block, int anim) {
	SceneAnimation &sa = g->_animationsTable[anim];
	free(sa.scriptData);
	// An empty block becomes a null pointer instead of copyBlock's one-byte allocation. The size
	// below is 16 bits wide, which limits a block to 65535 bytes.
	sa.scriptData = block.empty() ? 0 : copyBlock(block);
	sa.scriptSize = (uint16)block.size();
}

// A statement of one condition is: end offset, opcode, operands, 0.
ScriptTest::HandlerRun ScriptTest::runCondition(const std::string &condition, int runningObject) {
	_operandBlock = assemble("statement\n if " + condition + "\n");
	HandlerRun run = { false, -1, -1 };
	// End offset, opcode and closing 0 make 6 bytes, the least that a condition without operands
	// needs.
	if (_operandBlock.size() < 6) {
		ADD_FAILURE() << "no condition in '" << condition << "'";
		return run;
	}
	const int end = (int)_operandBlock.size();
	const int num = (int16)READ_LE_UINT16(&_operandBlock[2]);
	setCursor(_operandBlock, 4, runningObject);
	run.result = callCondition(num);
	run.consumed = g->_objectScript.dataOffset - 4;
	// Those three words are not operands. For bag_object_is "KEY" the block has 12 bytes, leaving
	// 6: the length word and four bytes of text.
	run.operandSize = end - 6;
	return run;
}

// A statement of one operator is: end offset, 0, opcode, operands.
ScriptTest::HandlerRun ScriptTest::runOperator(const std::string &op, int runningObject) {
	_operandBlock = assemble("statement\n do " + op + "\n");
	HandlerRun run = { true, -1, -1 };
	if (_operandBlock.size() < 6) {
		ADD_FAILURE() << "no operator in '" << op << "'";
		return run;
	}
	const int end = (int)_operandBlock.size();
	// The empty condition list puts its 0 at byte 2, so the opcode sits at 4 and the operands
	// begin at 6.
	const int num = (int16)READ_LE_UINT16(&_operandBlock[4]);
	const GameOperatorOpcode *oop = g->findOperatorOpcode(num);
	if (!oop) {
		ADD_FAILURE() << "operator " << num << " has no handler";
		return run;
	}
	setCursor(_operandBlock, 6, runningObject);
	(g->*(oop->pf))();
	run.consumed = g->_objectScript.dataOffset - 6;
	run.operandSize = end - 6;
	return run;
}

bool ScriptTest::callCondition(int num) {
	const GameConditionOpcode *cop = g->findConditionOpcode(num);
	if (!cop) {
		ADD_FAILURE() << "condition " << num << " has no handler";
		return false;
	}
	return (g->*(cop->pf))();
}

void ScriptTest::setCursor(const std::vector<uint8> &block, int offset, int runningObject) {
	// runCondition and runOperator pass the member itself, which needs no copy. Other blocks may
	// be temporaries and are copied, since the cursor keeps a raw pointer.
	if (&block != &_operandBlock) {
		_operandBlock = block;
	}
	Script &s = g->_objectScript;
	s.data = _operandBlock.data();
	s.dataOffset = offset;
	// Reading is bounded by the whole block here, not by a statement's end offset, which lets
	// tests use bare operand words.
	s.dataEnd = (int)_operandBlock.size();
	s.testDataOffset = s.dataEnd;
	s.currentObjectNum = runningObject;
	s.testObjectNum = -1;
}

// The words carry no end offset or opcode, so the cursor starts at 0 and dataOffset directly
// equals the bytes consumed.
void ScriptTest::setOperands(const std::vector<int16> &words) {
	std::vector<uint8> block(words.size() * 2);
	for (size_t i = 0; i < words.size(); ++i) {
		WRITE_LE_UINT16(&block[2 * i], (uint16)words[i]);
	}
	setCursor(block, 0);
}
