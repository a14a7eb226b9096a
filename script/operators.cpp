// The operator opcodes of object scripts, first the ones that act on scene
// objects: activation, positions, motions and frames, mirror modes, initial
// placement, object variables. Every handler reads exactly its operands, also
// when its object operand names no object: it then skips the bytes it would
// have read. A failed check unwinds (CheckFailure) out of the running script.
#include "engine/game.h"
#include "script/reasons.h"
#include "script/operators_local.h"

using namespace operators;

namespace {

// Forces a mode on an object while it is re-activated, and puts its own mode
// back on every way out.
struct ModeOverride {
	SceneObject *_so;
	int16 _mode;

	ModeOverride(SceneObject *so, int16 mode) : _so(so), _mode(so->mode) {
		so->mode = mode;
	}
	~ModeOverride() {
		_so->mode = _mode;
	}

	ModeOverride(const ModeOverride &) = delete;
	ModeOverride &operator=(const ModeOverride &) = delete;
};

enum {
	kInitializeRemove = 0,
	kInitializeAnimated = 1,
	kInitializeStill = 2
};

// Operators of the form "object, assignment" on one field of the object.
void evalObjectField(Game *g, int16 SceneObject::*field) {
	const int object = fetchObjectOperandOrSkip(g, 4);
	if (object == -1) {
		return;
	}
	SceneObject *so = &g->derefSceneObject(object);
	g->evalExpr(&(so->*field));
}

// Operators of the form "object, word" storing the word in one field.
void setObjectField(Game *g, int16 SceneObject::*field) {
	const int object = fetchObjectOperandOrSkip(g, 2);
	if (object == -1) {
		return;
	}
	SceneObject *so = &g->derefSceneObject(object);
	so->*field = g->_objectScript.fetchNextWord();
}

// The 3100 family's first three words are read past; the assignment applies
// only while the current object is active.
void evalCurrentObjectField(Game *g, int16 SceneObject::*field) {
	SceneObject *so = &g->derefSceneObject(g->_objectScript.currentObjectNum);
	if (so->state == 0) {
		g->_objectScript.skipBytes(10);
		return;
	}
	g->_objectScript.skipBytes(6);
	g->evalExpr(&(so->*field));
}

// The motion-change family: the words after the object are the motion m, the
// frame f when the operator takes one (otherwise the first frame), dx and dy
// when used, and for 3410 one word read past. The object operand only chooses
// the motion numbering: the current object is the one changed.
struct MotionFrameChange {
	bool hasFrame;
	bool useDx;
	bool useDy;
	bool unusedWord;

	int rest() const { return 2 * (1 + hasFrame + useDx + useDy + unusedWord); }
};

const MotionFrameChange kChangeMotionFrame = { true, false, false, false };
const MotionFrameChange kChangeMotionFrameDx = { true, true, false, true };
const MotionFrameChange kChangeMotionFrameDxDy = { true, true, true, false };
const MotionFrameChange kChangeMotion = { false, false, false, false };
const MotionFrameChange kChangeMotionDxDy = { false, true, true, false };

void changeMotionFrame(Game *g, const MotionFrameChange &op) {
	Script *s = &g->_objectScript;
	const int object = fetchObjectOperandOrSkip(g, op.rest());
	if (object == -1) {
		return;
	}
	const bool useObject2 = s->objectFound;
	const int motion = s->fetchNextWord();
	const int frame = op.hasFrame ? s->fetchNextWord() : 1;
	const int dx = op.useDx ? s->fetchNextWord() : 0;
	const int dy = op.useDy ? s->fetchNextWord() : 0;
	if (op.unusedWord) {
		s->skipBytes(2);
	}
	g->changeObjectMotionFrame(s->currentObjectNum, object, useObject2, frame, motion, op.useDx, dx, op.useDy, dy);
}

// The placement family: x always wrapped into a range (type1 2); y by anchor
// (type2 1), wrapped (2) or set from a point (3); with or without a frame word.
void setupCurrentObjectPos(Game *g, bool useData, int type2, int rest) {
	Script *s = &g->_objectScript;
	const int object = fetchObjectOperandOrSkip(g, rest);
	if (object == -1) {
		return;
	}
	const bool useObject2 = s->objectFound;
	// setupObjectPos reads nothing for an object that was inactive at the
	// start of the tick; the operands are skipped here so the cursor stays on
	// the next opcode.
	if (g->derefSceneObject(s->currentObjectNum).statePrev == 0) {
		s->skipBytes(rest);
		return;
	}
	g->setupObjectPos(s->currentObjectNum, object, useObject2, useData, 2, type2);
}

// 4100 and 4200: at most step pixels per tick toward the nearest position
// whose distance from the initial placement is a multiple of div.
void translateObjectPos(Game *g, bool horizontal) {
	Script *s = &g->_objectScript;
	const int object = fetchObjectOperandOrSkip(g, 8);
	if (object == -1) {
		return;
	}
	const int16 d1 = s->fetchNextWord();
	const int16 div = s->fetchNextWord();
	const int16 d2 = s->fetchNextWord();
	const int16 step = s->fetchNextWord();
	const int p = horizontal ? g->getObjectTranslateXPos(object, d1, div, d2) : g->getObjectTranslateYPos(object, d1, div, d2);
	SceneObject *so = &g->derefSceneObject(object);
	int16 *pos = horizontal ? &so->x : &so->y;
	if (div / 2 < p) {
		*pos = (int16)(*pos + MIN<int>(step, div - p));
	} else {
		*pos = (int16)(*pos - MIN<int>(step, p));
	}
}

} // namespace

void Game::oop_initializeObject() {
	debug(DBG_OPCODES, "Game::oop_initializeObject");
	const int object = fetchObjectOperandOrSkip(this, 2);
	if (object == -1) {
		return;
	}
	const int op = _objectScript.fetchNextWord();
	SceneObject *so = &derefSceneObject(object);
	switch (op) {
	case kInitializeRemove:
		if (so->state == 0) {
			break;
		}
		so->x = so->xPrev;
		so->y = so->yPrev;
		so->frameNum = so->frameNumPrev;
		// A frozen object is not redrawn by the next tick's composition, so the
		// clean background is put back under it now.
		if (so->state == 2) {
			const SceneObjectFrameHeader &hdr = derefSceneObjectFrame(so->frameNum).hdr;
			const int row = _bitmapBuffer1.h + 1 - so->y - hdr.h;
			copyBufferToBuffer(so->x, row, hdr.w, hdr.h, &_bitmapBuffer3, &_bitmapBuffer1);
		}
		so->state = -1;
		break;
	case kInitializeAnimated: {
			ModeOverride animated(so, 1);
			reinitializeObject(object);
		}
		if (so->state == 2) {
			so->state = 1;
		}
		break;
	case kInitializeStill:
		if (so->state == 1) {
			so->state = 2;
			so->x = so->xPrev;
			so->y = so->yPrev;
			so->frameNum = so->frameNumPrev;
		} else {
			ModeOverride still(so, 3);
			reinitializeObject(object);
		}
		break;
	}
}

void Game::oop_evalCurrentObjectX() {
	debug(DBG_OPCODES, "Game::oop_evalCurrentObjectX()");
	evalCurrentObjectField(this, &SceneObject::x);
}

void Game::oop_evalCurrentObjectY() {
	debug(DBG_OPCODES, "Game::oop_evalCurrentObjectY()");
	evalCurrentObjectField(this, &SceneObject::y);
}

void Game::oop_evalObjectX() {
	debug(DBG_OPCODES, "Game::oop_evalObjectX()");
	evalObjectField(this, &SceneObject::x);
}

void Game::oop_evalObjectY() {
	debug(DBG_OPCODES, "Game::oop_evalObjectY()");
	evalObjectField(this, &SceneObject::y);
}

void Game::oop_evalObjectZ() {
	debug(DBG_OPCODES, "Game::oop_evalObjectZ()");
	evalObjectField(this, &SceneObject::z);
}

void Game::oop_setObjectFlip() {
	debug(DBG_OPCODES, "Game::oop_setObjectFlip()");
	setObjectField(this, &SceneObject::flip);
}

void Game::oop_adjustObjectPos_vv0000() {
	debug(DBG_OPCODES, "Game::oop_adjustObjectPos_vv0000()");
	changeMotionFrame(this, kChangeMotionFrame);
}

void Game::oop_adjustObjectPos_vv1v00() {
	debug(DBG_OPCODES, "Game::oop_adjustObjectPos_vv1v00()");
	changeMotionFrame(this, kChangeMotionFrameDx);
}

void Game::oop_adjustObjectPos_vv1v1v() {
	debug(DBG_OPCODES, "Game::oop_adjustObjectPos_vv1v1v()");
	changeMotionFrame(this, kChangeMotionFrameDxDy);
}

void Game::oop_setupObjectPos_121() {
	debug(DBG_OPCODES, "Game::oop_setupObjectPos_121()");
	setupCurrentObjectPos(this, true, 1, 16);
}

void Game::oop_setupObjectPos_122() {
	debug(DBG_OPCODES, "Game::oop_setupObjectPos_122()");
	setupCurrentObjectPos(this, true, 2, 28);
}

void Game::oop_setupObjectPos_123() {
	debug(DBG_OPCODES, "Game::oop_setupObjectPos_123()");
	setupCurrentObjectPos(this, true, 3, 20);
}

void Game::oop_adjustObjectPos_1v0000() {
	debug(DBG_OPCODES, "Game::oop_adjustObjectPos_1v0000()");
	changeMotionFrame(this, kChangeMotion);
}

void Game::oop_adjustObjectPos_1v1v1v() {
	debug(DBG_OPCODES, "Game::oop_adjustObjectPos_1v1v1v()");
	changeMotionFrame(this, kChangeMotionDxDy);
}

void Game::oop_setupObjectPos_021() {
	debug(DBG_OPCODES, "Game::oop_setupObjectPos_021()");
	setupCurrentObjectPos(this, false, 1, 14);
}

void Game::oop_setupObjectPos_022() {
	debug(DBG_OPCODES, "Game::oop_setupObjectPos_022()");
	setupCurrentObjectPos(this, false, 2, 26);
}

void Game::oop_setupObjectPos_023() {
	debug(DBG_OPCODES, "Game::oop_setupObjectPos_023()");
	setupCurrentObjectPos(this, false, 3, 18);
}

void Game::oop_evalObjectVar() {
	debug(DBG_OPCODES, "Game::oop_evalObjectVar()");
	const int var = _objectScript.fetchNextWord();
	const int object = fetchObjectOperandOrSkip(this, 4);
	if (object == -1) {
		return;
	}
	CHECK_WHY(var >= 0 && var < 10, OBJECT_VAR_REASON, var);
	evalExpr(&derefSceneObject(object).varsTable[var]);
}

void Game::oop_translateObjectXPos() {
	debug(DBG_OPCODES, "Game::oop_translateObjectXPos()");
	translateObjectPos(this, true);
}

void Game::oop_translateObjectYPos() {
	debug(DBG_OPCODES, "Game::oop_translateObjectYPos()");
	translateObjectPos(this, false);
}

// All operands are read before the object is looked at: the multiplier
// follows mode 2 whether or not the object exists.
void Game::oop_setObjectMode() {
	debug(DBG_OPCODES, "Game::oop_setObjectMode()");
	const int object = fetchObjectOperand(this);
	const int16 mode = _objectScript.fetchNextWord();
	const int16 mul = (mode == 2) ? _objectScript.fetchNextWord() : 0;
	if (object == -1) {
		return;
	}
	SceneObject *so = &derefSceneObject(object);
	so->mode = mode;
	if (mode == 2) {
		so->modeRndMul = mul;
	}
}

void Game::oop_setObjectInitPos() {
	debug(DBG_OPCODES, "Game::oop_setObjectInitPos()");
	const int object = fetchObjectOperandOrSkip(this, 4);
	if (object == -1) {
		return;
	}
	SceneObject *so = &derefSceneObject(object);
	so->xInit = _objectScript.fetchNextWord();
	so->yInit = _objectScript.fetchNextWord();
}

// The positions are points of the current object's frame, not of the object
// operand's.
void Game::oop_setObjectTransformInitPos() {
	debug(DBG_OPCODES, "Game::oop_setObjectTransformInitPos()");
	const int object = fetchObjectOperandOrSkip(this, 12);
	if (object == -1) {
		return;
	}
	SceneObject *so = &derefSceneObject(object);
	const int16 x = getObjectTransformXPos(_objectScript.currentObjectNum);
	const int16 y = getObjectTransformYPos(_objectScript.currentObjectNum);
	so->xInit = x;
	so->yInit = y;
}

void Game::oop_evalObjectXInit() {
	debug(DBG_OPCODES, "Game::oop_evalObjectXInit()");
	evalObjectField(this, &SceneObject::xInit);
}

void Game::oop_evalObjectYInit() {
	debug(DBG_OPCODES, "Game::oop_evalObjectYInit()");
	evalObjectField(this, &SceneObject::yInit);
}

void Game::oop_evalObjectZInit() {
	debug(DBG_OPCODES, "Game::oop_evalObjectZInit()");
	evalObjectField(this, &SceneObject::zInit);
}

void Game::oop_setObjectFlipInit() {
	debug(DBG_OPCODES, "Game::oop_setObjectFlipInit()");
	setObjectField(this, &SceneObject::flipInit);
}

// The script counts motions and frames from 1; they take effect the next
// time the object becomes active.
void Game::oop_setObjectCel() {
	debug(DBG_OPCODES, "Game::oop_setObjectCel()");
	const int object = fetchObjectOperandOrSkip(this, 4);
	if (object == -1) {
		return;
	}
	SceneObject *so = &derefSceneObject(object);
	so->motionNum = (int16)(_objectScript.fetchNextWord() - 1);
	so->motionFrameNum = (int16)(_objectScript.fetchNextWord() - 1);
}

void Game::oop_resetObjectCel() {
	debug(DBG_OPCODES, "Game::oop_resetObjectCel()");
	const int object = fetchObjectOperandOrSkip(this, 2);
	if (object == -1) {
		return;
	}
	SceneObject *so = &derefSceneObject(object);
	so->motionNum = (int16)(_objectScript.fetchNextWord() - 1);
	so->motionFrameNum = 0;
}
