#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include "game.h"
#include "audio/mixer.h"
#include "startup/make_dirs.h"
#include "saves/slotpicture.h"
#include "startup/str.h"

static const char *startupScenesTable[] = { "-01.SCN", "_01.SCN", 0 };

// Windows virtual-key codes of the entries of _keysPressed that the input writes.
enum {
	kVkReturn = 13,
	kVkShift = 16,
	kVkSpace = 32,
	kVkLeft = 37,
	kVkUp = 38,
	kVkRight = 39,
	kVkDown = 40
};

enum {
	kMaxStateSlot = 999
};

static void copyName(char *dst, size_t dstSize, const char *src) {
	const size_t len = MIN(strlen(src), dstSize - 1);
	memmove(dst, src, len);
	dst[len] = 0;
}

static bool isDirectory(const char *path) {
	struct stat st;
	return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Told at start rather than found out at the first track or the first save.
void Game::checkPaths() {
	if (!isDirectory(_musicPath)) {
		warning("Music directory '%s' does not exist", _musicPath);
		errorDetail("The game plays without music: give the folder of its trackNN.ogg files with --musicpath=PATH");
	}
	// Made here, with its parents, so that the first save does not fail on a
	// folder nobody made; private, since the slots are the player's.
	static const char *const saveHint = "Saving will fail: give a folder the game may write to with --savepath=PATH";
	int reason = 0;
	if (!makeDirectories(_savePath, 0700, &reason)) {
		warning("Save directory '%s' cannot be created: %s", _savePath, strerror(reason));
		errorDetail("%s", saveHint);
	} else if (access(_savePath, W_OK | X_OK) != 0) {
		warning("Save directory '%s' cannot be written: %s", _savePath, strerror(errno));
		errorDetail("%s", saveHint);
	}
}

void Game::detectVersion() {
	_startupScene = 0;
	for (int i = 0; startupScenesTable[i]; ++i) {
		if (_fs.existFile(startupScenesTable[i])) {
			_startupScene = startupScenesTable[i];
			break;
		}
	}
	if (!_startupScene) {
		error("Unable to find startup scene file");
		if (!isDirectory(_dataPath)) {
			errorDetail("'%s' is not a directory: give the game's data folder with --datapath=PATH", _dataPath);
		} else {
			errorDetail("Looked for SCN/-01.SCN and SCN/_01.SCN (in any case) in '%s': give the game's data folder with --datapath=PATH", _dataPath);
		}
	}
	_isDemo = _fs.existFile("-00.SCN");
}

void Game::freeSceneTables() {
	for (int i = 0; i < NUM_SCENE_OBJECT_FRAMES; ++i) {
		free(_sceneObjectFramesTable[i].data);
		_sceneObjectFramesTable[i].data = 0;
	}
	for (int i = 0; i < NUM_SCENE_ANIMATIONS; ++i) {
		free(_animationsTable[i].scriptData);
		_animationsTable[i].scriptData = 0;
	}
	for (int i = 0; i < NUM_BAG_OBJECTS; ++i) {
		free(_bagObjectsTable[i].data);
		_bagObjectsTable[i].data = 0;
	}
	// A parse cut short by a failed check leaves its text behind.
	free(_sceneDescriptionBuffer);
	_sceneDescriptionBuffer = 0;
	_sceneDescriptionSize = 0;
}

void Game::emptySceneTables() {
	memset(_sortedSceneObjectsTable, 0, sizeof(_sortedSceneObjectsTable));
	memset(_sceneObjectsTable, 0, sizeof(_sceneObjectsTable));
	_sceneObjectsCount = 0;
	memset(_animationsTable, 0, sizeof(_animationsTable));
	_animationsCount = 0;
	memset(_soundBuffersTable, 0, sizeof(_soundBuffersTable));
	_soundBuffersCount = 0;
	memset(_boxesTable, 0, sizeof(_boxesTable));
	memset(_boxesCountTable, 0, sizeof(_boxesCountTable));
	memset(_sceneObjectFramesTable, 0, sizeof(_sceneObjectFramesTable));
	_sceneObjectFramesCount = 0;
	memset(_bagObjectsTable, 0, sizeof(_bagObjectsTable));
	_bagObjectsCount = 0;
	memset(_sceneObjectMotionsTable, 0, sizeof(_sceneObjectMotionsTable));
	_sceneObjectMotionsCount = 0;
	memset(_nextScenesTable, 0, sizeof(_nextScenesTable));
	_sceneConditionsCount = 0;
	memset(_sceneObjectStatusTable, 0, sizeof(_sceneObjectStatusTable));
	_sceneObjectStatusCount = 0;
}

void Game::restart() {
	_mixer->stopAll();
	_mixerSoundId = -1;
	_mixerMusicId = -1;

	_lifeBarCurrentFrame = 0;
	_bagObjectAreaBlinkCounter = 0;
	_bagWeaponAreaBlinkCounter = 0;
	_lastDialogueEndedId = 0;
	_dialogueEndedFlag = 0;

	memset(_defaultVarsTable, 0, sizeof(_defaultVarsTable));
	memset(_varsTable, 0, sizeof(_varsTable));

	_scriptDialogId = 0;
	_scriptDialogFileName = 0;
	_scriptDialogSprite1 = 0;
	_scriptDialogSprite2 = 0;

	_switchScene = true;
	_startDialogue = false;
	_loadState = false;
	_gameOver = false;

	_loadDataState = 0;
	_currentBagAction = 0;
	_previousBagAction = 0;
	_currentPlayingSoundPriority = 0;
	_currentBagObject = -1;
	_previousBagObject = -1;

	_lifeBarDisplayed = false;
	memset(_keysPressed, 0, sizeof(_keysPressed));

	_musicTrack = 0;
	_musicName[0] = 0;
	_sceneNumber = 0;
	_currentSceneWgp[0] = 0;
	_tempTextBuffer[0] = 0;
	_currentSceneScn[0] = 0;

	_bagPosX = 585;
	_bagPosY = 23;

	freeSceneTables();
	emptySceneTables();

	copyName(_tempTextBuffer, sizeof(_tempTextBuffer), _startupScene ? _startupScene : "");
}

void Game::clearSceneData(int num) {
	debug(DBG_GAME, "Game::clearSceneData(%d)", num);
	CHECK(num >= -1 && num < _animationsCount);
	if (num == -1) {
		_sceneObjectFramesCount = 0;
		_sceneConditionsCount = 0;
		_soundBuffersCount = 0;
		_animationsCount = 0;
		_sceneObjectsCount = 0;
		_sceneObjectMotionsCount = 0;
		_loadDataState = 0;
	} else {
		const SceneAnimation *sa = &_animationsTable[num];
		_animationsCount = num + 1;
		_sceneObjectMotionsCount = sa->firstMotionIndex + sa->motionsCount;
		CHECK(_sceneObjectMotionsCount >= 0 && _sceneObjectMotionsCount <= NUM_SCENE_MOTIONS);
		// Animations without motions may lead the table: then no frame is kept.
		if (_sceneObjectMotionsCount == 0) {
			_sceneObjectFramesCount = 0;
		} else {
			const SceneObjectMotion *som = &_sceneObjectMotionsTable[_sceneObjectMotionsCount - 1];
			_sceneObjectFramesCount = som->firstFrameIndex + som->count;
		}
		_sceneObjectsCount = sa->firstObjectIndex + sa->objectsCount;
		_soundBuffersCount = sa->firstSoundBufferIndex + sa->soundBuffersCount;
		CHECK(_sceneObjectFramesCount >= 0 && _sceneObjectFramesCount <= NUM_SCENE_OBJECT_FRAMES);
		CHECK(_sceneObjectsCount >= 0 && _sceneObjectsCount <= NUM_SCENE_OBJECTS);
		CHECK(_soundBuffersCount >= 0 && _soundBuffersCount <= NUM_SOUND_BUFFERS);
		_sceneConditionsCount = 0;
		_loadDataState = 2;
	}
	win16_sndPlaySound(7);
	for (int i = _sceneObjectFramesCount; i < NUM_SCENE_OBJECT_FRAMES; ++i) {
		free(_sceneObjectFramesTable[i].data);
		_sceneObjectFramesTable[i].data = 0;
	}
	for (int i = _animationsCount; i < NUM_SCENE_ANIMATIONS; ++i) {
		free(_animationsTable[i].scriptData);
		_animationsTable[i].scriptData = 0;
	}
	for (int i = _sceneObjectsCount; i < NUM_SCENE_OBJECTS; ++i) {
		_sceneObjectsTable[i].state = 0;
		memset(_sceneObjectsTable[i].varsTable, 0, sizeof(_sceneObjectsTable[i].varsTable));
	}
	// Groups 10 to 19 keep the previous scene's boxes for the box conditions.
	for (int i = 0; i < 10; ++i) {
		_boxesCountTable[i] = 0;
	}
}

void Game::updateKeysPressedTable() {
	debug(DBG_GAME, "Game::updateKeysPressedTable()");
	PlayerInput &pi = _stub->_pi;
	_keysPressed[kVkReturn] = pi.enter ? 1 : 0;
	_keysPressed[kVkShift] = pi.shift ? 1 : 0;
	_keysPressed[kVkSpace] = pi.space ? 1 : 0;
	_keysPressed[kVkLeft] = (pi.dirMask & PlayerInput::DIR_LEFT) ? 1 : 0;
	_keysPressed[kVkUp] = (pi.dirMask & PlayerInput::DIR_UP) ? 1 : 0;
	_keysPressed[kVkRight] = (pi.dirMask & PlayerInput::DIR_RIGHT) ? 1 : 0;
	_keysPressed[kVkDown] = (pi.dirMask & PlayerInput::DIR_DOWN) ? 1 : 0;
	if (pi.pause) {
		pi.pause = false;
		// A restore begun in the panel, or a quit, ends what this tick would do.
		const PauseResult result = handlePausePanel();
		if (result != kPauseResumed) {
			_quitInPausePanel = result == kPauseQuit;
			return;
		}
	}
	if (pi.tab) {
		pi.tab = false;
		handleBagMenu();
	}
	if (pi.ctrl) {
		pi.ctrl = false;
		_lifeBarDisplayed = !_lifeBarDisplayed;
	}
	applyStateSlotChange();
	if (pi.load) {
		pi.load = false;
		startLoadingCurrentSlot();
	}
	if (pi.save) {
		pi.save = false;
		saveCurrentSlot();
	}
	if (_gameOver && pi.enter) {
		pi.enter = false;
		restart();
	}
}

void Game::applyStateSlotChange() {
	PlayerInput &pi = _stub->_pi;
	if (pi.stateSlot != 0) {
		const int slot = _stateSlot + pi.stateSlot;
		if (slot >= 1 && slot <= kMaxStateSlot) {
			_stateSlot = slot;
			debug(DBG_INFO, "Current game state slot is %d", slot);
		}
		pi.stateSlot = 0;
	}
}

bool Game::startLoadingCurrentSlot() {
	// A switch a script asked for stays pending unless the slot's replaces it.
	const bool pendingSwitch = _switchScene;
	_switchScene = false;
	// A slot that would end the game is refused before it changes anything.
	if (slotCanBeRestored(_stateSlot)) {
		loadState(_stateSlot, true);
	}
	const bool started = _switchScene;
	if (started) {
		// The slot's scene is loaded first; the rest of the slot follows the switch.
		_loadState = true;
	} else {
		_switchScene = pendingSwitch;
		if (slotFileExists(_savePath, _stateSlot)) {
			showNotice("Slot %d cannot be loaded", _stateSlot);
		} else {
			showNotice("Slot %d is empty", _stateSlot);
		}
	}
	return started;
}

bool Game::saveCurrentSlot() {
	// Half restored, the game would be saved with the slot's variables
	// over the objects of the scene it leaves, and into the very file
	// whose second part the switch is about to read.
	if (_loadState) {
		warning("Game state not saved: slot %d is being loaded", _stateSlot);
		showNotice("Could not save in slot %d", _stateSlot);
		return false;
	}
	SlotPicture *picture = new (std::nothrow) SlotPicture();
	const bool captured = picture && captureSlotPicture(picture);
	if (!saveState(_stateSlot)) {
		delete picture;
		showNotice("Could not save in slot %d", _stateSlot);
		return false;
	}
	// The slot is saved whatever becomes of its picture; an older picture
	// would show another save, so none is kept then.
	if (captured) {
		writeSlotPicture(_savePath, _stateSlot, *picture);
	} else {
		removeSlotPicture(_savePath, _stateSlot);
	}
	delete picture;
	showNotice("Saved in slot %d", _stateSlot);
	return true;
}

void Game::updateMouseButtonsPressed() {
	PlayerInput &pi = _stub->_pi;
	_mouseButtonsPressed = 0;
	if (pi.leftMouseButton) {
		_mouseButtonsPressed = kLeftMouseButton;
		pi.leftMouseButton = false;
	}
	if (pi.rightMouseButton) {
		pi.rightMouseButton = false;
		_mouseButtonsPressed += kRightMouseButton;
	}
}

void Game::setupScreenPalette(const uint8 *src) {
	_stub->setPalette(src, 256);
}

// Who named the file a switch loads, for the line after its report when it
// is missing: the game's start, a save slot, the final film or an exit.
static void describeSwitchAsker(const Game *g, char *buf, size_t size) {
	enum {
		kVarFinalSequence = 241
	};
	if (g->_loadState) {
		snprintf(buf, size, "save slot %d names it as the scene it was saved in", g->_stateSlot);
	} else if (g->_currentSceneScn[0] == 0) {
		snprintf(buf, size, "the game starts with it (SCN/-01.SCN, else SCN/_01.SCN)");
	} else if (strcmp(g->_tempTextBuffer, "END.SCN") == 0 && g->_varsTable[kVarFinalSequence] == 2) {
		snprintf(buf, size, "the game goes on with it after the final film");
	} else {
		snprintf(buf, size, "an exit in the Scene section of '%.*s' names it (the script's goto_scene)", (int)sizeof(g->_currentSceneScn),
			g->_currentSceneScn);
	}
}

Game::SceneSwitchResult Game::switchToPendingScene() {
	const char *name = _tempTextBuffer;
	char asker[256];
	describeSwitchAsker(this, asker, sizeof(asker));
	if (stringEndsWith(name, "SCN")) {
		win16_sndPlaySound(6);
		debug(DBG_GAME, "switch to scene '%s'", name);
		if (strcmp(name, "PIC4.SCN") == 0) {
			debug(DBG_INFO, "End of game");
			return kSceneSwitchEndGame;
		}
		copyName(_currentSceneScn, sizeof(_currentSceneScn), name);
		parseSCN(_currentSceneScn, asker);
	} else if (stringEndsWith(name, "SAV")) {
		if (_isDemo && strcmp(name, "A16.SAV") == 0) {
			debug(DBG_GAME, "End of demo interactive part");
			restart();
			return kSceneSwitchRestartLoop;
		}
		warning("Ignoring savestate load '%s'", name);
	} else {
		debug(DBG_GAME, "load mov '%s'", name);
		loadMOV(name, asker);
	}
	if (_loadState) {
		_loadState = false;
		if (loadState(_stateSlot, false)) {
			showNotice("Loaded slot %d", _stateSlot);
		} else {
			showNotice("Slot %d cannot be loaded", _stateSlot);
		}
		playMusic(_musicName);
		memset(_keysPressed, 0, sizeof(_keysPressed));
	}
	if (_sceneObjectsCount == 0) {
		reportReason("%s: the scene has no object; its Movies section must name at least one animation file with an object", _currentSceneScn);
	}
	CHECK(_sceneObjectsCount != 0);
	if (_currentBagObject == -1 && _bagObjectsCount > 0) {
		_currentBagObject = 0;
	}
	if (_loadDataState != 0) {
		setupScreenPalette(_bitmapBuffer0 + kOffsetBitmapPalette);
	}
	_gameOver = false;
	_workaroundRaftFlySceneBug = strncmp(_currentSceneScn, "FLY", 3) == 0;
	return kSceneSwitchDone;
}

void Game::waitForNextTick() {
	// Measured from the end of the previous wait: a slow tick is not made up.
	_stub->waitUntil(_lastFrameTimeStamp + kCycleDelay);
	_lastFrameTimeStamp = _stub->getTimeStamp();
}

void Game::runGame() {
	allocateTables();
	loadCommonSprites();
	_mixer->open();
	restart();
	if (_isDemo) {
		playBitmapSequenceDemo();
	} else {
		playVideo("DATA/LOGO.AVI");
		playVideo("DATA/INTRO.AVI");
	}
	_lastFrameTimeStamp = _stub->getTimeStamp();
	while (!_stub->_quit) {
		if (_switchScene) {
			_switchScene = false;
			const SceneSwitchResult result = switchToPendingScene();
			if (result == kSceneSwitchEndGame) {
				return;
			}
			if (result == kSceneSwitchRestartLoop) {
				continue;
			}
		}
		updateKeysPressedTable();
		// Quitting from the panel ends the game where it stood: no script runs again.
		if (_quitInPausePanel) {
			return;
		}
		updateMouseButtonsPressed();
		// A slot being restored replaces this tick: the scene it leaves must
		// not run on with the slot's variables, nor ask for a scene of its
		// own in place of the slot's (whose objects would then be restored
		// into the wrong scene).
		if (!_loadState) {
			runObjectsScript();
		}
		// A pending switch loads the new scene at once, without showing this tick.
		if (!_switchScene) {
			drawNotice();
			_stub->updateScreen();
			waitForNextTick();
		}
		if (_startDialogue) {
			_startDialogue = false;
			handleDialogue();
		}
	}
}

void Game::teardown() {
	clearSceneData(-1);
	// The bag icons and a cut-short parse are not scene data that clearSceneData knows of.
	freeSceneTables();
	_bagObjectsCount = 0;
	deallocateTables();
	unloadCommonSprites();
	_mixer->close();
	_stub->destroy();
}

void Game::mainLoop() {
	if (!_startupScene) {
		// Already reported by detectVersion; nothing has been opened yet.
		throw CheckFailure{ "Unable to find startup scene file" };
	}
	if (!_stub->init(_gameWindowTitle, kGameScreenWidth, kGameScreenHeight)) {
		// Nothing could be seen and the player could not even quit: the game does not start.
		errorDetail("The game cannot be shown: run it where a display is available, or without a picture on SDL's dummy video driver (SDL_VIDEODRIVER=dummy)");
		_stub->destroy();
		throw CheckFailure{ "Unable to open the display" };
	}
	try {
		runGame();
	} catch (...) {
		// A failed check ends the game: nothing may stay allocated or open behind it.
		teardown();
		throw;
	}
	teardown();
}
