/*
 * Decides whether each statement of an object's script may act: runObjectScript finds a condition
 * by its number, calls it, and drops the statement at the first one that returns false. Operands
 * come from the shared _objectScript, whose data offset moves on with every fetch, so the order of
 * fetches here is the order of the compiled operands. A condition that returns true must have
 * consumed all its operands, since the next word is taken as the next condition's number. Failed
 * range checks throw a CheckFailure, which runObjectsScript catches, giving up that object's
 * script for the tick.
 */
#include "engine/game.h"
#include "script/reasons.h"

// The conditions of object-script statements. A condition that fails may
// return before reading its remaining operands: the interpreter goes on at
// the statement's end offset.

enum {
	kNumKeys = 128,
	kNumBoxGroupsPerScene = 10,
	kRandomRange = 32768
};

// These are operand values stored in compiled scripts, so renumbering them changes what existing
// scripts test.
enum {
	kMouseLeftClicked = 0,
	kMouseRightClicked = 1,
	kMouseLeftNotClicked = 2,
	kMouseRightNotClicked = 3
};

// Object operands of conditions always resolve against the running script.
static int fetchObject(Game *g) {
	// objectFound is overwritten by each lookup. testMotionNumber reads it after its own fetch, so
	// no second lookup may come between the two.
	Script &s = g->_objectScript;
	return g->findObjectByName(s.currentObjectNum, s.testObjectNum, &s.objectFound);
}

static const SceneObjectMotion &motionAt(Game *g, int m) {
	if (m < 0 || m >= g->_sceneObjectMotionsCount) {
		// The message counts motions from 1 while the index counts from 0: index 0 is reported as
		// motion 1. It is given before the check, which leaves the function on failure.
		reportReason(MOTION_REASON, m + 1, g->_sceneObjectMotionsCount);
	}
	checkCondition(m >= 0 && m < g->_sceneObjectMotionsCount, "m >= 0 && m < _sceneObjectMotionsCount");
	return g->_sceneObjectMotionsTable[m];
}

static const SceneAnimation &animationOfMotion(Game *g, int m) {
	const int anim = motionAt(g, m).animNum;
	// The animation number comes from loaded motion data, so it is checked before it indexes the
	// table.
	CHECK(anim >= 0 && anim < g->_animationsCount);
	return g->_animationsTable[anim];
}

// A key outside the table is never held.
static bool isKeyHeld(const Game *g, int key) {
	return key >= 0 && key < kNumKeys && g->_keysPressed[key] != 0;
}

static void checkBoxGroup(int group) {
	if (!(group >= 0 && group < kNumBoxGroupsPerScene)) {
		reportReason("box group %d is none of the scene's: scripts count its %d groups from 0 to %d (the scene file's groups 1 to %d)", group,
			(int)kNumBoxGroupsPerScene, (int)kNumBoxGroupsPerScene - 1, (int)kNumBoxGroupsPerScene);
	}
	// Callers index _boxesCountTable with the group and with the group plus 10, so this check must
	// come before either access; it keeps both within 0 to 19.
	checkCondition(group >= 0 && group < kNumBoxGroupsPerScene, "group >= 0 && group < 10");
}

// Takes no operands, so the next condition's number follows directly.
bool Game::cop_true() {
	debug(DBG_OPCODES, "Game::cop_true");
	return true;
}

bool Game::cop_isInRandomRange() {
	debug(DBG_OPCODES, "Game::cop_isInRandomRange");
	const int32 r = _rnd.getNumber();
	const int32 t = _objectScript.fetchNextWord();
	// Integer division makes this true while the product stays below 32768. With t = 4, r = 8191
	// gives 32764 and passes, while r = 8192 gives 32768 and fails: about one draw in t passes for
	// a draw spread evenly over 0 to 32767. With t = 0 it passes whatever was drawn.
	return r * t / kRandomRange == 0;
}

bool Game::cop_isKeyPressed() {
	debug(DBG_OPCODES, "Game::cop_isKeyPressed");
	return isKeyHeld(this, _objectScript.fetchNextWord());
}

bool Game::cop_isKeyNotPressed() {
	debug(DBG_OPCODES, "Game::cop_isKeyNotPressed");
	// A key number outside the table counts as not held, so this passes for key 200 where
	// cop_isKeyPressed fails.
	return !isKeyHeld(this, _objectScript.fetchNextWord());
}

bool Game::cop_testMouseButtons() {
	debug(DBG_OPCODES, "Game::cop_testMouseButtons");
	const bool left = (_mouseButtonsPressed & kLeftMouseButton) != 0;
	const bool right = (_mouseButtonsPressed & kRightMouseButton) != 0;
	switch (_objectScript.fetchNextWord()) {
	case kMouseLeftClicked:
		return left;
	case kMouseRightClicked:
		return right;
	case kMouseLeftNotClicked:
		return !left;
	case kMouseRightNotClicked:
		return !right;
	}
	// A selector other than the four above passes, whatever the buttons are.
	return true;
}

bool Game::cop_isObjectInScene() {
	debug(DBG_OPCODES, "Game::cop_isObjectInScene");
	// Holds only when the operand resolves to the object whose script is running. A lookup that
	// gives -1 fails, as the running object's number is an index from 0 up.
	return fetchObject(this) == _objectScript.currentObjectNum;
}

// Reads the object, then the word, which the field must equal.
static bool objectFieldEquals(Game *g, int16 SceneObject::*field) {
	const int object = fetchObject(g);
	if (object == -1) {
		return false;
	}
	return g->derefSceneObject(object).*field == g->_objectScript.fetchNextWord();
}

bool Game::cop_testObjectPrevState() {
	debug(DBG_OPCODES, "Game::cop_testObjectPrevState");
	return objectFieldEquals(this, &SceneObject::statePrev);
}

bool Game::cop_testObjectState() {
	debug(DBG_OPCODES, "Game::cop_testObjectState");
	return objectFieldEquals(this, &SceneObject::state);
}

bool Game::cop_isObjectInRect() {
	debug(DBG_OPCODES, "Game::cop_isObjectInRect");
	const int object = fetchObject(this);
	// All four bounds are read and checked before the object is looked at, so an upside-down
	// rectangle is reported even when the object is missing or inactive.
	const int16 x1 = _objectScript.fetchNextWord();
	const int16 y1 = _objectScript.fetchNextWord();
	const int16 x2 = _objectScript.fetchNextWord();
	const int16 y2 = _objectScript.fetchNextWord();
	if (x1 > x2) {
		reportReason("in_rect's rectangle runs from x %d to x %d: its first x is at most its second", x1, x2);
	}
	checkCondition(x1 <= x2, "var1E <= var20");
	if (y1 > y2) {
		reportReason("in_rect's rectangle runs from y %d to y %d: its first y is at most its second", y1, y2);
	}
	checkCondition(y1 <= y2, "var22 <= var24");
	if (object == -1) {
		return false;
	}
	const SceneObject &so = derefSceneObject(object);
	if (so.state == 0) {
		return false;
	}
	const SceneObjectFrameHeader &hdr = derefSceneObjectFrame(so.frameNumPrev).hdr;
	// Edges that only touch count as inside: with xPrev 100 and a frame width of 20, a rectangle
	// starting at x 120 still passes. The position and frame are the previous ones, though the
	// activity test above uses the current state.
	return so.xPrev + hdr.w >= x1 && so.xPrev <= x2 && so.yPrev + hdr.h >= y1 && so.yPrev <= y2;
}

typedef bool (Game::*SpanCompare)(int object, bool fetchCmp, int16 cmp);

// Reads the object, two positions and the compared coordinate. An object
// inactive by the given state passes without a look at its frame.
static bool testObjectSpan(Game *g, int16 SceneObject::*state, SpanCompare compare) {
	// Two positions and the compared coordinate.
	static const int kSpanTestSize = 14;
	const int object = fetchObject(g);
	if (object == -1) {
		return false;
	}
	if (g->derefSceneObject(object).*state == 0) {
		// Returning true lets the statement go on, so the 14 bytes (seven words) left unread must
		// be passed over or the next condition's number would be taken from them. The missing
		// object above needs no skip because it fails the statement.
		g->_objectScript.skipBytes(kSpanTestSize);
		return true;
	}
	return (g->*compare)(object, true, -1);
}

bool Game::cop_testPrevObjectTransformXPos() {
	debug(DBG_OPCODES, "Game::cop_testPrevObjectTransformXPos");
	// The state field and the comparison are chosen as a pair: previous state with previous
	// position here, current with current in the variant below.
	return testObjectSpan(this, &SceneObject::statePrev, &Game::comparePrevObjectTransformXPos);
}

bool Game::cop_testObjectTransformXPos() {
	debug(DBG_OPCODES, "Game::cop_testObjectTransformXPos");
	return testObjectSpan(this, &SceneObject::state, &Game::compareObjectTransformXPos);
}

bool Game::cop_testPrevObjectTransformYPos() {
	debug(DBG_OPCODES, "Game::cop_testPrevObjectTransformYPos");
	return testObjectSpan(this, &SceneObject::statePrev, &Game::comparePrevObjectTransformYPos);
}

bool Game::cop_testObjectTransformYPos() {
	debug(DBG_OPCODES, "Game::cop_testObjectTransformYPos");
	return testObjectSpan(this, &SceneObject::state, &Game::compareObjectTransformYPos);
}

bool Game::cop_testObjectPrevFlip() {
	debug(DBG_OPCODES, "Game::cop_testObjectPrevFlip");
	return objectFieldEquals(this, &SceneObject::flipPrev);
}

bool Game::cop_testObjectFlip() {
	debug(DBG_OPCODES, "Game::cop_testObjectFlip");
	return objectFieldEquals(this, &SceneObject::flip);
}

// Reads the object; -1 for no object or one inactive at the start of the tick.
static int fetchObjectActiveAtTickStart(Game *g) {
	const int object = fetchObject(g);
	// Folding both cases into -1 leaves callers one test to make, and it must come before they use
	// the result as an index.
	if (object == -1 || g->derefSceneObject(object).statePrev == 0) {
		return -1;
	}
	return object;
}

// Frame numbers are 1-based within their motion.
static bool testFrameNumber(Game *g, int16 SceneObject::*frame, int16 SceneObject::*motion) {
	const int object = fetchObjectActiveAtTickStart(g);
	if (object == -1) {
		return false;
	}
	const SceneObject *so = &g->derefSceneObject(object);
	// With a motion whose first frame index is 35, frame 37 gives 37 + 1 - 35 = 3. Frame and
	// motion must belong together, hence frameNumPrev with motionNum1 and frameNum with motionNum2
	// in the callers.
	return g->testExpr((int16)(so->*frame + 1 - motionAt(g, so->*motion).firstFrameIndex));
}

bool Game::cop_testObjectPrevFrameNum() {
	debug(DBG_OPCODES, "Game::cop_testObjectPrevFrameNum");
	return testFrameNumber(this, &SceneObject::frameNumPrev, &SceneObject::motionNum1);
}

bool Game::cop_testObjectFrameNum() {
	debug(DBG_OPCODES, "Game::cop_testObjectFrameNum");
	return testFrameNumber(this, &SceneObject::frameNum, &SceneObject::motionNum2);
}

// Motion numbers are 1-based within the animation of the tick-start motion. A
// named object playing a motion of another animation than its own is offset
// by that animation's unk26, so that scripts of either animation number its
// motions alike.
static bool testMotionNumber(Game *g, int16 SceneObject::*motion) {
	const int object = fetchObjectActiveAtTickStart(g);
	if (object == -1) {
		return false;
	}
	const SceneObject *so = &g->derefSceneObject(object);
	const SceneAnimation &sa = animationOfMotion(g, so->motionNum1);
	int bias = 0;
	// Both references point into _animationsTable, so comparing addresses tells whether the
	// animations are the same. objectFound is tested first, so motionInit is only looked up, and
	// range checked, when it is set.
	if (g->_objectScript.objectFound && &animationOfMotion(g, so->motionInit) != &sa) {
		bias = sa.unk26;
	}
	// With a first motion index of 20, motion 22 gives 3; a bias of 5 makes it 8. Even for
	// motionNum2 the base is the animation of motionNum1.
	return g->testExpr((int16)(bias + so->*motion + 1 - sa.firstMotionIndex));
}

bool Game::cop_testPrevMotionNum() {
	debug(DBG_OPCODES, "Game::cop_testPrevMotionNum");
	return testMotionNumber(this, &SceneObject::motionNum1);
}

bool Game::cop_testMotionNum() {
	debug(DBG_OPCODES, "Game::cop_testMotionNum");
	return testMotionNumber(this, &SceneObject::motionNum2);
}

bool Game::cop_testObjectVar() {
	debug(DBG_OPCODES, "Game::cop_testObjectVar()");
	const int var = _objectScript.fetchNextWord();
	// The index precedes the object in the operands and is checked even if the object turns out
	// missing. Unlike cop_testVar, a bad index here is a failed check, not a value of 0.
	CHECK_WHY(var >= 0 && var < 10, OBJECT_VAR_REASON, var);
	const int object = fetchObject(this);
	if (object == -1) {
		return false;
	}
	return testExpr(derefSceneObject(object).varsTable[var]);
}

typedef int16 (Game::*TransformPos)(int object);

// Reads object A and two of its positions, then object B and two of its
// positions; true when the two spans overlap, bounds included.
static bool testSpansOverlap(Game *g, TransformPos transform) {
	int a[2], b[2];
	int *spans[] = { a, b };
	for (int *span : spans) {
		const int object = fetchObjectActiveAtTickStart(g);
		if (object == -1) {
			return false;
		}
		// Each call reads its own operands, so the two must stay separate statements in this
		// order.
		span[0] = (g->*transform)(object);
		span[1] = (g->*transform)(object);
	}
	// MIN and MAX let a script give the two positions in either order. Spans 10 to 30 and 30 to 50
	// overlap, since 50 >= 10 and 30 >= 30.
	return MAX(b[0], b[1]) >= MIN(a[0], a[1]) && MAX(a[0], a[1]) >= MIN(b[0], b[1]);
}

bool Game::cop_testObjectAndObjectXPos() {
	debug(DBG_OPCODES, "Game::cop_testObjectAndObjectXPos()");
	return testSpansOverlap(this, &Game::getObjectTransformXPos);
}

bool Game::cop_testObjectAndObjectYPos() {
	debug(DBG_OPCODES, "Game::cop_testObjectAndObjectYPos()");
	return testSpansOverlap(this, &Game::getObjectTransformYPos);
}

// A divisor of 0 gives the remainder 0, as everywhere in the object geometry.
bool Game::cop_testObjectMotionYPos() {
	debug(DBG_OPCODES, "Game::cop_testObjectMotionYPos()");
	const int object = fetchObject(this);
	if (object == -1) {
		return false;
	}
	const SceneObject &so = derefSceneObject(object);
	// motionNum is relative to motionInit and motionFrameNum to that motion's first frame, so the
	// sum is an index into the whole frame table.
	const int placedFrame = so.motionFrameNum + motionAt(this, so.motionNum + so.motionInit).firstFrameIndex;
	// The height moved since yInit, with the difference between the two frames' own yPos taken out
	// so that a change of frame alone does not count as movement.
	const int16 v = (int16)(so.yPrev - so.yInit - derefSceneObjectFrame(so.frameNumPrev).hdr.yPos + derefSceneObjectFrame(placedFrame).hdr.yPos);
	const int16 div = _objectScript.fetchNextWord();
	int r = 0;
	if (div != 0) {
		r = v % div;
		// C++ remainders take the sign of the dividend. For v = -7 and a divisor of 5 the
		// remainder is -2, and adding 5 gives 3, so the pattern repeats evenly on both sides of
		// the start.
		if (r < 0) {
			r += div;
		}
	}
	const int16 cmp = _objectScript.fetchNextWord();
	return r == cmp && so.state == 1;
}

// A variable outside the table reads as 0.
bool Game::cop_testVar() {
	debug(DBG_OPCODES, "Game::cop_testVar()");
	const int var = _objectScript.fetchNextWord();
	// The test's operands are still read by testExpr, so a script comparing an unknown variable
	// with 0 passes and reading stays in step.
	const int16 value = (var >= 0 && var < NUM_VARS) ? _varsTable[var] : 0;
	return testExpr(value);
}

bool Game::cop_isCurrentBagAction() {
	debug(DBG_OPCODES, "Game::cop_isCurrentBagAction()");
	return _currentBagAction == _objectScript.fetchNextWord();
}

// Whether the rectangle of four positions on the object overlaps an enabled
// box of the group or of its carried-over twin. Reads the object and the
// positions; false for no object or one inactive at the start of the tick.
// *inBox tells the outcome of the search.
static bool findObjectInBox(Game *g, int group, bool *inBox) {
	const int object = fetchObjectActiveAtTickStart(g);
	if (object == -1) {
		return false;
	}
	// Each position reads its operands from the script, so both x positions must be fetched before
	// both y positions.
	const int x1 = g->getObjectTransformXPos(object);
	const int x2 = g->getObjectTransformXPos(object);
	const int y1 = g->getObjectTransformYPos(object);
	const int y2 = g->getObjectTransformYPos(object);
	*inBox = false;
	// Group 3 is searched together with group 13; the loop stops at the first enabled box that
	// overlaps.
	const int groups[] = { group, group + kNumBoxGroupsPerScene };
	for (int i = 0; i < 2 && !*inBox; ++i) {
		for (int k = 0; k < g->_boxesCountTable[groups[i]]; ++k) {
			const Box *box = &g->derefBox(groups[i], k);
			if (g->boxInRect(box, x1, x2, y1, y2) && box->state == 1) {
				*inBox = true;
				break;
			}
		}
	}
	return true;
}

bool Game::cop_isObjectInBox() {
	debug(DBG_OPCODES, "Game::cop_isObjectInBox()");
	const int group = _objectScript.fetchNextWord();
	checkBoxGroup(group);
	bool inBox = false;
	return findObjectInBox(this, group, &inBox) && inBox;
}

bool Game::cop_isObjectNotInBox() {
	debug(DBG_OPCODES, "Game::cop_isObjectNotInBox()");
	const int group = _objectScript.fetchNextWord();
	checkBoxGroup(group);
	bool inBox = true;
	// The return value and the search result are both needed: a missing or inactive object fails
	// this test as well as cop_isObjectInBox, so the two are not opposites.
	return findObjectInBox(this, group, &inBox) && !inBox;
}

bool Game::cop_isObjectNotIntersectingBox() {
	debug(DBG_OPCODES, "Game::cop_isObjectNotIntersectingBox()");
	const int group = _objectScript.fetchNextWord();
	checkBoxGroup(group);
	const int objectA = fetchObjectActiveAtTickStart(this);
	if (objectA == -1) {
		return false;
	}
	// A's point is read before B's name because the operands lie in that order; the two points are
	// then tried against the boxes of both groups, and one hit fails the condition.
	const int xA = getObjectTransformXPos(objectA);
	const int yA = getObjectTransformYPos(objectA);
	const int objectB = fetchObjectActiveAtTickStart(this);
	if (objectB == -1) {
		return false;
	}
	const int xB = getObjectTransformXPos(objectB);
	const int yB = getObjectTransformYPos(objectB);
	const int groups[] = { group, group + kNumBoxGroupsPerScene };
	for (int i = 0; i < 2; ++i) {
		for (int k = 0; k < _boxesCountTable[groups[i]]; ++k) {
			if (intersectsBox(groups[i], k, xA, yA, xB, yB)) {
				return false;
			}
		}
	}
	return true;
}

bool Game::cop_isCurrentBagObject() {
	debug(DBG_OPCODES, "Game::cop_isCurrentBagObject");
	const int index = findBagObjectByName(_objectScript.fetchNextString());
	// Without the first test, an unknown name would match whenever _currentBagObject is itself -1.
	return index != -1 && index == _currentBagObject;
}

bool Game::cop_isLifeBarDisplayed() {
	debug(DBG_OPCODES, "Game::cop_isLifeBarDisplayed");
	return _lifeBarDisplayed;
}

bool Game::cop_isLifeBarNotDisplayed() {
	debug(DBG_OPCODES, "Game::cop_isLifeBarNotDisplayed");
	return !_lifeBarDisplayed;
}

bool Game::cop_testLastDialogue() {
	debug(DBG_OPCODES, "Game::cop_testLastDialogue");
	const bool idPasses = testExpr((int16)_lastDialogueEndedId);
	// runObjectsScript clears the flag after each pass over the objects, so a script can catch the
	// end of a dialogue in one pass only.
	return idPasses && _dialogueEndedFlag != 0;
}

bool Game::cop_isNextScene() {
	debug(DBG_OPCODES, "Game::cop_isNextScene");
	const int num = _objectScript.fetchNextWord();
	for (int k = 0; k < _sceneConditionsCount; ++k) {
		// The operand is matched against the entries' num field, not used as an index into the
		// table. An empty table gives false.
		if (_nextScenesTable[k].num == num) {
			return true;
		}
	}
	return false;
}
