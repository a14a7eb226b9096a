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
struct ScriptOpcodeLayout;
struct SlotPicture;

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
	// --- scene drawing: the stream's extent ---
	// Byte length of data; drawing never reads past it.
	uint32 dataSize;
	// --- end of scene drawing block ---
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

	// --- object script interpreter: bounded operand reads ---
	// No read goes past this offset: the block's size, narrowed to the end of
	// the statement while one runs. A read that would cross it, or one before
	// offset 0, is a failed check (CheckFailure): the caller's script is
	// abandoned, never read outside its block.
	int dataEnd;

	// Reads the little-endian word at dataOffset and advances past it.
	int16 fetchNextWord();
	// Reads a string operand: a word n >= 1, then n bytes whose last is NUL.
	// The text stays in the block.
	const char *fetchNextString();
	// Takes the len bytes at dataOffset, which must hold a NUL, as a name in
	// place and advances past them.
	const char *fetchNextName(int len);
	// Advances past count bytes that lie within the block.
	void skipBytes(int count);
	// --- end of object script interpreter block ---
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

// --- object script interpreter: opcode records ---
struct Game;

// Handlers read their operands from _objectScript. A condition that holds has
// read exactly its operands; one that fails may stop anywhere in them.
struct GameConditionOpcode {
	int num;
	bool (Game::*pf)();
};

// An operator reads exactly its operands, also when it acts on no object.
struct GameOperatorOpcode {
	int num;
	void (Game::*pf)();
};
// --- end of object script interpreter block ---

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
	// Creates the save directory with its parents (mode 0700); warns, with
	// what to do, of a music directory that does not exist and of a save
	// directory that cannot be created or written.
	void checkPaths();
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

	// --- scene drawing and compositing ---
	enum {
		kTempDecodeBufferSize = 65535
	};
	// Byte length of _corvaneOvrData, set with it.
	uint32 _corvaneOvrDataSize = 0;

	// Images are in the frame image format; rows are stored rows of dst
	// (bottom-up), the image's first row going to row y. Pixel 0 is transparent.
	// The image must hold the width x height pixels its header announces.
	void drawObject(int x, int y, const uint8 *src, SceneBitmap *dst);
	// Mirrored left to right, as objects whose flip is 2 are shown.
	void drawObjectVerticalFlip(int x, int y, const uint8 *src, SceneBitmap *dst);
	// A rectangle may start on the last column, not on the last row.
	void copyBufferToBuffer(int x, int y, int w, int h, const SceneBitmap *src, SceneBitmap *dst);
	// As copyBufferToBuffer, leaving out source colours startColor .. endColor - 1.
	void drawBox(int x, int y, int w, int h, const SceneBitmap *src, SceneBitmap *dst, int startColor, int endColor);
	// Farthest first; objects of equal z keep the order the Shell sort leaves them in.
	void sortObjects();
	// Pastes the foreground masks that lie between two positions of the drawing order.
	void redrawObjectBoxes(int previousObject, int currentObject);
	// Composes the scene, presents it and puts the clean background back.
	// A frame that is corrupt or does not fit the decode buffer is reported
	// and left out (it still counts as drawn for the masks).
	void redrawObjects();
	// Shows the working picture from the screen's top-left corner, at its own
	// size cut to the screen's: a picture of any accepted size is read within its rows.
	void presentWorkingPicture();
	// Draws the objects in state 1 or 2 in depth order with the foreground masks
	// between them. With tickStart, each object as its tick began (statePrev,
	// frameNumPrev, xPrev, yPrev, flipPrev), as the dialogue screen shows the scene.
	void drawSceneObjects(bool tickStart);
	// Expands one image stream into _tempDecodeBuffer. False, reported with
	// the name, when the stream is corrupt, expands past the buffer or holds
	// fewer pixels than its image header announces.
	bool expandImage(const uint8 *stream, uint32 streamSize, const char *name);
	// Draws an image with its top row on screen row y; nothing when it is absent.
	void drawImageAtScreenRow(int x, int y, const uint8 *image);
	void drawOverlays();
	// The overlays as the last frame showed them; the life bar does not move on.
	void drawOverlaysAsShown();
	// --- end of scene drawing and compositing block ---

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

	// --- object script interpreter and opcodes ---
	// In increasing order of num; entry i matches entry i of the operand
	// layout tables of script/opcode_layout.h.
	static const GameConditionOpcode _conditionOpTable[];
	static const int _conditionOpCount;
	static const GameOperatorOpcode _operatorOpTable[];
	static const int _operatorOpCount;

	// One script pass plus the end-of-tick scene logic, once per tick. A failed
	// check or an unknown opcode in an object's script ends that object's
	// script for the tick; the next object still runs.
	void runObjectsScript();
	// Runs the script of the animation owning the object's tick-start motion.
	// Unwinds (CheckFailure) on invalid script data.
	void runObjectScript(int object);
	// On the opcodes channel: the running object's name, the statement and the
	// opcode's mnemonic ("if" for a condition, "do" for an operator).
	void traceOpcode(int object, int statement, const char *kind, const ScriptOpcodeLayout *layout) const;
	// Linear searches; null when num has no entry.
	const GameConditionOpcode *findConditionOpcode(int num) const;
	const GameOperatorOpcode *findOperatorOpcode(int num) const;
	// Reads test operands and compares val with them; every form reads all
	// its operands, an invalid op included (reported, false).
	bool testExpr(int16 val);
	// Reads assignment operands and applies them to *val as signed 16-bit
	// arithmetic that wraps around. An invalid op is reported and leaves *val;
	// so does a division by 0.
	void evalExpr(int16 *val);

	// conditions
	bool cop_true();
	bool cop_isInRandomRange();
	bool cop_isKeyPressed();
	bool cop_isKeyNotPressed();
	bool cop_testMouseButtons();
	bool cop_isObjectInScene();
	bool cop_testObjectPrevState();
	bool cop_testObjectState();
	bool cop_isObjectInRect();
	bool cop_testPrevObjectTransformXPos();
	bool cop_testObjectTransformXPos();
	bool cop_testPrevObjectTransformYPos();
	bool cop_testObjectTransformYPos();
	bool cop_testObjectPrevFlip();
	bool cop_testObjectFlip();
	bool cop_testObjectPrevFrameNum();
	bool cop_testObjectFrameNum();
	bool cop_testPrevMotionNum();
	bool cop_testMotionNum();
	bool cop_testObjectVar();
	bool cop_testObjectAndObjectXPos();
	bool cop_testObjectAndObjectYPos();
	bool cop_testObjectMotionYPos();
	bool cop_testVar();
	bool cop_isCurrentBagAction();
	bool cop_isObjectInBox();
	bool cop_isObjectNotInBox();
	bool cop_isObjectNotIntersectingBox();
	bool cop_isCurrentBagObject();
	bool cop_isLifeBarDisplayed();
	bool cop_isLifeBarNotDisplayed();
	bool cop_testLastDialogue();
	bool cop_isNextScene();

	// operators (script/operators.cpp); engine/staticres.cpp lists them with their numbers
	void oop_initializeObject();
	void oop_evalCurrentObjectX();
	void oop_evalCurrentObjectY();
	void oop_evalObjectX();
	void oop_evalObjectY();
	void oop_evalObjectZ();
	void oop_setObjectFlip();
	void oop_adjustObjectPos_vv0000();
	void oop_adjustObjectPos_vv1v00();
	void oop_adjustObjectPos_vv1v1v();
	void oop_setupObjectPos_121();
	void oop_setupObjectPos_122();
	void oop_setupObjectPos_123();
	void oop_adjustObjectPos_1v0000();
	void oop_adjustObjectPos_1v1v1v();
	void oop_setupObjectPos_021();
	void oop_setupObjectPos_022();
	void oop_setupObjectPos_023();
	void oop_evalObjectVar();
	void oop_translateObjectXPos();
	void oop_translateObjectYPos();
	void oop_setObjectMode();
	void oop_setObjectInitPos();
	void oop_setObjectTransformInitPos();
	void oop_evalObjectXInit();
	void oop_evalObjectYInit();
	void oop_evalObjectZInit();
	void oop_setObjectFlipInit();
	void oop_setObjectCel();
	void oop_resetObjectCel();
	void oop_evalVar();
	void oop_getSceneNumberInVar();
	void oop_disableBox();
	void oop_enableBox();
	void oop_evalBoxesXPos();
	void oop_evalBoxesYPos();
	void oop_setBoxToObject();
	void oop_clipBoxes();
	void oop_saveObjectStatus();
	void oop_addObjectToBag();
	void oop_removeObjectFromBag();
	void oop_playSoundLowerEqualPriority();
	void oop_playSoundLowerPriority();
	void oop_startDialogue();
	void oop_switchSceneClearBoxes();
	void oop_switchSceneCopyBoxes();
	// --- end of object script interpreter block ---

	// nested screens
	void handleBagMenu();
	void handleDialogue();

	// --- pause panel, slot pictures and notices ---
	enum {
		kNoticeSize = 64,
		kNoticeMs = 2000
	};
	enum PauseResult {
		kPauseResumed,
		// A slot's restore has begun: the screen the panel was opened from closes.
		kPauseLoaded,
		kPauseQuit
	};
	// Seconds since 1970 of the wall clock, the time a save's picture keeps.
	static int64_t wallClock();
	// Where saves take their time from; a runner on a virtual clock puts its own.
	int64_t (*_saveClock)() = &Game::wallClock;
	// Set when the player quits in the panel opened from the scene.
	bool _quitInPausePanel = false;
	char _noticeText[kNoticeSize] = {};
	bool _noticeActive = false;
	// The platform's time stamp at which the notice goes.
	uint32 _noticeUntil = 0;

	// The panel opened by Escape over the darkened scene: resume, save, load
	// or quit, the current slot stepped and shown with its picture. The game
	// stands still while it is open: no tick, no script, every sound held.
	PauseResult handlePausePanel();
	// Shows a line of text over the scene for kNoticeMs; replaces the one shown.
	void showNotice(const char *msg, ...) __attribute__((format(printf, 2, 3)));
	// Draws the notice, while it lasts, over what the screen holds.
	void drawNotice();
	// Adds the input record's stateSlot to the current slot when the result
	// stays within 1 to 999, then clears it.
	void applyStateSlotChange();
	// Saves the current slot and its picture, and says so in a notice.
	bool saveCurrentSlot();
	// Starts restoring the current slot as the load key does; false, with a
	// notice and the game as it was, when the slot is empty or refused.
	bool startLoadingCurrentSlot();
	// Draws the scene as last shown, with its overlays, into the working picture; false when
	// there is none to draw. restoreWorkingPicture puts the clean background back.
	bool composeShownScene();
	void restoreWorkingPicture();
	// Presents the scene as last shown, without the screens over it.
	void presentShownScene();
	// The scene as last shown, a quarter of its size, with its palette, the
	// scene's name and the time from _saveClock; false when no scene is shown.
	bool captureSlotPicture(SlotPicture *p);
	// --- end of pause panel block ---

	// --- dialogue files and the dialogue screen ---
	enum {
		kDialogueSpriteFrames = 105,
		kDialogueSpriteCount = 3,
		// Lines of 32 rows the 460-row text area holds, the last one cut short.
		kDialogueTextLines = 15
	};
	// What each line of the text area shows: the choice text, which of its
	// lines, in which colour; a null text shows nothing.
	struct DialogueTextLines {
		const char *text[kDialogueTextLines];
		int number[kDialogueTextLines];
		uint8 colour[kDialogueTextLines];
	};
	// 256 glyphs of 16 rows, row 0 on top; bit b of a row is column b from the left.
	static const uint16 _fontData[256 * 16];
	// Glyph widths in font pixels; the pen advances by the width + 1.
	static const uint8 _fontCharWidth[256];
	// Byte lengths of _dialogueFrameSpriteData and of the LZSS stream that
	// starts each portrait block (the 10-byte frame header follows it), so
	// that no image is expanded from past its block.
	uint32 _dialogueFrameSpriteDataSize = 0;
	uint16 _dialogueSpriteDataSizeTable[kDialogueSpriteCount][kDialogueSpriteFrames] = {};
	// The choices' picture, kept from one redraw to the next during a
	// conversation (freed at its end): _dialogueTextPictureW x H bytes, of
	// which only the _dialogueTextPictureRows top rows may hold anything but 0.
	uint8 *_dialogueTextPicture = 0;
	int _dialogueTextPictureW = 0;
	int _dialogueTextPictureH = 0;
	int _dialogueTextPictureRows = 0;
	// What the screen shows of the dialogue since its last whole redraw, so
	// that an update asks the platform only for what changed. Nothing is
	// known while `valid` is false: the next update redraws everything.
	struct DialogueShown {
		bool valid;
		int spriteIndex;
		// The frame image's place and the portrait frame's, and the block
		// that frame was expanded from (null: the frame image shows alone).
		Rect frameRect;
		Rect portraitRect;
		const uint8 *portraitBlock;
		uint16 portraitBlockSize;
		// What the choices were drawn from; the texts point into the DLG
		// text, which does not change while it is loaded.
		int choiceCounter;
		const char *choiceText[NUM_DIALOG_CHOICES];
		int speechIndex;
		DialogueTextLines lines;
	};
	DialogueShown _dialogueShown = {};

	// A missing file is reported by the lookup and leaves no text and no
	// entries. More than NUM_DIALOG_ENTRIES entries is a failed check.
	void loadDialogueData(const char *filename);
	// Empties the entry table and the choices with the text they point into.
	void unloadDialogueData();
	void parseDLG();
	// More than NUM_DIALOG_CHOICES entries with the id is a failed check.
	void setupDialog(const char *dialogId);
	// A missing file leaves the portrait without frames; a file cut short
	// keeps the frames read whole.
	void loadDialogueSprite(int spr);
	void freeDialogueSprites();
	// A failed check inside ends the conversation, never the game: what was
	// loaded is released and the scene's music and keys are restored.
	void runDialogue();
	void redrawDialogueBackground();
	// An image that does not expand within its part of _tempDecodeBuffer is a failed check.
	void redrawDialogueSprite(int num);
	// The frame image expanded at the start of _tempDecodeBuffer; a failed
	// check when it does not fit there.
	const uint8 *expandDialogueFrame();
	// Expands a portrait block of speaker num at offset 25000 of
	// _tempDecodeBuffer (a failed check, told in words, when it does not fit)
	// and gives its place, centred in the frame image's.
	Rect expandPortrait(int num, const uint8 *block, uint16 size, const Rect &frameRect);
	void redrawDialogueTexts();
	// Draws the choices into the text picture and notes what each line
	// shows; null, reported, when the picture cannot be allocated.
	uint8 *drawDialogueTextPicture(DialogueTextLines *lines);
	// Redraws the lines of the text area that changed; false when the
	// update needs the three drawing steps.
	bool redrawDialogueChoices();
	// Puts the clean background back in the working picture under the
	// objects that move.
	void restoreDialogueBackground();
	// One update of the screen: the three drawing steps, or only the
	// portrait frame when nothing else changed since the last update.
	void redrawDialogue();
	// False when the update needs the three drawing steps.
	bool redrawDialogueChanges(int num);
	// The choices' picture of w x h bytes, all 0; null when it cannot be allocated.
	uint8 *dialogueTextPicture(int w, int h);
	void freeDialogueTextPicture();
	// --- end of dialogue block ---

	// save slots
	// False, reported, when the slot could not be written.
	bool saveState(int slot);
	// False, reported, when the slot could not be read or was refused; the game is then as it was.
	bool loadState(int slot, bool switchScene);
	// Whether restoring the slot would leave a game that plays on: its scene
	// loads, tried in a game of its own, and its objects fit that scene.
	// Refused, reported with the reason, when not; nothing here changes.
	bool slotCanBeRestored(int slot);

	// common images
	void loadCommonSprites();
	void unloadCommonSprites();

	// --- common images and the inventory (bag) screen ---
	// A common file that is missing or damaged is reported and leaves its
	// images absent (null), which the status overlays and the bag screen
	// allow for; a block that cannot be allocated is reported and unwinds
	// (CheckFailure), as the game cannot go on without it.
	void loadGameOverOverlay();
	void loadBagPicture();
	void loadStatusImages();
	// Points the image fields into the chain of size bytes at _corvaneSprData.
	// False, with every image field left empty, when the chain does not hold
	// all the images of this version.
	bool assignStatusImages(uint32 size);

	struct BagPosItem {
		int x, y;
	};
	// Anchor points of the three action icons.
	static const BagPosItem _bagPosItems[3];
	// Draws into the panel picture, then shows it with its top-left corner at
	// the screen position; the four slot frames stay in the picture.
	void drawBagMenu(int xPosWnd, int yPosWnd);
	// Top-left corner at (x, y), rows counted from the panel's top; nothing
	// when the image is absent.
	void drawBagImage(int x, int y, const uint8 *image);
	// (mx, my) relative to the panel's top-left corner.
	void handleBagClick(int mx, int my);
	// Consumes the keys the panel acts on; false when one of them closes it.
	bool handleBagKeys();
	void advanceBagAnimations();
	// The images drawn over the panel picture in one frame, in order, and
	// what the screen shows of the panel since its last whole copy, so that
	// a frame copies only where the images changed. Only the panel's own
	// loop keeps `_bagShown` valid from one frame to the next.
	enum {
		kBagImagesDrawn = 16
	};
	struct BagImageDrawn {
		const uint8 *image;
		int x, y;
	};
	struct BagImagesDrawn {
		int count;
		// More images than the table holds: nothing is known of them.
		bool overflow;
		BagImageDrawn images[kBagImagesDrawn];
	};
	BagImagesDrawn _bagDrawn = {};
	BagImagesDrawn _bagShown = {};
	bool _bagShownValid = false;
	// Copies to the screen the parts of the panel whose images changed since
	// the frame shown; false when the whole panel must be copied.
	bool copyBagChanges(int xPosWnd, int yPosWnd);
	// --- end of common images and inventory screen block ---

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
	// reported and unwinds (CheckFailure): the result is never null. The
	// asker, when given, follows a missing file's report (FileSystem::openFile).
	uint8 *loadFile(const char *fileName, uint8 *dst = 0, uint32 *dstSize = 0, const char *asker = 0);

	// --- scene description parser and resource loaders ---
	// A fault that leaves the scene incomplete (a missing file, a picture
	// that does not fit the bitmap buffers, a table limit, a text too long
	// for its field in an animation file) is reported and unwinds
	// (CheckFailure). loadSPR and loadMOV then leave every table count as it
	// was before the call and keep no block they allocated; parseSCN keeps
	// the entries it completed before the fault and frees its text. The
	// asker, when given, says who named a file that is missing.
	void loadWGP(const char *fileName, const char *asker = 0);
	void loadSPR(const char *fileName, SceneAnimation *sa, const char *asker = 0);
	void loadMOV(const char *fileName, const char *asker = 0);
	void parseSCN(const char *fileName, const char *asker = 0);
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
