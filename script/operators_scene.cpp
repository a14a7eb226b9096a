// The operator opcodes of object scripts that act on the scene and the game:
// global variables, boxes, saved placements, the bag, sound effects, the
// dialogue request and the scene switches.
#include <cstdlib>
#include <cstring>
#include "engine/game.h"
#include "script/reasons.h"
#include "resources/decoder.h"
#include "script/operators_local.h"

using namespace operators;

namespace {

enum {
	// Box groups the scene's own boxes live in; the groups after them hold
	// the boxes carried over from the previous scene.
	kSceneBoxGroups = 10
};

enum {
	kSoundPlay = 3,
	kSoundHasEnded = 22
};

// A box a script names by its group and index; the words go with the failed
// check of the box table.
Box &scriptBox(Game *g, int group, int index) {
	if (!(group >= 0 && group < Game::NUM_BOXES && index >= 0 && index < 10)) {
		reportReason("box %d of group %d is not there: scripts count groups from 0 to %d (0 to %d the scene's, then their copies) and a group's boxes from 0 to 9",
			index, group, (int)Game::NUM_BOXES - 1, (int)kSceneBoxGroups - 1);
	}
	return g->derefBox(group, index);
}

// 7100 and 7110: one assignment applied to both bounds of every scene box;
// the operands are read once per bound, then passed.
void evalBoxesPos(Game *g, int16 Box::*lo, int16 Box::*hi) {
	Script *s = &g->_objectScript;
	const int operands = s->dataOffset;
	for (int group = 0; group < kSceneBoxGroups; ++group) {
		for (int i = 0; i < g->_boxesCountTable[group]; ++i) {
			Box *b = &g->derefBox(group, i);
			s->dataOffset = operands;
			g->evalExpr(&(b->*lo));
			s->dataOffset = operands;
			g->evalExpr(&(b->*hi));
		}
	}
	s->dataOffset = operands;
	s->skipBytes(4);
}

// 20000 and 20010. A lower priority number is the more important sound: the
// playing sound is interrupted by a more important one, and by one of the
// same importance unless the operator is the strict one.
void playSound(Game *g, bool interruptEqual) {
	Script *s = &g->_objectScript;
	const int sound = s->fetchNextWord();
	const int priority = s->fetchNextWord();
	const int current = g->_currentPlayingSoundPriority;
	const bool lessImportant = interruptEqual ? priority > current : priority >= current;
	if (lessImportant && g->win16_sndPlaySound(kSoundHasEnded) == 0) {
		return;
	}
	const SceneObject &so = g->derefSceneObject(s->currentObjectNum);
	// Sounds are numbered from 1 among those of the current object's animation.
	const int num = animationOfMotion(g, so.motionNum1).firstSoundBufferIndex + sound - 1;
	if (num < 0 || num >= g->_soundBuffersCount) {
		const SceneAnimation &sa = animationOfMotion(g, so.motionNum1);
		reportReason("the object %s plays sound %d of its animation %s, which has %d sounds (numbered from 1, in the order of its \"sound\" lines)",
			so.name, sound, sa.name, sa.soundBuffersCount);
	}
	checkCondition(num >= 0 && num < g->_soundBuffersCount, "num >= 0 && num < _soundBuffersCount");
	g->win16_sndPlaySound(kSoundPlay, g->_soundBuffersTable[num].filename);
	g->_currentPlayingSoundPriority = priority;
}

// Reads the exit number and chooses the scene's first exit of that number
// for the end of the tick; false, changing nothing, when it has none.
bool chooseNextScene(Game *g) {
	const int n = g->_objectScript.fetchNextWord();
	for (int k = 0; k < g->_sceneConditionsCount; ++k) {
		if (g->_nextScenesTable[k].num == n) {
			g->_objectScript.nextScene = k;
			return true;
		}
	}
	return false;
}

} // namespace

void Game::oop_evalVar() {
	debug(DBG_OPCODES, "Game::oop_evalVar()");
	const int var = _objectScript.fetchNextWord();
	CHECK_WHY(var >= 0 && var < NUM_VARS, GLOBAL_VAR_REASON, var, (int)NUM_VARS - 1, (int)NUM_VARS);
	evalExpr(&_varsTable[var]);
}

void Game::oop_getSceneNumberInVar() {
	debug(DBG_OPCODES, "Game::oop_getSceneNumberInVar()");
	const int var = _objectScript.fetchNextWord();
	CHECK_WHY(var >= 0 && var < NUM_VARS, GLOBAL_VAR_REASON, var, (int)NUM_VARS - 1, (int)NUM_VARS);
	_varsTable[var] = (int16)_sceneNumber;
}

// The game's scripts disable a box from statements 38 and 39 of the first
// object's script although the scene needs it enabled there; those two
// statements leave it as it is.
void Game::oop_disableBox() {
	debug(DBG_OPCODES, "Game::oop_disableBox()");
	const int group = _objectScript.fetchNextWord();
	const int index = _objectScript.fetchNextWord();
	const int statement = _objectScript.statementNum;
	if (_objectScript.currentObjectNum == 0 && (statement == 38 || statement == 39)) {
		return;
	}
	scriptBox(this, group, index).state = 0;
}

void Game::oop_enableBox() {
	debug(DBG_OPCODES, "Game::oop_enableBox()");
	const int group = _objectScript.fetchNextWord();
	const int index = _objectScript.fetchNextWord();
	scriptBox(this, group, index).state = 1;
}

void Game::oop_evalBoxesXPos() {
	debug(DBG_OPCODES, "Game::oop_evalBoxesXPos()");
	evalBoxesPos(this, &Box::x1, &Box::x2);
}

void Game::oop_evalBoxesYPos() {
	debug(DBG_OPCODES, "Game::oop_evalBoxesYPos()");
	evalBoxesPos(this, &Box::y1, &Box::y2);
}

// The box's state is left as it is.
void Game::oop_setBoxToObject() {
	debug(DBG_OPCODES, "Game::oop_setBoxToObject()");
	const int group = _objectScript.fetchNextWord();
	const int index = _objectScript.fetchNextWord();
	const int object = fetchObjectOperand(this);
	if (object == -1 || derefSceneObject(object).statePrev == 0) {
		_objectScript.skipBytes(24);
		return;
	}
	const int16 x1 = getObjectTransformXPos(object);
	const int16 x2 = getObjectTransformXPos(object);
	const int16 y1 = getObjectTransformYPos(object);
	const int16 y2 = getObjectTransformYPos(object);
	Box *b = &scriptBox(this, group, index);
	b->x1 = MIN(x1, x2);
	b->x2 = MAX(x1, x2);
	b->y1 = MIN(y1, y2);
	b->y2 = MAX(y1, y2);
}

void Game::oop_clipBoxes() {
	debug(DBG_OPCODES, "Game::oop_clipBoxes()");
	const int16 x1 = _objectScript.fetchNextWord();
	const int16 y1 = _objectScript.fetchNextWord();
	const int16 x2 = _objectScript.fetchNextWord();
	const int16 y2 = _objectScript.fetchNextWord();
	for (int group = 0; group < kSceneBoxGroups; ++group) {
		for (int i = 0; i < _boxesCountTable[group]; ++i) {
			Box *b = &derefBox(group, i);
			b->x1 = CLIP(b->x1, x1, x2);
			b->x2 = CLIP(b->x2, x1, x2);
			b->y1 = CLIP(b->y1, y1, y2);
			b->y2 = CLIP(b->y2, y1, y2);
		}
	}
}

// A mirrored object is stored by the right edge of its frame, the edge its
// initial placement names; motion and frame are stored relative to the
// animation and the motion.
void Game::oop_saveObjectStatus() {
	debug(DBG_OPCODES, "Game::oop_saveObjectStatus()");
	const int slot = _objectScript.fetchNextWord();
	SceneObjectStatus *status = &derefSceneObjectStatus(slot);
	const SceneObject &so = derefSceneObject(_objectScript.currentObjectNum);
	const SceneAnimation &anim = animationOfMotion(this, so.motionNum1);
	int16 x = so.xPrev;
	if (so.flipPrev == 2) {
		x = (int16)(x + derefSceneObjectFrame(so.frameNumPrev).hdr.w - 1);
	}
	status->x = x;
	status->y = so.yPrev;
	status->z = so.zPrev;
	status->motionNum = (int16)(so.motionNum1 - anim.firstMotionIndex);
	status->frameNum = (int16)(so.frameNumPrev - _sceneObjectMotionsTable[so.motionNum1].firstFrameIndex);
	status->flip = so.flipPrev;
}

// The icon is the object's frame at the start of the tick, expanded. An
// object whose icon cannot be allocated stays out of the bag; one whose frame
// does not expand to a whole image of its size fails a check and stays out.
void Game::oop_addObjectToBag() {
	debug(DBG_OPCODES, "Game::oop_addObjectToBag()");
	const int object = fetchObjectOperand(this);
	if (object == -1) {
		return;
	}
	const SceneObject &so = derefSceneObject(object);
	if (findBagObjectByName(so.name) != -1) {
		return;
	}
	CHECK_WHY(_bagObjectsCount < NUM_BAG_OBJECTS, "bag_add \"%.*s\": the bag is full, it holds at most %d objects", (int)sizeof(so.name), so.name,
		(int)NUM_BAG_OBJECTS);
	const SceneObjectFrame &frame = derefSceneObjectFrame(so.frameNumPrev);
	CHECK_WHY(frame.hdr.w > 0 && frame.hdr.h > 0, "bag_add \"%.*s\": the object's frame, its bag icon, is %d x %d pixels: an icon is at least 1 x 1",
		(int)sizeof(so.name), so.name, frame.hdr.w, frame.hdr.h);
	const uint32 size = (uint32)(frame.hdr.w * frame.hdr.h + 4);
	uint8 *data = (uint8 *)malloc(size);
	if (!data) {
		error("Unable to allocate %d bytes", (int)size);
		return;
	}
	BagObject *bo = &_bagObjectsTable[_bagObjectsCount];
	bo->dataSize = (uint32)decodeLzss(frame.data, frame.dataSize, data, size);
	if (bo->dataSize != size) {
		free(data);
	}
	CHECK_WHY(bo->dataSize == size, "bag_add \"%.*s\": the object's frame, its bag icon, unpacks to %d bytes, not the %d of its %d x %d pixels; the sprite set is damaged: build it again with qxkit build",
		(int)sizeof(so.name), so.name, (int)bo->dataSize, (int)size, frame.hdr.w, frame.hdr.h);
	// The bag screen draws an icon by the size in its own header.
	const bool sameSize = READ_LE_UINT16(data) + 1 == frame.hdr.w && READ_LE_UINT16(data + 2) + 1 == frame.hdr.h;
	if (!sameSize) {
		reportReason("bag_add \"%.*s\": the object's frame, its bag icon, holds a picture of %d x %d pixels in a frame of %d x %d; the sprite set is damaged: build it again with qxkit build",
			(int)sizeof(so.name), so.name, READ_LE_UINT16(data) + 1, READ_LE_UINT16(data + 2) + 1, frame.hdr.w, frame.hdr.h);
		free(data);
	}
	checkCondition(sameSize, "icon width and height == frame width and height");
	bo->data = data;
	memcpy(bo->name, so.name, sizeof(bo->name) - 1);
	bo->name[sizeof(bo->name) - 1] = 0;
	++_bagObjectsCount;
	if (_currentBagObject == -1) {
		_currentBagObject = 0;
	}
}

// The selection follows the object it named; when that object is the one
// removed, the first object is selected, or none in an empty bag.
void Game::oop_removeObjectFromBag() {
	debug(DBG_OPCODES, "Game::oop_removeObjectFromBag()");
	const char *name = _objectScript.fetchNextString();
	const int index = findBagObjectByName(name);
	if (index == -1) {
		return;
	}
	if (index == _currentBagObject) {
		_currentBagObject = (_bagObjectsCount == 1) ? -1 : 0;
	} else if (index < _currentBagObject) {
		--_currentBagObject;
	}
	free(_bagObjectsTable[index].data);
	memmove(&_bagObjectsTable[index], &_bagObjectsTable[index + 1], (_bagObjectsCount - index - 1) * sizeof(BagObject));
	--_bagObjectsCount;
	// The vacated entry must not keep a second pointer to a moved icon.
	memset(&_bagObjectsTable[_bagObjectsCount], 0, sizeof(BagObject));
}

void Game::oop_playSoundLowerEqualPriority() {
	debug(DBG_OPCODES, "Game::oop_playSoundLowerEqualPriority()");
	playSound(this, true);
}

void Game::oop_playSoundLowerPriority() {
	debug(DBG_OPCODES, "Game::oop_playSoundLowerPriority()");
	playSound(this, false);
}

// The texts stay in the script block, which lives until its animation is
// cleared; the main loop runs the dialogue after the tick.
void Game::oop_startDialogue() {
	debug(DBG_OPCODES, "Game::oop_startDialogue()");
	_scriptDialogId = _objectScript.fetchNextString();
	_scriptDialogFileName = _objectScript.fetchNextString();
	_scriptDialogSprite1 = _objectScript.fetchNextString();
	_scriptDialogSprite2 = _objectScript.fetchNextString();
	_startDialogue = true;
}

void Game::oop_switchSceneClearBoxes() {
	debug(DBG_OPCODES, "Game::oop_switchSceneClearBoxes()");
	if (!chooseNextScene(this)) {
		return;
	}
	for (int group = kSceneBoxGroups; group < NUM_BOXES; ++group) {
		_boxesCountTable[group] = 0;
	}
}

// The next scene's box conditions test group g and g + 10, so they also see
// the boxes of this scene.
void Game::oop_switchSceneCopyBoxes() {
	debug(DBG_OPCODES, "Game::oop_switchSceneCopyBoxes()");
	if (!chooseNextScene(this)) {
		return;
	}
	for (int group = 0; group < kSceneBoxGroups; ++group) {
		const int count = _boxesCountTable[group];
		for (int i = 0; i < count; ++i) {
			derefBox(group + kSceneBoxGroups, i) = derefBox(group, i);
		}
		_boxesCountTable[group + kSceneBoxGroups] = count;
	}
}
