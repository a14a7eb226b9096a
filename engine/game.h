// The Game object: every table of the running game, its records and the
// engine's member functions. The one big header of the engine by design.
#ifndef QX_GAME_H
#define QX_GAME_H

#include "startup/intern.h"
#include "startup/util.h"
#include "files/fs.h"
#include "script/random.h"
#include "platform/systemstub.h"

struct Mixer;

enum {
	kCycleDelay = 50,
	kGameScreenWidth = 640,
	kGameScreenHeight = 480,
	kOffsetBitmapInfo = 0,
	kOffsetBitmapPalette = 40,
	kOffsetBitmapBits = 1064,
	kBitmapBufferDefaultSize = 309288,
	kLeftMouseButton = 1,
	kRightMouseButton = 2
};

struct SceneObject {
	int16 xInit;
	int16 yInit;
	int16 x;
	int16 y;
	int16 xPrev;
	int16 yPrev;
	int16 zInit;
	int16 zPrev;
	int16 z;
	int16 frameNum;
	int16 frameNumPrev;
	int16 flipInit;
	// 0 none, 1 vertical (arithmetic only, drawn unflipped), 2 mirrored; 3 acts as 0.
	int16 flip;
	int16 flipPrev;
	int16 motionNum;
	int16 motionInit;
	int16 motionNum1;
	int16 motionNum2;
	int16 motionFrameNum;
	int16 mode;
	int16 modeRndMul;
	int16 statePrev;
	// 0 inactive, 1 animated, 2 drawn but frozen, -1 becomes 0 at the end of the tick.
	int16 state;
	char name[20];
	char className[20];
	int16 varsTable[10];
};

struct SceneAnimation {
	char name[20];
	int16 firstMotionIndex;
	int16 motionsCount;
	int16 firstObjectIndex;
	int16 objectsCount;
	int16 firstSoundBufferIndex;
	int16 soundBuffersCount;
	uint8 *scriptData;
	uint16 scriptSize;
	// Added to motion numbers when an object plays a motion of another animation.
	int16 unk26;
};

struct SceneObjectMotion {
	int16 firstFrameIndex;
	int16 count;
	int16 animNum;
};

struct SceneObjectFrameHeader {
	// Index, within the current motion, of the frame that follows this one.
	int16 num;
	int16 w;
	int16 h;
	int16 xPos;
	int16 yPos;
};

struct SceneObjectFrame {
	uint8 *data;
	SceneObjectFrameHeader hdr;
};

// Bounds are inclusive.
struct Box {
	int16 x1;
	int16 x2;
	int16 y1;
	int16 y2;
	// 0 disabled, 1 active region, 2 foreground mask.
	uint8 state;
	int16 z;
	int16 startColor;
	// 0: the mask is copied whole.
	int16 endColor;
};

struct BagObject {
	char name[20];
	uint8 *data;
	uint32 dataSize;
};

struct NextScene {
	int16 num;
	char name[20];
};

struct SceneObjectStatus {
	int16 x;
	int16 y;
	int16 z;
	int16 motionNum;
	int16 frameNum;
	int16 flip;
};

struct SoundBuffer {
	char filename[40];
};

// A view of a bottom-up 8-bit picture; it does not own the pixels.
struct SceneBitmap {
	uint16 w;     // last column index
	uint16 h;     // last row index
	uint16 pitch; // width rounded up to a multiple of 4
	uint8 *bits;  // first stored row, the bottom row on screen
};

struct Rect {
	int x, y, w, h;
};

// All pointers into the dialogue text buffer.
struct DialogueChoice {
	char *id;
	bool gotoFlag;
	char *nextId;
	char *speechSoundFile;
	char *text;
};

struct Script {
	uint8 *data;
	int dataOffset;
	int testDataOffset;
	int currentObjectNum;
	bool objectFound;
	int testObjectNum;
	int nextScene;
	int statementNum;

	// --- object motion and positioning: operand reads ---
	// Reads the little-endian word at dataOffset and advances past it.
	int16 fetchNextWord() {
		const int16 word = (int16)READ_LE_UINT16(data + dataOffset);
		dataOffset += 2;
		return word;
	}
	// --- end of object motion and positioning block ---
};

struct MidiMapping {
	const char *fileName;
	int digitalTrack;
};

// --- scene description parser and resource loaders: tokens and sections ---
// The values appear in the parser's messages.
enum ParserToken {
	kParserTokenGlobalMemory = 0,
	kParserTokenSceneNumber,
	kParserTokenEq,
	kParserTokenNotEq,
	kParserTokenLower,
	kParserTokenLowerEq,
	kParserTokenGreater,
	kParserTokenGreaterEq,
	kParserTokenThen,
	kParserTokenEnd,
	kParserTokenMovies,
	kParserTokenScene,
	kParserTokenScreen,
	kParserTokenMidi,
	kParserTokenNULL,
	kParserTokenObject,
	kParserTokenIfNewObject,
	kParserTokenBag,
	kParserTokenBox,
	kParserTokenBagEnd,
	kParserTokenMoviesEnd,
	kParserTokenSceneEnd,
	kParserTokenObjectEnd,
	kParserTokenBoxEnd,
	kParserTokenClass,
	kParserTokenMemory,
	kParserTokenCoord,
	kParserTokenAddCoordX,
	kParserTokenAddCoordY,
	kParserTokenCoordX,
	kParserTokenCoordY,
	kParserTokenDepth,
	kParserTokenMove,
	kParserTokenCel,
	kParserTokenMirror,
	kParserTokenNo,
	kParserTokenX,
	kParserTokenY,
	kParserTokenXY,
	kParserTokenInit,
	kParserTokenNoInit,
	kParserTokenSimple,
	kParserTokenRandom,
	kParserTokenPut,
	kParserTokenLoadStatus,
	kParserTokenDisable,
	kParserTokenEnable,
	kParserTokenMix,
	kParserTokenEOS,
	kParserTokenUnknown
};

enum ParserState {
	kParserStateDef = 0,
	kParserStateMovies,
	kParserStateBag,
	kParserStateScene,
	kParserStateObject,
	kParserStateNewObject,
	kParserStateBox
};
// --- end of scene description parser and resource loaders block ---

struct Game {
	enum {
		NUM_VARS = 310,
		NUM_BOXES = 20,
		NUM_SCENE_OBJECT_FRAMES = 3000,
		NUM_SCENE_MOTIONS = 300,
		NUM_SOUND_BUFFERS = 80,
		NUM_SCENE_OBJECTS = 50,
		NUM_SCENE_ANIMATIONS = 50,
		NUM_BAG_OBJECTS = 20,
		NUM_NEXT_SCENES = 20,
		NUM_SCENE_OBJECT_STATUS = 200,
		NUM_DIALOG_CHOICES = 10,
		NUM_DIALOG_ENTRIES = 40
	};

	static const char *_gameWindowTitle;
	static const MidiMapping _midiMapping[];
	static const int _midiMappingCount;

	bool _isDemo;
	const char *_startupScene;
	FileSystem _fs;
	RandomGenerator _rnd;
	SystemStub *_stub;
	Mixer *_mixer;
	const char *_dataPath, *_savePath, *_musicPath;
	int _stateSlot;
	int _mixerSoundId;
	int _mixerMusicId;
	uint32 _lastFrameTimeStamp;
	uint8 *_bitmapBuffer0;
	SceneBitmap _bitmapBuffer1;
	uint8 *_bitmapBuffer2;
	SceneBitmap _bitmapBuffer3;
	uint8 *_corvaneOvrData;
	uint8 *_tempDecodeBuffer;
	SceneBitmap _bagBackgroundImage;
	uint8 *_corvaneSprData;
	uint8 *_corvaneSprDataTable[3];
	uint8 *_lifeBarImageTable[11][12];
	uint8 *_weaponIconImageTable[14];
	uint8 *_ammoIconImageTable[2][5];
	uint8 *_swordIconImage;
	uint8 *_iconBackgroundImage;
	uint8 *_lifeBarImage;
	uint8 *_bagObjectAreaBlinkImageTable[10];
	int _bagObjectAreaBlinkCounter;
	uint8 *_bagWeaponAreaBlinkImageTable[10];
	int _bagWeaponAreaBlinkCounter;
	int _lifeBarCurrentFrame;

	int _lastDialogueEndedId;
	int _dialogueEndedFlag;
	int _dialogueSpriteIndex;
	int _dialogueSpriteFrameCountTable[3];
	int _dialogueSpriteCurrentFrameTable[3];
	int _dialogueChoiceSelected;
	uint8 *_dialogueSpriteDataTable[3][105];
	int _dialogueSpeechIndex;
	int _loadDialogueDataState;
	int _dialogueDescriptionSize;
	char *_dialogueDescriptionBuffer;
	DialogueChoice _dialogueChoiceData[NUM_DIALOG_ENTRIES];
	int _dialogueChoiceSize;
	bool _dialogueChoiceGotoFlag[NUM_DIALOG_CHOICES];
	char *_dialogueChoiceText[NUM_DIALOG_CHOICES];
	char *_dialogueChoiceSpeechSoundFile[NUM_DIALOG_CHOICES];
	char *_dialogueChoiceNextId[NUM_DIALOG_CHOICES];
	int _dialogueChoiceCounter;
	uint8 *_dialogueFrameSpriteData;
	Rect _dialogueTextRect;

	int _sceneDescriptionSize;
	char *_sceneDescriptionBuffer;
	Script _objectScript;
	int16 _defaultVarsTable[NUM_VARS];
	int16 _varsTable[NUM_VARS];
	const char *_scriptDialogId;
	const char *_scriptDialogFileName;
	const char *_scriptDialogSprite1;
	const char *_scriptDialogSprite2;
	bool _switchScene;
	bool _startDialogue;
	bool _loadState;
	bool _gameOver;
	// 0 nothing loaded, 1 background only, 2 animations loaded and scripts may run.
	int _loadDataState;
	int _currentBagAction;
	int _previousBagAction;
	int _currentBagObject;
	int _previousBagObject;
	bool _workaroundRaftFlySceneBug;
	int _currentPlayingSoundPriority;
	bool _lifeBarDisplayed;
	// Indexed by Windows virtual-key code.
	uint8 _keysPressed[128];
	int _mouseButtonsPressed;
	int _musicTrack;
	char _musicName[40];
	int _sceneNumber;
	char _currentSceneWgp[128];
	char _tempTextBuffer[128];
	char _currentSceneScn[128];
	int _bagPosX, _bagPosY;
	SceneObject *_sortedSceneObjectsTable[NUM_SCENE_OBJECTS];
	SceneObject _sceneObjectsTable[NUM_SCENE_OBJECTS];
	int _sceneObjectsCount;
	SceneAnimation _animationsTable[NUM_SCENE_ANIMATIONS];
	int _animationsCount;
	SoundBuffer _soundBuffersTable[NUM_SOUND_BUFFERS];
	int _soundBuffersCount;
	Box _boxesTable[NUM_BOXES][10];
	int _boxesCountTable[NUM_BOXES];
	SceneObjectFrame _sceneObjectFramesTable[NUM_SCENE_OBJECT_FRAMES];
	int _sceneObjectFramesCount;
	BagObject _bagObjectsTable[NUM_BAG_OBJECTS];
	int _bagObjectsCount;
	SceneObjectMotion _sceneObjectMotionsTable[NUM_SCENE_MOTIONS];
	int _sceneObjectMotionsCount;
	NextScene _nextScenesTable[NUM_NEXT_SCENES];
	int _sceneConditionsCount;
	SceneObjectStatus _sceneObjectStatusTable[NUM_SCENE_OBJECT_STATUS];
	int _sceneObjectStatusCount;

	Game(SystemStub *stub, const char *dataPath, const char *savePath, const char *musicPath);
	~Game();

	Game(const Game &) = delete;
	Game &operator=(const Game &) = delete;

	// Checked accessors: an index outside the table is reported and unwinds (CheckFailure).
	SceneObject &derefSceneObject(int i);
	SceneObjectFrame &derefSceneObjectFrame(int i);
	// Checks the capacity, not the group's count.
	Box &derefBox(int i, int j);
	SceneObjectStatus &derefSceneObjectStatus(int i);
	// Bounds inclusive; the rectangle's corners may come in either order.
	bool boxInRect(const Box *box, int x1, int x2, int y1, int y2);
	// Ignores case; -1 when absent.
	int findBagObjectByName(const char *objectName);

	// lifecycle and main loop
	void detectVersion();
	void restart();
	void mainLoop();
	void clearSceneData(int num);
	void updateKeysPressedTable();
	void updateMouseButtonsPressed();
	void setupScreenPalette(const uint8 *src);
	enum SceneSwitchResult {
		kSceneSwitchDone,
		kSceneSwitchRestartLoop,
		kSceneSwitchEndGame
	};
	// Carries out the switch to _tempTextBuffer at the start of a tick.
	SceneSwitchResult switchToPendingScene();
	void waitForNextTick();
	void runGame();
	// Runs on every way out of mainLoop, a failed check included.
	void teardown();
	// Frees every buffer the scene and bag tables own, whatever their counts say.
	void freeSceneTables();
	// Clears every scene and bag table and its count; frees nothing.
	void emptySceneTables();

	// scene drawing
	void redrawObjects();

	// --- object motion and positioning ---
	// Indexes go through the checked accessors: bad data reports a check and
	// unwinds (CheckFailure). The operations that read operands take them from
	// _objectScript. A zero divisor (a divisor operand, div, a range width)
	// never traps: the quotient and the remainder it would give are 0.
	// Draws the scene as it stands, then advances every animated object one frame.
	void updateObjects();
	// Activates an inactive object according to its mode, at its initial placement.
	void reinitializeObject(int object);
	// Reads no operands.
	void changeObjectMotionFrame(int object, int object2, bool useObject2, int count1, int count2, bool useDx, int dx, bool useDy, int dy);
	// Reads its operands: x range, y range, motion, frame (useData), x point, y point.
	void setupObjectPos(int object, int object2, bool useObject2, bool useData, int type1, int type2);
	// 0 to div - 1 (0 when div is 0).
	int16 getObjectTranslateXPos(int object, int16 dx1, int16 div, int16 dx2);
	int16 getObjectTranslateYPos(int object, int16 dy1, int16 div, int16 dy2);
	// Each reads one position operand (three words).
	int16 getObjectTransformXPos(int object);
	int16 getObjectTransformYPos(int object);
	// Each reads two position operands, then the compared coordinate when fetchCmp is set.
	bool compareObjectTransformXPos(int object, bool fetchCmp, int16 cmpX);
	bool comparePrevObjectTransformXPos(int object, bool fetchCmp, int16 cmpX);
	bool compareObjectTransformYPos(int object, bool fetchCmp, int16 cmpY);
	bool comparePrevObjectTransformYPos(int object, bool fetchCmp, int16 cmpY);
	// Whether box index of group num is enabled (state 1) and met by the segment; bounds inclusive.
	bool intersectsBox(int num, int index, int x1, int y1, int x2, int y2);
	// Reads an object reference; -1 when no object has the name (exact case).
	int findObjectByName(int currentObjectNum, int defaultObjectNum, bool *objectFlag);
	// --- end of object motion and positioning block ---

	// object scripts
	void runObjectsScript();

	// nested screens
	void handleBagMenu();
	void handleDialogue();

	// save slots
	void saveState(int slot);
	void loadState(int slot, bool switchScene);

	// common images
	void loadCommonSprites();
	void unloadCommonSprites();

	// music and cut-scenes
	void playMusic(const char *name);
	void stopMusic();
	void playVideo(const char *name);
	void playBitmapSequenceDemo();

	// Win16-shaped calls
	void win16_stretchBits(SceneBitmap *bits, int srcHeight, int srcWidth, int srcY, int srcX, int dstHeight, int dstWidth, int dstY, int dstX);
	int win16_sndPlaySound(int op, void *data = 0);

	// work buffers and whole-file loading
	void allocateTables();
	void deallocateTables();
	// Reads a whole data file into a new block the caller frees, or into dst,
	// whose capacity *dstSize gives on entry; *dstSize is then the file size.
	// A missing file, a file larger than dst or a failed allocation is
	// reported and unwinds (CheckFailure): the result is never null.
	uint8 *loadFile(const char *fileName, uint8 *dst = 0, uint32 *dstSize = 0);

	// --- scene description parser and resource loaders ---
	// A fault that leaves the scene incomplete (a missing file, a picture
	// that does not fit the bitmap buffers, a table limit, a text too long
	// for its field in an animation file) is reported and unwinds
	// (CheckFailure). loadSPR and loadMOV then leave every table count as it
	// was before the call and keep no block they allocated; parseSCN keeps
	// the entries it completed before the fault and frees its text.
	void loadWGP(const char *fileName);
	void loadSPR(const char *fileName, SceneAnimation *sa);
	void loadMOV(const char *fileName);
	void parseSCN(const char *fileName);
	bool parseToken_GlobalMemory(char **s);
	void parseToken_Object(char **s);
	void parse_TopLevel(char **s, int token);
	void parse_Movies(int token, int *anim, bool *loading);
	void parse_Object(char **s, int token, int anim);
	void parse_BagObject(char **s, int token);
	void parse_SceneCondition(char **s, int token);
	void parse_BoxDescription(char **s, int token);
	// --- end of scene description parser and resource loaders block ---
};

#endif // QX_GAME_H
