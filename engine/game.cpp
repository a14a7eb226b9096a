/*
 * Sets up the state of a game that has not run yet, releases what is still held at the end, and
 * looks up entries in the scene and bag tables. The constructor clears the fields first, then
 * creates the mixer and detects the version. The accessors return references into the Game's own
 * arrays, and a bad index unwinds through CheckFailure instead of reading past them. Where the
 * plain condition would say too little, a reason in the data author's terms is reported before the
 * check fails.
 */
#include <cstring>
#include <strings.h>
#include "game.h"
#include "audio/mixer.h"
#include "script/reasons.h"

const char *Game::_gameWindowTitle = "Corvane Velmorth";

Game::Game(SystemStub *stub, const char *dataPath, const char *savePath, const char *musicPath)
	: _fs(dataPath) {
	// Every table starts empty with null buffers, so that tearing down a game
	// that never ran frees nothing twice.
	_isDemo = false;
	_startupScene = 0;
	_stub = stub;
	// Only the pointers are kept, so the three path strings must outlive the Game.
	_dataPath = dataPath;
	_savePath = savePath;
	_musicPath = musicPath;
	_mixerSoundId = _mixerMusicId = -1;
	_lastFrameTimeStamp = 0;
	_bitmapBuffer0 = _bitmapBuffer2 = 0;
	memset(&_bitmapBuffer1, 0, sizeof(_bitmapBuffer1));
	memset(&_bitmapBuffer3, 0, sizeof(_bitmapBuffer3));
	_corvaneOvrData = 0;
	_tempDecodeBuffer = 0;
	memset(&_bagBackgroundImage, 0, sizeof(_bagBackgroundImage));
	_corvaneSprData = 0;
	memset(_corvaneSprDataTable, 0, sizeof(_corvaneSprDataTable));
	memset(_lifeBarImageTable, 0, sizeof(_lifeBarImageTable));
	memset(_weaponIconImageTable, 0, sizeof(_weaponIconImageTable));
	memset(_ammoIconImageTable, 0, sizeof(_ammoIconImageTable));
	_swordIconImage = _iconBackgroundImage = _lifeBarImage = 0;
	memset(_bagObjectAreaBlinkImageTable, 0, sizeof(_bagObjectAreaBlinkImageTable));
	memset(_bagWeaponAreaBlinkImageTable, 0, sizeof(_bagWeaponAreaBlinkImageTable));
	_bagObjectAreaBlinkCounter = _bagWeaponAreaBlinkCounter = 0;
	_lifeBarCurrentFrame = 0;
	_lastDialogueEndedId = _dialogueEndedFlag = 0;
	_dialogueSpriteIndex = 0;
	memset(_dialogueSpriteFrameCountTable, 0, sizeof(_dialogueSpriteFrameCountTable));
	memset(_dialogueSpriteCurrentFrameTable, 0, sizeof(_dialogueSpriteCurrentFrameTable));
	_dialogueChoiceSelected = 0;
	memset(_dialogueSpriteDataTable, 0, sizeof(_dialogueSpriteDataTable));
	_dialogueSpeechIndex = 0;
	_loadDialogueDataState = 0;
	_dialogueDescriptionSize = 0;
	_dialogueDescriptionBuffer = 0;
	memset(_dialogueChoiceData, 0, sizeof(_dialogueChoiceData));
	_dialogueChoiceSize = 0;
	memset(_dialogueChoiceGotoFlag, 0, sizeof(_dialogueChoiceGotoFlag));
	memset(_dialogueChoiceText, 0, sizeof(_dialogueChoiceText));
	memset(_dialogueChoiceSpeechSoundFile, 0, sizeof(_dialogueChoiceSpeechSoundFile));
	memset(_dialogueChoiceNextId, 0, sizeof(_dialogueChoiceNextId));
	_dialogueChoiceCounter = 0;
	_dialogueFrameSpriteData = 0;
	memset(&_dialogueTextRect, 0, sizeof(_dialogueTextRect));
	_sceneDescriptionSize = 0;
	_sceneDescriptionBuffer = 0;
	memset(&_objectScript, 0, sizeof(_objectScript));
	memset(_defaultVarsTable, 0, sizeof(_defaultVarsTable));
	memset(_varsTable, 0, sizeof(_varsTable));
	_scriptDialogId = _scriptDialogFileName = _scriptDialogSprite1 = _scriptDialogSprite2 = 0;
	_switchScene = _startDialogue = _loadState = _gameOver = false;
	_loadDataState = 0;
	_currentBagAction = _previousBagAction = 0;
	// -1 means no object, as in findBagObjectByName; 0 would be the first entry of the bag.
	_currentBagObject = _previousBagObject = -1;
	_workaroundRaftFlySceneBug = false;
	_currentPlayingSoundPriority = 0;
	_lifeBarDisplayed = false;
	memset(_keysPressed, 0, sizeof(_keysPressed));
	_mouseButtonsPressed = 0;
	_musicTrack = 0;
	_musicName[0] = 0;
	_sceneNumber = 0;
	_currentSceneWgp[0] = _tempTextBuffer[0] = _currentSceneScn[0] = 0;
	_bagPosX = 585;
	_bagPosY = 23;
	// Also zeroes the table counts, which nothing above sets; until a scene is loaded,
	// derefSceneObject and derefSceneObjectFrame then refuse every index.
	emptySceneTables();

	// Needs _stub, set above.
	_mixer = new Mixer(_stub);
	_stateSlot = 1;
	detectVersion();
}

Game::~Game() {
	// A dialogue screen drawn outside a conversation keeps its picture until here.
	freeDialogueTextPicture();
	delete _mixer;
}

SceneObject &Game::derefSceneObject(int i) {
	CHECK(i >= 0 && i < _sceneObjectsCount);
	return _sceneObjectsTable[i];
}

SceneObjectFrame &Game::derefSceneObjectFrame(int i) {
	// A reason already pending is kept, not replaced. Frames are reported counting from 1: index 3
	// in a table of 3 is told as frame 4 of 3.
	if (!(i >= 0 && i < _sceneObjectFramesCount) && !reportReasonPending()) {
		reportReason(FRAME_REASON, i + 1, _sceneObjectFramesCount);
	}
	CHECK(i >= 0 && i < _sceneObjectFramesCount);
	return _sceneObjectFramesTable[i];
}

Box &Game::derefBox(int i, int j) {
	CHECK(i >= 0 && i < NUM_BOXES && j >= 0 && j < 10);
	return _boxesTable[i][j];
}

SceneObjectStatus &Game::derefSceneObjectStatus(int i) {
	// The limit is the table's capacity, not _sceneObjectStatusCount, so an entry nobody has
	// stored passes too.
	CHECK_WHY(i >= 0 && i < NUM_SCENE_OBJECT_STATUS, "there is no stored placement %d: the game keeps %d, which scripts count from 0 and a scene file's LoadStatus from 1", i,
		(int)NUM_SCENE_OBJECT_STATUS);
	return _sceneObjectStatusTable[i];
}

bool Game::boxInRect(const Box *box, int x1, int x2, int y1, int y2) {
	if (!(box->x1 <= box->x2 && box->y1 <= box->y2)) {
		const int perGroup = (int)(sizeof(_boxesTable[0]) / sizeof(_boxesTable[0][0]));
		// Recovers the box's position in the table from its address, for the message alone: k = 23
		// with 10 boxes a group is box 3 of script group 2, scene file group 3.
		const uintptr_t k = ((uintptr_t)box - (uintptr_t)&_boxesTable[0][0]) / sizeof(Box);
		// A box outside the table gets no reason, only the failed check; for one at a lower
		// address the unsigned difference wraps to a huge k.
		if (k < (uintptr_t)(NUM_BOXES * perGroup)) {
			reportReason("box %d of the script's group %d (the scene file's group %d) runs from (%d,%d) to (%d,%d): a box's first corner is "
				"its top-left, with an x and a y at most those of its second", (int)(k % perGroup), (int)(k / perGroup), (int)(k / perGroup) + 1,
				box->x1, box->y1, box->x2, box->y2);
		}
	}
	CHECK(box->x1 <= box->x2 && box->y1 <= box->y2);
	// Only the local copies are swapped; the overlap test below needs ordered corners.
	if (x1 > x2) {
		SWAP(x1, x2);
	}
	if (y1 > y2) {
		SWAP(y1, y2);
	}
	// Touching edges count: x from 10 to 20 meets a box starting at x 20.
	return x1 <= box->x2 && x2 >= box->x1 && y1 <= box->y2 && y2 >= box->y1;
}

int Game::findBagObjectByName(const char *objectName) {
	debug(DBG_GAME, "Game::findBagObjectByName()");
	for (int i = 0; i < _bagObjectsCount; ++i) {
		// Of entries with equal names the first is found.
		if (strcasecmp(_bagObjectsTable[i].name, objectName) == 0) {
			return i;
		}
	}
	return -1;
}
