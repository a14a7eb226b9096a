#include <cstdio>
#include <cstring>
#include "engine/game.h"
#include "script/opcode_layout.h"

// What follows each check on a script's compiled layout: only a damaged file
// or one the kit did not write breaks it.
#define DAMAGED_SCRIPT "; the compiled script is damaged: build the animation again with qxkit build"

enum {
	kVarDamage = 0,
	kVarFinalSequence = 241,
	kVarKeysIgnored = 309,
	kGameOverDamage = 10
};

int16 Script::fetchNextWord() {
	CHECK_WHY(dataOffset >= 0 && dataOffset + 2 <= dataEnd, "an operand at byte %d runs past the statement's end at byte %d" DAMAGED_SCRIPT, dataOffset, dataEnd);
	const int16 word = (int16)READ_LE_UINT16(data + dataOffset);
	dataOffset += 2;
	return word;
}

const char *Script::fetchNextString() {
	const int len = fetchNextWord();
	CHECK_WHY(len >= 1, "a text operand is %d bytes long, without room for its closing zero byte" DAMAGED_SCRIPT, len);
	CHECK_WHY(dataOffset + len <= dataEnd, "a text operand of %d bytes runs past the statement's end" DAMAGED_SCRIPT, len);
	const char *str = (const char *)data + dataOffset;
	dataOffset += len;
	CHECK_WHY(len >= 1 && str[len - 1] == '\0', "a text operand of %d bytes does not end with its zero byte" DAMAGED_SCRIPT, len);
	return str;
}

const char *Script::fetchNextName(int len) {
	CHECK_WHY(len >= 1 && dataOffset >= 0 && dataOffset + len <= dataEnd, "a name operand of %d bytes does not lie within the statement" DAMAGED_SCRIPT, len);
	const char *name = (const char *)data + dataOffset;
	CHECK_WHY(memchr(name, 0, len) != 0, "a name operand of %d bytes does not end with a zero byte" DAMAGED_SCRIPT, len);
	dataOffset += len;
	return name;
}

void Script::skipBytes(int count) {
	CHECK_WHY(dataOffset + count >= 0 && dataOffset + count <= dataEnd, "the operands the condition or operator passes over run past the statement's end" DAMAGED_SCRIPT);
	dataOffset += count;
}

const GameConditionOpcode *Game::findConditionOpcode(int num) const {
	for (int i = 0; i < _conditionOpCount; ++i) {
		if (_conditionOpTable[i].num == num) {
			return &_conditionOpTable[i];
		}
	}
	return 0;
}

const GameOperatorOpcode *Game::findOperatorOpcode(int num) const {
	for (int i = 0; i < _operatorOpCount; ++i) {
		if (_operatorOpTable[i].num == num) {
			return &_operatorOpTable[i];
		}
	}
	return 0;
}

bool Game::testExpr(int16 val) {
	const int16 op = _objectScript.fetchNextWord();
	if (op == kTestOpRangeList) {
		// Every pair is read, also after a match, so that reading goes on after the list.
		const int16 count = _objectScript.fetchNextWord();
		bool result = false;
		for (int i = 0; i < count; ++i) {
			const int16 cmp1 = _objectScript.fetchNextWord();
			const int16 cmp2 = _objectScript.fetchNextWord();
			CHECK_WHY(cmp1 <= cmp2, "the range %d..%d of a range list is upside down: a range's first bound is at most its last", cmp1, cmp2);
			if (val >= cmp1 && val <= cmp2) {
				result = true;
			}
		}
		return result;
	}
	const int16 arg = _objectScript.fetchNextWord();
	switch (op) {
	case kTestOpEqual:
		return val == arg;
	case kTestOpNotEqual:
		return val != arg;
	case kTestOpLess:
		return val < arg;
	case kTestOpGreater:
		return val > arg;
	case kTestOpLessEqual:
		return val <= arg;
	case kTestOpGreaterEqual:
		return val >= arg;
	}
	reportReason("%d is no test of the engine: a test is ==, !=, <, >, <=, >= or a range list" DAMAGED_SCRIPT, op);
	error("Invalid eval op %d", op);
	return false;
}

void Game::evalExpr(int16 *val) {
	const int16 op = _objectScript.fetchNextWord();
	const int16 arg = _objectScript.fetchNextWord();
	switch (op) {
	case kAssignOpSet:
		*val = arg;
		break;
	case kAssignOpAdd:
		*val = (int16)(*val + arg);
		break;
	case kAssignOpSub:
		*val = (int16)(*val - arg);
		break;
	case kAssignOpMul:
		*val = (int16)(*val * arg);
		break;
	case kAssignOpDiv:
		// No game data divides by 0; the value is then left as it was.
		if (arg != 0) {
			*val = (int16)(*val / arg);
		}
		break;
	default:
		reportReason("%d is no assignment of the engine: an assignment is =, +=, -=, *= or /=" DAMAGED_SCRIPT, op);
		error("Invalid eval op %d", op);
		break;
	}
}

// The line an author reads: the object by its name and the opcode by the
// mnemonic of the script's source.
void Game::traceOpcode(int object, int statement, const char *kind, const ScriptOpcodeLayout *layout) const {
	if ((g_debugMask & DBG_OPCODES) && layout) {
		debug(DBG_OPCODES, "object %d '%s' statement %d: %s %s", object, _sceneObjectsTable[object].name, statement, kind,
			layout->mnemonic);
	}
}

namespace {

// Where a report of a running script lies: the animation file, the object
// and the statement, numbered from 0 as the opcodes trace numbers them.
class ScriptPlace : public ReportPlace {
public:
	ScriptPlace(const Game *g, const SceneAnimation *sa, const SceneObject *so) : _g(g), _sa(sa), _so(so) {}

	void describe(char *buf, int size) const override {
		snprintf(buf, size, "%.*s: object '%.*s' statement %d", (int)sizeof(_sa->name), _sa->name, (int)sizeof(_so->name), _so->name,
			_g->_objectScript.statementNum);
	}

private:
	const Game *_g;
	const SceneAnimation *_sa;
	const SceneObject *_so;
};

} // namespace

void Game::runObjectScript(int object) {
	const SceneObject &so = derefSceneObject(object);
	// Only objects active at the start of the tick run, whatever the pass did to them since.
	if (so.statePrev == 0 || so.statePrev == -1) {
		return;
	}
	debug(DBG_GAME, "Game::runObjectsScript() currentObjectNum=%d", object);
	Script &s = _objectScript;
	s.currentObjectNum = object;
	checkCondition(so.motionNum1 >= 0 && so.motionNum1 < _sceneObjectMotionsCount, "so->motionNum1 >= 0 && so->motionNum1 < _sceneObjectMotionsCount");
	const int anim = _sceneObjectMotionsTable[so.motionNum1].animNum;
	CHECK(anim >= 0 && anim < _animationsCount);
	const SceneAnimation &sa = _animationsTable[anim];
	const int endOfDataOffset = sa.scriptSize;
	s.data = sa.scriptData;
	s.dataOffset = 0;
	s.dataEnd = endOfDataOffset;
	if (endOfDataOffset == 0) {
		return;
	}
	CHECK(s.data != 0);
	const ScriptPlace place(this, &sa, &so);
	const ReportPlaceScope placeScope(&place);
	for (int statement = 0;; ++statement) {
		s.statementNum = statement;
		const int statementStart = s.dataOffset;
		s.dataEnd = endOfDataOffset;
		const int endOfStatementDataOffset = s.fetchNextWord();
		// Each statement ends beyond its start, so the walk always ends.
		CHECK_WHY(endOfStatementDataOffset > statementStart && endOfStatementDataOffset <= endOfDataOffset,
			"the statement at byte %d gives its end as byte %d: a statement ends after its start and at most at the script's end, byte %d" DAMAGED_SCRIPT,
			statementStart, endOfStatementDataOffset, endOfDataOffset);
		s.testObjectNum = -1;
		s.testDataOffset = endOfStatementDataOffset;
		s.dataEnd = endOfStatementDataOffset;
		bool conditionsHold = true;
		for (;;) {
			const int op = s.fetchNextWord();
			debug(DBG_OPCODES, "statement %d condition %d op %d", statement, object, op);
			if (op == 0) {
				break;
			}
			traceOpcode(object, statement, "if", ScriptOpcodeLayouts::findCondition(op));
			const GameConditionOpcode *cop = findConditionOpcode(op);
			if (!cop) {
				// Without its layout the rest of the statement cannot be decoded.
				reportReason("%d is no condition of the engine" DAMAGED_SCRIPT, op);
				error("Invalid condition %d", op);
				return;
			}
			if (!(this->*(cop->pf))()) {
				conditionsHold = false;
				break;
			}
		}
		while (conditionsHold && s.dataOffset < endOfStatementDataOffset) {
			const int op = s.fetchNextWord();
			debug(DBG_OPCODES, "statement %d operator %d op %d", statement, object, op);
			traceOpcode(object, statement, "do", ScriptOpcodeLayouts::findOperator(op));
			if (op == kStopOperatorNum) {
				s.dataOffset = endOfDataOffset;
				return;
			}
			const GameOperatorOpcode *oop = findOperatorOpcode(op);
			if (!oop) {
				reportReason("%d is no operator of the engine" DAMAGED_SCRIPT, op);
				error("Invalid operator %d", op);
				return;
			}
			(this->*(oop->pf))();
		}
		s.dataOffset = endOfStatementDataOffset;
		if (endOfStatementDataOffset >= endOfDataOffset) {
			return;
		}
	}
}

// One script pass plus the end-of-tick scene logic, once per tick.
void Game::runObjectsScript() {
	debug(DBG_GAME, "Game::runObjectsScript()");
	_objectScript.nextScene = -1;
	CHECK(_loadDataState != 3);
	if (_varsTable[kVarKeysIgnored] != 0) {
		memset(_keysPressed, 0, sizeof(_keysPressed));
	}
	if (_loadDataState == 2) {
		// The first object of a raft flight scene sits out the pass after the switch.
		const int start = _workaroundRaftFlySceneBug ? 1 : 0;
		_workaroundRaftFlySceneBug = false;
		// The count is read again after every object: a script may change it.
		for (int i = start; i < _sceneObjectsCount; ++i) {
			try {
				runObjectScript(i);
			} catch (const CheckFailure &) {
				// Reported by the check; the object's script is abandoned for this tick.
			}
		}
		// The end of a dialogue is seen by one script pass only.
		_dialogueEndedFlag = 0;
		const int nextScene = _objectScript.nextScene;
		if (nextScene >= 0 && nextScene < _sceneConditionsCount) {
			const NextScene &ns = _nextScenesTable[nextScene];
			snprintf(_tempTextBuffer, sizeof(_tempTextBuffer), "%.*s", (int)sizeof(ns.name), ns.name);
			_switchScene = true;
		}
		for (int i = 0; i < _sceneObjectsCount; ++i) {
			reinitializeObject(i);
		}
		if (_varsTable[kVarDamage] >= kGameOverDamage && !_gameOver) {
			strcpy(_musicName, "..\\midi\\gameover.mid");
			playMusic(_musicName);
			_gameOver = true;
		}
		if (_loadDataState == 2) {
			updateObjects();
		}
	}
	if (_varsTable[kVarFinalSequence] == 1) {
		stopMusic();
		// The request's texts lie in the script blocks the scene is about to free.
		if (_startDialogue) {
			warning("Dialogue '%s' dropped: the final sequence starts in the same tick", _scriptDialogId);
			_startDialogue = false;
			_scriptDialogId = _scriptDialogFileName = _scriptDialogSprite1 = _scriptDialogSprite2 = 0;
		}
		clearSceneData(-1);
		_varsTable[kVarFinalSequence] = 2;
		playVideo("DATA/FINAL.AVI");
		strcpy(_tempTextBuffer, "END.SCN");
		_switchScene = true;
	}
}
