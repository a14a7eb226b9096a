#include <cstring>
#include "engine/game.h"

enum {
	kVarDamage = 0,
	kVarFinalSequence = 241,
	kVarKeysIgnored = 309,
	kGameOverDamage = 10
};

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
