#include <cstring>
#include "engine/game.h"

enum {
	kVarDamage = 0,
	kVarFinalSequence = 241,
	kVarKeysIgnored = 309,
	kGameOverDamage = 10
};

int16 Script::fetchNextWord() {
	CHECK(dataOffset >= 0 && dataOffset + 2 <= dataEnd);
	const int16 word = (int16)READ_LE_UINT16(data + dataOffset);
	dataOffset += 2;
	return word;
}

const char *Script::fetchNextString() {
	const int len = fetchNextWord();
	CHECK(len >= 1);
	CHECK(dataOffset + len <= dataEnd);
	const char *str = (const char *)data + dataOffset;
	dataOffset += len;
	CHECK(len >= 1 && str[len - 1] == '\0');
	return str;
}

const char *Script::fetchNextName(int len) {
	CHECK(len >= 1 && dataOffset >= 0 && dataOffset + len <= dataEnd);
	const char *name = (const char *)data + dataOffset;
	CHECK(memchr(name, 0, len) != 0);
	dataOffset += len;
	return name;
}

void Script::skipBytes(int count) {
	CHECK(dataOffset + count >= 0 && dataOffset + count <= dataEnd);
	dataOffset += count;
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
		_workaroundRaftFlySceneBug = false;
		// The object scripts run here, then the next scene they chose becomes the pending switch.
		_dialogueEndedFlag = 0;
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
		clearSceneData(-1);
		_varsTable[kVarFinalSequence] = 2;
		playVideo("DATA/FINAL.AVI");
		strcpy(_tempTextBuffer, "END.SCN");
		_switchScene = true;
	}
}
