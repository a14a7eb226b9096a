#include <cstdio>
#include <cstring>
#include "game.h"
#include "script/reasons.h"

// Script data never divides by zero; when it does, the game goes on with a
// quotient and a remainder of 0 instead of trapping.
static int divideOrZero(int a, int b) {
	return b == 0 ? 0 : a / b;
}

static int remainderOrZero(int a, int b) {
	return b == 0 ? 0 : a % b;
}

// A fraction of a frame dimension plus an offset: num * size / den + offset.
static int16 scaledOffset(int num, int den, int offset, int size) {
	return (int16)(offset + divideOrZero(num * size, den));
}

static bool mirroredInX(int16 flip) {
	return flip == 2;
}

static bool flippedInY(int16 flip) {
	return flip == 1;
}

static const SceneObjectMotion &derefMotion(const Game *g, int i) {
	if ((i < 0 || i >= g->_sceneObjectMotionsCount) && !reportReasonPending()) {
		reportReason(MOTION_REASON, i + 1, g->_sceneObjectMotionsCount);
	}
	checkCondition(i >= 0 && i < g->_sceneObjectMotionsCount, "i >= 0 && i < _sceneObjectMotionsCount");
	return g->_sceneObjectMotionsTable[i];
}

// The first motion of the animation that owns motion m: the origin of the
// 1-based motion numbers of scripts.
static int firstMotionOfAnimationOf(const Game *g, int m) {
	const int anim = derefMotion(g, m).animNum;
	checkCondition(anim >= 0 && anim < g->_animationsCount, "anim >= 0 && anim < _animationsCount");
	return g->_animationsTable[anim].firstMotionIndex;
}

namespace {

// Where a report about one object lies outside its own script: the
// animation file that declares it (the report's words name the object). A
// place installed before it (the script that asked, when one did) is kept.
class ObjectPlace : public ReportPlace {
public:
	ObjectPlace(const Game *g, int object) : _g(g), _object(object), _outer(currentReportPlace()) {}

	void describe(char *buf, int size) const override {
		if (_outer) {
			_outer->describe(buf, size);
			return;
		}
		const char *animation = "";
		for (int i = 0; i < _g->_animationsCount; ++i) {
			const SceneAnimation &sa = _g->_animationsTable[i];
			if (_object >= sa.firstObjectIndex && _object < sa.firstObjectIndex + sa.objectsCount) {
				animation = sa.name;
			}
		}
		snprintf(buf, size, "%.*s", (int)sizeof(_g->_animationsTable[0].name), animation);
	}

	void describeWithReason(const char *reason, char *buf, int size) const override {
		if (_outer) {
			_outer->describeWithReason(reason, buf, size);
			return;
		}
		ReportPlace::describeWithReason(reason, buf, size);
	}

private:
	const Game *_g;
	int _object;
	const ReportPlace *_outer;
};

} // namespace

// Motion m counted within the sprite set of the animation that owns it, from
// 1 as authors count; 0 when m is no motion.
static int motionWithinItsSet(const Game *g, int m) {
	if (m < 0 || m >= g->_sceneObjectMotionsCount) {
		return 0;
	}
	const int anim = g->_sceneObjectMotionsTable[m].animNum;
	return anim >= 0 && anim < g->_animationsCount ? m - g->_animationsTable[anim].firstMotionIndex + 1 : 0;
}

// Drawing comes first: a tick shows the positions reached by the previous
// tick plus what this tick's scripts changed.
void Game::updateObjects() {
	debug(DBG_GAME, "Game::updateObjects()");
	redrawObjects();
	for (int i = 0; i < _sceneObjectsCount; ++i) {
		SceneObject *so = &derefSceneObject(i);
		if (so->state == -1) {
			so->state = 0;
		}
	}
	for (int i = 0; i < _sceneObjectsCount; ++i) {
		SceneObject *so = &derefSceneObject(i);
		so->statePrev = so->state;
		if (so->state != 1) {
			continue;
		}
		so->motionNum1 = so->motionNum2;
		so->flipPrev = so->flip;
		so->zPrev = so->z;
		so->xPrev = so->x;
		so->yPrev = so->y;
		so->frameNumPrev = so->frameNum;
		CHECK(so->frameNumPrev >= 0 && so->frameNumPrev < _sceneObjectFramesCount);
		CHECK(so->frameNum >= 0 && so->frameNum < _sceneObjectFramesCount);
		CHECK(so->motionNum2 >= 0 && so->motionNum2 < _sceneObjectMotionsCount);
		const SceneObjectFrameHeader &prev = _sceneObjectFramesTable[so->frameNumPrev].hdr;
		// A frame names its successor within the motion; a motion loops when
		// its last frame names frame 0.
		const SceneObjectMotion &motion = _sceneObjectMotionsTable[so->motionNum2];
		const int next = motion.firstFrameIndex + prev.num;
		const ObjectPlace place(this, i);
		const ReportPlaceScope placeScope(&place);
		if (next < 0 || next >= _sceneObjectFramesCount) {
			reportReason("object '%.*s' shows motion %d frame %d, which is followed by its NEXT %d (NEXT counts a motion's frames from 0), "
				"outside its motion of %d frames", (int)sizeof(so->name), so->name, motionWithinItsSet(this, so->motionNum2),
				so->frameNumPrev - motion.firstFrameIndex + 1, prev.num, motion.count);
		}
		const SceneObjectFrameHeader &cur = derefSceneObjectFrame(next).hdr;
		so->frameNum = (int16)next;
		const int dx = prev.xPos - cur.xPos;
		if (mirroredInX(so->flip)) {
			// A mirrored object keeps its right edge when its frame widens.
			so->x = (int16)(so->x + dx + (prev.w - cur.w));
		} else {
			so->x = (int16)(so->x - dx);
		}
		so->y = (int16)(so->y - (prev.yPos - cur.yPos));
	}
}

void Game::reinitializeObject(int object) {
	debug(DBG_GAME, "Game::reinitializeObject(%d)", object);
	SceneObject *so = &derefSceneObject(object);
	if (so->state == 1 || so->state == 2) {
		return;
	}
	int16 state;
	switch (so->mode) {
	case 1:
		state = 1;
		break;
	case 2: {
		// Active on a given pass with a chance of 1 in modeRndMul.
		const int t = _rnd.getNumber() * so->modeRndMul / 32768;
		if ((int16)t != 0) {
			return;
		}
		state = 1;
		break;
	}
	case 3:
		state = 2;
		break;
	default:
		return;
	}
	const ObjectPlace place(this, object);
	const ReportPlaceScope placeScope(&place);
	const int motion = so->motionNum + so->motionInit;
	if (motion < 0 || motion >= _sceneObjectMotionsCount) {
		// motionInit is the first motion of the object's own sprite set.
		const bool ownSetKnown = motionWithinItsSet(this, so->motionInit) == 1;
		const int ownMotions = ownSetKnown ? _animationsTable[_sceneObjectMotionsTable[so->motionInit].animNum].motionsCount : 0;
		reportReason("object '%.*s' starts with motion %d of a sprite set of %d motions: its animation's motion, the scene file's Move or Cel, "
			"or a script's set_start_motion counts from 1 within its sprite set", (int)sizeof(so->name), so->name, so->motionNum + 1, ownMotions);
	}
	const SceneObjectMotion &start = derefMotion(this, motion);
	const int frame = start.firstFrameIndex + so->motionFrameNum;
	if (frame < 0 || frame >= _sceneObjectFramesCount) {
		reportReason("object '%.*s' starts with frame %d of motion %d, which has %d frames: its animation's frame, the scene file's Cel "
			"or a script's set_start_motion_frame counts from 1 within the motion", (int)sizeof(so->name), so->name, so->motionFrameNum + 1,
			so->motionNum + 1, start.count);
	}
	const SceneObjectFrameHeader &cur = derefSceneObjectFrame(frame).hdr;
	so->x = so->xInit;
	so->y = so->yInit;
	so->z = so->zPrev = so->zInit;
	so->flip = so->flipPrev = so->flipInit;
	so->motionNum1 = so->motionNum2 = (int16)motion;
	so->frameNum = (int16)frame;
	// The initial position names the right edge of a mirrored object and the
	// bottom edge of one flipped in y.
	if (mirroredInX(so->flip)) {
		so->x = (int16)(so->xInit + 1 - cur.w);
	} else if (flippedInY(so->flip)) {
		so->y = (int16)(so->yInit + 1 - cur.h);
	}
	// An object a script has just removed (-1) keeps its previous placement,
	// so this tick still moves it from where it was.
	if (so->state == 0) {
		so->xPrev = so->x;
		so->yPrev = so->y;
		so->frameNumPrev = so->frameNum;
	}
	so->state = so->statePrev = state;
}

// The motion numbering of object operands: the first motion of object2's
// animation when the script named an object, else that of the object's own.
static int baseMotion(Game *g, const SceneObject *so, int object2, bool useObject2) {
	if (useObject2) {
		return g->derefSceneObject(object2).motionInit;
	}
	return firstMotionOfAnimationOf(g, so->motionNum1);
}

void Game::changeObjectMotionFrame(int object, int object2, bool useObject2, int count1, int count2, bool useDx, int dx, bool useDy, int dy) {
	debug(DBG_GAME, "Game::changeObjectMotionFrame()");
	SceneObject *so = &derefSceneObject(object);
	if (so->statePrev == 0) {
		return;
	}
	const int16 motion = (int16)(baseMotion(this, so, object2, useObject2) + count2 - 1);
	const SceneObjectMotion &m = derefMotion(this, motion);
	const int16 frame = (int16)(m.firstFrameIndex - 1 + count1);
	const SceneObjectFrameHeader &prev = derefSceneObjectFrame(so->frameNumPrev).hdr;
	if (frame < 0 || frame >= _sceneObjectFramesCount) {
		reportReason("frame %d of motion %d is asked for, and that motion has %d frames: frames count from 1 within their motion", count1, count2,
			m.count);
	}
	const SceneObjectFrameHeader &cur = derefSceneObjectFrame(frame).hdr;
	so->motionNum2 = motion;
	so->frameNum = frame;
	// The anchor of the frame shown at the start of the tick stays in place.
	if (mirroredInX(so->flipPrev)) {
		const int a = so->xPrev + prev.xPos;
		const int t = useDx ? a - dx : a - cur.xPos;
		so->x = (int16)(prev.w - cur.w + t);
	} else {
		const int a = so->xPrev - prev.xPos;
		so->x = (int16)(useDx ? dx + a : a + cur.xPos);
	}
	const int a = so->yPrev - prev.yPos;
	so->y = (int16)(useDy ? dy + a : a + cur.yPos);
}

namespace {

// A range of displacements read as two scaled offsets of a frame dimension.
struct DisplacementRange {
	int16 min;
	int16 width;

	void read(Script *s, int size) {
		const int a0 = s->fetchNextWord();
		const int a2 = s->fetchNextWord();
		const int a4 = s->fetchNextWord();
		const int a6 = s->fetchNextWord();
		const int a8 = s->fetchNextWord();
		const int aA = s->fetchNextWord();
		const int16 b1 = scaledOffset(a0, a2, a4, size);
		const int16 b2 = scaledOffset(a6, a8, aA, size);
		min = MIN(b1, b2);
		width = (int16)(MAX(b1, b2) - min);
	}

	// Brings d into min ... min + width - 1; a zero width gives 0.
	int16 wrap(int16 d) const {
		int16 e = (int16)(remainderOrZero(d, width) + width * divideOrZero(min + 1 - width, width));
		if (e < min) {
			e = (int16)(e + width);
		}
		return e;
	}
};

} // namespace

// Operands, in this order: x range (type1 2), y range (type2 2), motion,
// frame (useData), x point (type1 3), y point (type2 3).
void Game::setupObjectPos(int object, int object2, bool useObject2, bool useData, int type1, int type2) {
	debug(DBG_GAME, "Game::setupObjectPos(%d)", object);
	SceneObject *so = &derefSceneObject(object);
	if (so->statePrev == 0) {
		return;
	}
	const SceneObjectFrameHeader &prev = derefSceneObjectFrame(so->frameNumPrev).hdr;
	DisplacementRange xRange = { 0, 0 };
	DisplacementRange yRange = { 0, 0 };
	if (type1 == 2) {
		xRange.read(&_objectScript, prev.w);
	}
	if (type2 == 2) {
		yRange.read(&_objectScript, prev.h);
	}
	const int16 motion = (int16)(baseMotion(this, so, object2, useObject2) + _objectScript.fetchNextWord() - 1);
	const int first = derefMotion(this, motion).firstFrameIndex;
	const int16 frame = (int16)(useData ? first - 1 + _objectScript.fetchNextWord() : first);
	const SceneObjectFrameHeader &cur = derefSceneObjectFrame(frame).hdr;
	int16 ex = (int16)(cur.xPos - prev.xPos);
	if (type1 == 2) {
		ex = xRange.wrap(ex);
	} else if (type1 == 3) {
		const int px = _objectScript.fetchNextWord();
		_objectScript.fetchNextWord();
		ex = (int16)(px - prev.xPos);
	}
	int16 ey = (int16)(cur.yPos - prev.yPos);
	if (type2 == 2) {
		ey = yRange.wrap(ey);
	} else if (type2 == 3) {
		_objectScript.fetchNextWord();
		const int py = _objectScript.fetchNextWord();
		ey = (int16)(py - prev.yPos);
	}
	so->motionNum2 = motion;
	so->frameNum = frame;
	if (mirroredInX(so->flipPrev)) {
		so->x = (int16)(prev.w + so->xPrev - cur.w - ex);
	} else {
		so->x = (int16)(ex + so->xPrev);
	}
	so->y = (int16)(ey + so->yPrev);
}

namespace {

// One axis of an object's placement, so that the x and y forms of the
// geometry below share their arithmetic.
struct Axis {
	bool horizontal;

	int16 size(const SceneObjectFrameHeader &h) const { return horizontal ? h.w : h.h; }
	int16 anchor(const SceneObjectFrameHeader &h) const { return horizontal ? h.xPos : h.yPos; }
	// Mirrored in x for the x axis, flipped in y for the y axis.
	bool reversed(int16 flip) const { return horizontal ? mirroredInX(flip) : flippedInY(flip); }
	int16 pos(const SceneObject *so) const { return horizontal ? so->x : so->y; }
	int16 posInit(const SceneObject *so) const { return horizontal ? so->xInit : so->yInit; }
	int16 posPrev(const SceneObject *so) const { return horizontal ? so->xPrev : so->yPrev; }
};

const Axis kAxisX = { true };
const Axis kAxisY = { false };

// Distance moved from the initial placement, reduced modulo div into 0 ... div - 1.
int16 translatePos(Game *g, const Axis &axis, int object, int16 d1, int16 div, int16 d2) {
	SceneObject *so = &g->derefSceneObject(object);
	const int motion = so->motionNum + so->motionInit;
	const SceneObjectFrameHeader &init = g->derefSceneObjectFrame(derefMotion(g, motion).firstFrameIndex + so->motionFrameNum).hdr;
	const SceneObjectFrameHeader &cur = g->derefSceneObjectFrame(so->frameNum).hdr;
	int16 d;
	if (axis.reversed(so->flip)) {
		d = (int16)(axis.size(init) + axis.anchor(init) - axis.size(cur) - axis.anchor(cur) + d1);
	} else {
		d = (int16)(axis.anchor(cur) - axis.anchor(init));
	}
	const int a = axis.reversed(so->flipInit) ? 1 - axis.size(init) - d1 : 0;
	const int16 v = (int16)(axis.pos(so) - axis.posInit(so) - a - d - d2);
	int16 r = (int16)remainderOrZero(v, div);
	if (r < 0) {
		r = (int16)(r + div);
	}
	return r;
}

// A point given as a fraction of the tick-start frame, in scene coordinates.
int16 transformPos(Game *g, const Axis &axis, int object) {
	SceneObject *so = &g->derefSceneObject(object);
	const SceneObjectFrameHeader &prev = g->derefSceneObjectFrame(so->frameNumPrev).hdr;
	Script *s = &g->_objectScript;
	const int a0 = s->fetchNextWord();
	const int a2 = s->fetchNextWord();
	const int a4 = s->fetchNextWord();
	int16 d = scaledOffset(a0, a2, a4, axis.size(prev));
	if (axis.reversed(so->flipPrev)) {
		d = (int16)(axis.size(prev) - 1 - d);
	}
	return (int16)(d + axis.posPrev(so));
}

// Whether cmp lies in a span of a frame placed at pos, bounds inclusive. The
// mirrored span has no -1, unlike transformPos.
// The placement is that of the tick start (the ...Prev fields) or the current one.
bool spanContains(Game *g, const Axis &axis, int object, bool atTickStart, bool fetchCmp, int16 cmp) {
	const SceneObject *so = &g->derefSceneObject(object);
	const int16 flip = atTickStart ? so->flipPrev : so->flip;
	const int16 state = atTickStart ? so->statePrev : so->state;
	const int16 pos = atTickStart ? axis.posPrev(so) : axis.pos(so);
	const SceneObjectFrameHeader &hdr = g->derefSceneObjectFrame(atTickStart ? so->frameNumPrev : so->frameNum).hdr;
	Script *s = &g->_objectScript;
	const int a0 = s->fetchNextWord();
	const int a2 = s->fetchNextWord();
	const int a4 = s->fetchNextWord();
	const int a6 = s->fetchNextWord();
	const int a8 = s->fetchNextWord();
	const int aA = s->fetchNextWord();
	if (fetchCmp) {
		cmp = s->fetchNextWord();
	}
	const int size = axis.size(hdr);
	int16 b1 = scaledOffset(a0, a2, a4, size);
	int16 b2 = scaledOffset(a6, a8, aA, size);
	if (axis.reversed(flip)) {
		b1 = (int16)(size - b1);
		b2 = (int16)(size - b2);
	}
	if (state == 0) {
		return false;
	}
	return MIN(b1, b2) + pos <= cmp && cmp <= MAX(b1, b2) + pos;
}

} // namespace

int16 Game::getObjectTranslateXPos(int object, int16 dx1, int16 div, int16 dx2) {
	debug(DBG_GAME, "Game::getObjectTranslateXPos(%d, %d, %d, %d)", object, dx1, div, dx2);
	return translatePos(this, kAxisX, object, dx1, div, dx2);
}

int16 Game::getObjectTranslateYPos(int object, int16 dy1, int16 div, int16 dy2) {
	debug(DBG_GAME, "Game::getObjectTranslateYPos(%d, %d, %d, %d)", object, dy1, div, dy2);
	return translatePos(this, kAxisY, object, dy1, div, dy2);
}

int16 Game::getObjectTransformXPos(int object) {
	debug(DBG_GAME, "Game::getObjectTransformXPos(%d)", object);
	return transformPos(this, kAxisX, object);
}

int16 Game::getObjectTransformYPos(int object) {
	debug(DBG_GAME, "Game::getObjectTransformYPos(%d)", object);
	return transformPos(this, kAxisY, object);
}

bool Game::compareObjectTransformXPos(int object, bool fetchCmp, int16 cmpX) {
	debug(DBG_GAME, "Game::compareObjectTransformXPos(%d)", object);
	return spanContains(this, kAxisX, object, false, fetchCmp, cmpX);
}

bool Game::comparePrevObjectTransformXPos(int object, bool fetchCmp, int16 cmpX) {
	debug(DBG_GAME, "Game::comparePrevObjectTransformXPos(%d)", object);
	return spanContains(this, kAxisX, object, true, fetchCmp, cmpX);
}

bool Game::compareObjectTransformYPos(int object, bool fetchCmp, int16 cmpY) {
	debug(DBG_GAME, "Game::compareObjectTransformYPos(%d)", object);
	return spanContains(this, kAxisY, object, false, fetchCmp, cmpY);
}

bool Game::comparePrevObjectTransformYPos(int object, bool fetchCmp, int16 cmpY) {
	debug(DBG_GAME, "Game::comparePrevObjectTransformYPos(%d)", object);
	return spanContains(this, kAxisY, object, true, fetchCmp, cmpY);
}

// The edge intersections are computed in 64 bits: a product of two
// coordinate differences does not fit in 32.
bool Game::intersectsBox(int num, int index, int x1, int y1, int x2, int y2) {
	const Box &box = derefBox(num, index);
	if (box.state != 1) {
		return false;
	}
	const int64_t bx1 = box.x1, bx2 = box.x2, by1 = box.y1, by2 = box.y2;
	if (bx1 <= x1 && x1 <= bx2 && by1 <= y1 && y1 <= by2) {
		return true;
	}
	if (bx1 <= x2 && x2 <= bx2 && by1 <= y2 && y2 <= by2) {
		return true;
	}
	const int64_t xmin = MIN(x1, x2), xmax = MAX(x1, x2);
	const int64_t ymin = MIN(y1, y2), ymax = MAX(y1, y2);
	if (bx2 < xmin || xmax < bx1 || by2 < ymin || ymax < by1) {
		return false;
	}
	// An axis-parallel segment whose extent meets the box crosses it.
	if (x1 == x2 || y1 == y2) {
		return true;
	}
	const int64_t sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
	const int64_t yl = sy1 + (sy1 - sy2) * (sx1 - bx1) / (sx2 - sx1);
	if (by1 <= yl && yl <= by2 && ymin <= yl && yl <= ymax) {
		return true;
	}
	const int64_t yr = sy1 + (sx1 - bx2) * (sy1 - sy2) / (sx2 - sx1);
	if (by1 <= yr && yr <= by2 && ymin <= yr && yr <= ymax) {
		return true;
	}
	const int64_t xt = sx1 + (sy1 - by1) * (sx1 - sx2) / (sy2 - sy1);
	if (bx1 <= xt && xt <= bx2 && xmin <= xt && xt <= xmax) {
		return true;
	}
	const int64_t xb = sx1 + (sy1 - by2) * (sx1 - sx2) / (sy2 - sy1);
	return bx1 <= xb && xb <= bx2 && xmin <= xb && xb <= xmax;
}

// A reference of length -1 names the statement's test object, 0 the object
// whose script runs (objectFlag false), n > 0 an n-byte name, NUL included.
int Game::findObjectByName(int currentObjectNum, int defaultObjectNum, bool *objectFlag) {
	*objectFlag = true;
	const int len = _objectScript.fetchNextWord();
	debug(DBG_GAME, "Game::findObjectByName() len = %d", len);
	if (len == -1) {
		return defaultObjectNum;
	}
	if (len == 0) {
		*objectFlag = false;
		return currentObjectNum;
	}
	const char *name = _objectScript.fetchNextName(len);
	debug(DBG_GAME, "Game::findObjectByName() name = '%s' len = %d", name, len);
	const size_t nameLen = strlen(name);
	for (int i = 0; i < _sceneObjectsCount; ++i) {
		const SceneObject &so = derefSceneObject(i);
		if (strnlen(so.name, sizeof(so.name)) == nameLen && memcmp(so.name, name, nameLen) == 0) {
			return i;
		}
	}
	return -1;
}
