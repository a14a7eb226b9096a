// The scene description parser: reads a whole SCN text in one pass, line by
// line, and fills the scene tables through the resource loaders.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "engine/game.h"
#include "startup/str.h"
#include "startup/text_place.h"

namespace {

// The parser's state; each call of parseSCN starts it afresh.
int _currentState;
bool _stopParsing;
int _currentToken;
const char *_currentTokenStr;
SceneObject *_currentSceneObject;
// The text being parsed, for the lines of reports; and where the last
// mistake lies, so that the words after it on its line are named as its
// follow-ons.
const TextPlace *_currentPlace;
const char *_lastMistake;

// An unknown word's report, with the keywords its section allows. A word
// after a mistake on the same line is marked as following it (a misspelt
// keyword's value, most likely), so one mistake reads as one.
void reportUnknownWord(const char *keywords) {
	const int line = _currentPlace ? _currentPlace->lineOf(_currentTokenStr) : 0;
	if (_lastMistake == _currentTokenStr) {
		reportReason("\"%.40s\" is the text of the report above, read again as a keyword and left out", _currentTokenStr);
	} else if (_lastMistake && line != 0 && _currentPlace->lineOf(_lastMistake) == line) {
		reportReason("\"%.40s\" follows the mistake \"%.40s\" on this line, and is left out with it", _currentTokenStr, _lastMistake);
	} else {
		reportReason("unknown keyword \"%.40s\"; the keywords of this section are %s (keywords keep their case)", _currentTokenStr, keywords);
		_lastMistake = _currentTokenStr;
	}
}

const char *const kTopLevelKeywords = "SceneNumber, Screen, Midi, Movies, Scene, Box, Bag, Object:, IfNewObject:, GlobalMemory, End";
const char *const kBoxModes = "Disable, Enable, Mix";
const char *const kObjectKeywords = "Class, Memory, Coord, AddCoordX, AddCoordY, CoordX, CoordY, Depth, Move, Cel, Mirror, Init, LoadStatus, ObjectEnd";

struct ParserKeyword {
	const char *keyword;
	int token;
};

const ParserKeyword _parserKeywordsTable[] = {
	{ "GlobalMemory", kParserTokenGlobalMemory },
	{ "SceneNumber", kParserTokenSceneNumber },
	// Both spellings occur in the game's texts.
	{ "ScenenNumber", kParserTokenSceneNumber },
	{ "==", kParserTokenEq },
	{ "!=", kParserTokenNotEq },
	{ "<", kParserTokenLower },
	{ "<=", kParserTokenLowerEq },
	{ ">", kParserTokenGreater },
	{ ">=", kParserTokenGreaterEq },
	{ "->", kParserTokenThen },
	{ "End", kParserTokenEnd },
	{ "Movies", kParserTokenMovies },
	{ "Scene", kParserTokenScene },
	{ "Screen", kParserTokenScreen },
	{ "Midi", kParserTokenMidi },
	{ "NULL", kParserTokenNULL },
	{ "Object:", kParserTokenObject },
	{ "IfNewObject:", kParserTokenIfNewObject },
	{ "Bag", kParserTokenBag },
	{ "Box", kParserTokenBox },
	{ "BagEnd", kParserTokenBagEnd },
	{ "MoviesEnd", kParserTokenMoviesEnd },
	{ "SceneEnd", kParserTokenSceneEnd },
	{ "ObjectEnd", kParserTokenObjectEnd },
	{ "BoxEnd", kParserTokenBoxEnd },
	{ "Class", kParserTokenClass },
	{ "Memory", kParserTokenMemory },
	{ "Coord", kParserTokenCoord },
	{ "AddCoordX", kParserTokenAddCoordX },
	{ "AddCoordY", kParserTokenAddCoordY },
	{ "CoordX", kParserTokenCoordX },
	{ "CoordY", kParserTokenCoordY },
	{ "Depth", kParserTokenDepth },
	{ "Move", kParserTokenMove },
	{ "Cel", kParserTokenCel },
	{ "Mirror", kParserTokenMirror },
	{ "No", kParserTokenNo },
	{ "X", kParserTokenX },
	{ "Y", kParserTokenY },
	{ "XY", kParserTokenXY },
	{ "Init", kParserTokenInit },
	{ "NoInit", kParserTokenNoInit },
	{ "Simple", kParserTokenSimple },
	{ "Random", kParserTokenRandom },
	{ "Put", kParserTokenPut },
	{ "LoadStatus", kParserTokenLoadStatus },
	{ "Disable", kParserTokenDisable },
	{ "Enable", kParserTokenEnable },
	{ "Mix", kParserTokenMix }
};

// An empty token is the end of the text.
int getNextToken(char **s) {
	_currentTokenStr = *s ? stringNextToken(s) : "";
	_currentToken = kParserTokenUnknown;
	if (_currentTokenStr[0] == 0) {
		_currentToken = kParserTokenEOS;
	} else {
		for (const ParserKeyword &k : _parserKeywordsTable) {
			if (strcmp(k.keyword, _currentTokenStr) == 0) {
				_currentToken = k.token;
				break;
			}
		}
	}
	return _currentToken;
}

// A text that cannot be converted is reported; the value is what the
// conversion gave, held within the range of int as on a 32-bit machine.
int getToken_Int() {
	char *end;
	const long value = strtol(_currentTokenStr, &end, 0);
	if (end == _currentTokenStr || *end != 0) {
		_lastMistake = _currentTokenStr;
		reportReason("\"%.40s\" is no whole number: a number is asked for here (decimal, or 0x and hexadecimal digits)", _currentTokenStr);
		error("Parse error for integer '%s'", _currentTokenStr);
	}
	return (int)CLIP(value, (long)INT_MIN, (long)INT_MAX);
}

// The text counts from 1. The lowest int has no predecessor: it gives -1,
// which no table accepts and which keeps its low 16 bits.
int fromOneBased(long n) {
	return (n > INT_MIN && n <= INT_MAX) ? (int)n - 1 : -1;
}

// A 16-bit field moved by a value of the text: it keeps the low 16 bits of the sum.
int16 addWrapped(int16 field, int value) {
	return (int16)(uint16)((uint32)field + (uint32)value);
}

int getNextToken_Int(char **s) {
	getNextToken(s);
	return getToken_Int();
}

// Null when the status can place the object: its motion (counted from the
// object's first motion) is one the scene has loaded and its frame lies in
// that motion; otherwise which of the two does not fit.
const char *statusMisfit(const Game *g, const SceneObject &so, const SceneObjectStatus &status) {
	const int motion = so.motionInit + status.motionNum;
	if (motion < 0 || motion >= g->_sceneObjectMotionsCount) {
		return "motion";
	}
	if (status.frameNum < 0 || status.frameNum >= g->_sceneObjectMotionsTable[motion].count) {
		return "frame";
	}
	return 0;
}

// "[n]" in the text, 1-based; returns n - 1.
int getNextToken_ArrayIndex(char **s) {
	getNextToken(s);
	if (_currentTokenStr[0] != '[') {
		_lastMistake = _currentTokenStr;
		reportReason("\"%.40s\" is no [N]: a variable's number is written between square brackets, from 1", _currentTokenStr);
		error("Parse error for array index '%s'", _currentTokenStr);
		return -1;
	}
	char *end;
	const long value = strtol(_currentTokenStr + 1, &end, 0);
	if (end == _currentTokenStr + 1) {
		_lastMistake = _currentTokenStr;
		reportReason("\"%.40s\" is no [N]: a variable's number is written between square brackets, from 1", _currentTokenStr);
		error("Parse error for array index '%s'", _currentTokenStr);
	}
	return fromOneBased(value);
}

// "(x,y)" read from the text itself, not from a token. On an error the parse
// position stays where it was.
void getNextToken_Coord(char **s, int16 *x, int16 *y) {
	char *p = *s ? *s : (char *)"";
	while (*p && isWhitespace(*p)) {
		++p;
	}
	const char *start = p;
	bool valid = (*p == '(');
	char *end = p;
	if (valid) {
		*x = (int16)strtol(p + 1, &end, 0);
		valid = (end != p + 1);
	}
	char *comma = valid ? strchr(end, ',') : 0;
	if (comma) {
		*y = (int16)strtol(comma + 1, &end, 0);
		valid = (end != comma + 1 && *end == ')');
	} else {
		valid = false;
	}
	if (!valid) {
		// The report's place is the text read, not the token before it.
		_currentTokenStr = start;
		_lastMistake = start;
		reportReason("a coordinate pair is written (X,Y): two whole numbers between parentheses, joined by a comma");
		error("Parse error for coord '%.*s'", (int)strcspn(start, "\r\n"), start);
		return;
	}
	*s = end + 1;
}

bool compareOp(int value1, int value2, int op) {
	switch (op) {
	case kParserTokenEq:
		return value1 == value2;
	case kParserTokenNotEq:
		return value1 != value2;
	case kParserTokenLower:
		return value1 < value2;
	case kParserTokenLowerEq:
		return value1 <= value2;
	case kParserTokenGreater:
		return value1 > value2;
	case kParserTokenGreaterEq:
		return value1 >= value2;
	}
	error("Invalid compare operator %d", op);
	return false;
}

// A text that ends where a name must follow stops the parse: no empty name
// ever reaches a loader or a table.
const char *getNextToken_Name(char **s) {
	if (getNextToken(s) == kParserTokenEOS) {
		error("Unexpected token %d state %d", kParserTokenEOS, _currentState);
		_stopParsing = true;
		return 0;
	}
	return _currentTokenStr;
}

// Fields hold at most size - 1 characters: a longer text is refused, not cut.
bool textFits(const char *text, size_t size) {
	if (strlen(text) < size) {
		return true;
	}
	error("Text '%s' does not fit its field of %d characters", text, (int)size - 1);
	return false;
}

// The text is the parse's own: it is freed on every way out of parseSCN.
struct SceneTextHolder {
	Game *_g;

	explicit SceneTextHolder(Game *g) : _g(g) {}
	~SceneTextHolder() {
		free(_g->_sceneDescriptionBuffer);
		_g->_sceneDescriptionBuffer = 0;
		_g->_sceneDescriptionSize = 0;
		_currentPlace = 0;
	}

	SceneTextHolder(const SceneTextHolder &) = delete;
	SceneTextHolder &operator=(const SceneTextHolder &) = delete;
};

} // namespace

bool Game::parseToken_GlobalMemory(char **s) {
	const int var = getNextToken_ArrayIndex(s);
	const int op = getNextToken(s);
	int value;
	if (getNextToken(s) == kParserTokenSceneNumber) {
		value = _sceneNumber;
	} else {
		value = getToken_Int();
	}
	CHECK_WHY(var >= 0 && var < Game::NUM_VARS, "GlobalMemory [%d] names no global variable: they are [1] to [%d]", var + 1, (int)Game::NUM_VARS);
	return compareOp(_varsTable[var], value, op);
}

void Game::parseToken_Object(char **s) {
	_currentSceneObject = 0;
	if (getNextToken(s) == kParserTokenEOS) {
		return;
	}
	for (int i = 0; i < _sceneObjectsCount; ++i) {
		if (strcasecmp(_sceneObjectsTable[i].name, _currentTokenStr) == 0) {
			_currentSceneObject = &_sceneObjectsTable[i];
			break;
		}
	}
	// Inactive and cleared, the object is placed again from the properties that follow.
	if (_currentState == kParserStateObject && _currentSceneObject) {
		memset(_currentSceneObject->varsTable, 0, sizeof(_currentSceneObject->varsTable));
		_currentSceneObject->statePrev = 0;
		_currentSceneObject->state = 0;
	}
}

void Game::parse_TopLevel(char **s, int token) {
	switch (token) {
	case kParserTokenSceneNumber:
		_sceneNumber = getNextToken_Int(s);
		break;
	case kParserTokenEnd:
		_stopParsing = true;
		break;
	case kParserTokenMovies:
		_currentState = kParserStateMovies;
		break;
	case kParserTokenScene:
		_currentState = kParserStateScene;
		break;
	case kParserTokenBox:
		_currentState = kParserStateBox;
		break;
	case kParserTokenScreen: {
			for (int i = 0; i < 10; ++i) {
				_boxesCountTable[i] = 0;
			}
			const char *name = getNextToken_Name(s);
			if (name && textFits(name, sizeof(_currentSceneWgp))) {
				loadWGP(name);
				strcpy(_currentSceneWgp, name);
				_loadDataState = (_sceneObjectsCount != 0) ? 2 : 1;
			}
		}
		break;
	case kParserTokenMidi: {
			_musicTrack = 0;
			const char *name = getNextToken_Name(s);
			if (!name) {
				break;
			}
			if (_currentToken == kParserTokenNULL) {
				stopMusic();
				break;
			}
			if (!textFits(name, sizeof(_musicName))) {
				// The track number belongs to the refused name.
				getNextToken(s);
				break;
			}
			if (strcmp(name, _musicName) != 0) {
				playMusic(name);
			}
			strcpy(_musicName, name);
			_musicTrack = getNextToken_Int(s);
		}
		break;
	case kParserTokenObject:
		_currentState = kParserStateObject;
		parseToken_Object(s);
		break;
	case kParserTokenIfNewObject:
		_currentState = kParserStateNewObject;
		parseToken_Object(s);
		break;
	case kParserTokenBag:
		_currentState = kParserStateBag;
		_bagPosX = getNextToken_Int(s);
		_bagPosY = getNextToken_Int(s);
		break;
	default:
		reportUnknownWord(kTopLevelKeywords);
		error("Unexpected token %d state %d", token, kParserStateDef);
		break;
	}
}

// Animations already loaded in the same order are kept; from the first name
// that differs, the rest of the old ones are dropped and the list is loaded.
void Game::parse_Movies(int token, int *anim, bool *loading) {
	if (token == kParserTokenMoviesEnd) {
		if (!*loading) {
			clearSceneData(*anim - 1);
		}
		_currentState = kParserStateDef;
		return;
	}
	if (*loading) {
		loadMOV(_currentTokenStr);
		return;
	}
	if (*anim < _animationsCount && strcasecmp(_animationsTable[*anim].name, _currentTokenStr) == 0) {
		++*anim;
		return;
	}
	if (_animationsCount != 0) {
		clearSceneData(*anim - 1);
	}
	// The scene's picture comes from its "Screen" line, never from these animations.
	_loadDataState = 1;
	*loading = true;
	loadMOV(_currentTokenStr);
}

void Game::parse_SceneCondition(char **s, int token) {
	if (token == kParserTokenSceneEnd) {
		_currentState = kParserStateDef;
		return;
	}
	const int num = getToken_Int();
	if (_sceneConditionsCount >= NUM_NEXT_SCENES) {
		reportReason("a scene has at most %d exits in its Scene section", (int)NUM_NEXT_SCENES);
	}
	checkCondition(_sceneConditionsCount < NUM_NEXT_SCENES, "g->_sceneConditionsCount < Game::NUM_NEXT_SCENES");
	NextScene *ns = &_nextScenesTable[_sceneConditionsCount];
	const char *name = getNextToken_Name(s);
	if (!name || !textFits(name, sizeof(ns->name))) {
		return;
	}
	ns->num = (int16)num;
	strcpy(ns->name, name);
	stringToUpperCase(ns->name);
	++_sceneConditionsCount;
}

void Game::parse_BagObject(char **s, int token) {
	if (token == kParserTokenBagEnd) {
		_currentState = kParserStateDef;
		return;
	}
	const char *name = _currentTokenStr;
	if (findBagObjectByName(name) != -1) {
		if (*s) {
			stringNextTokenEOL(s);
		}
		return;
	}
	if (_bagObjectsCount >= NUM_BAG_OBJECTS) {
		reportReason("the bag holds at most %d objects, those of earlier scenes' Bag sections included", (int)NUM_BAG_OBJECTS);
	}
	checkCondition(_bagObjectsCount < NUM_BAG_OBJECTS, "g->_bagObjectsCount < Game::NUM_BAG_OBJECTS");
	BagObject *bo = &_bagObjectsTable[_bagObjectsCount];
	const bool fits = textFits(name, sizeof(bo->name));
	const char *fileName = getNextToken_Name(s);
	if (!fileName || !fits) {
		return;
	}
	strcpy(bo->name, name);
	uint32 dataSize = 0;
	bo->data = loadFile(fileName, 0, &dataSize);
	bo->dataSize = dataSize;
	++_bagObjectsCount;
}

void Game::parse_BoxDescription(char **s, int token) {
	if (token == kParserTokenBoxEnd) {
		_currentState = kParserStateDef;
		return;
	}
	const int group = fromOneBased(getToken_Int());
	const int index = (group >= 0 && group < NUM_BOXES) ? _boxesCountTable[group] : 0;
	const int perGroup = (int)(sizeof(_boxesTable[0]) / sizeof(_boxesTable[0][0]));
	if (group < 0 || group >= NUM_BOXES) {
		reportReason("box group %d is none of the scene's: a scene file's box groups are 1 to %d", group + 1, (int)NUM_BOXES);
	} else if (index >= perGroup) {
		reportReason("box group %d already holds %d boxes (its animations' box lines count too): a group holds at most %d", group + 1, index,
			perGroup);
	}
	Box *b = &derefBox(group, index);
	const int mode = getNextToken(s);
	switch (mode) {
	case kParserTokenDisable:
		b->state = 0;
		break;
	case kParserTokenEnable:
		b->state = 1;
		break;
	case kParserTokenMix:
		b->state = 2;
		b->z = (int16)getNextToken_Int(s);
		b->startColor = (int16)getNextToken_Int(s);
		b->endColor = (int16)getNextToken_Int(s);
		CHECK_WHY(b->startColor + b->endColor <= 256, "a Mix box's colours run from its FIRST %d for COUNT %d, past index 255: FIRST + COUNT is at most 256",
			b->startColor, b->endColor);
		break;
	default:
		reportReason("\"%.40s\" is no box mode; a box is %s", _currentTokenStr, kBoxModes);
		error("Unexpected token %d state %d", mode, _currentState);
		break;
	}
	getNextToken_Coord(s, &b->x1, &b->y1);
	getNextToken_Coord(s, &b->x2, &b->y2);
	++_boxesCountTable[group];
}

void Game::parse_Object(char **s, int token, int anim) {
	if (token == kParserTokenObjectEnd) {
		_currentState = kParserStateDef;
		return;
	}
	// Objects of kept animations keep their state; an object whose first
	// motion is not loaded cannot belong to one.
	if (_currentState == kParserStateNewObject && _currentSceneObject) {
		const int motion = _currentSceneObject->motionInit;
		if (motion >= 0 && motion < _sceneObjectMotionsCount && _sceneObjectMotionsTable[motion].animNum < anim) {
			_currentSceneObject = 0;
		}
	}
	SceneObject *so = _currentSceneObject;
	if (!so) {
		if (*s) {
			stringNextTokenEOL(s);
		}
		return;
	}
	switch (token) {
	case kParserTokenClass: {
			const char *name = getNextToken_Name(s);
			if (name && textFits(name, sizeof(so->className))) {
				strcpy(so->className, name);
			}
		}
		break;
	case kParserTokenMemory: {
			const int var = getNextToken_ArrayIndex(s);
			const int value = getNextToken_Int(s);
			CHECK_WHY(var >= 0 && var < 10, "Memory [%d] names no variable of the object: they are [1] to [10]", var + 1);
			so->varsTable[var] = (int16)value;
		}
		break;
	case kParserTokenCoord:
		getNextToken_Coord(s, &so->xInit, &so->yInit);
		break;
	case kParserTokenAddCoordX:
		so->xInit = addWrapped(so->xInit, getNextToken_Int(s));
		break;
	case kParserTokenAddCoordY:
		so->yInit = addWrapped(so->yInit, getNextToken_Int(s));
		break;
	case kParserTokenCoordX:
		so->xInit = (int16)getNextToken_Int(s);
		break;
	case kParserTokenCoordY:
		so->yInit = (int16)getNextToken_Int(s);
		break;
	case kParserTokenDepth:
		so->zInit = (int16)getNextToken_Int(s);
		break;
	// The text counts motions and frames from 1.
	case kParserTokenMove:
		so->motionNum = (int16)fromOneBased(getNextToken_Int(s));
		so->motionFrameNum = 0;
		break;
	case kParserTokenCel:
		so->motionNum = (int16)fromOneBased(getNextToken_Int(s));
		so->motionFrameNum = (int16)fromOneBased(getNextToken_Int(s));
		break;
	case kParserTokenMirror:
		switch (getNextToken(s)) {
		case kParserTokenNo:
			so->flipInit = 0;
			break;
		case kParserTokenX:
			so->flipInit = 1;
			break;
		case kParserTokenY:
			so->flipInit = 2;
			break;
		case kParserTokenXY:
			so->flipInit = 3;
			break;
		default:
			reportReason("\"%.40s\" is no mirror mode; Mirror is followed by No, X, Y or XY", _currentTokenStr);
			error("Unexpected mirror mode %s", _currentTokenStr);
			break;
		}
		break;
	case kParserTokenInit:
		switch (getNextToken(s)) {
		case kParserTokenNoInit:
			so->mode = 0;
			break;
		case kParserTokenSimple:
			so->mode = 1;
			break;
		case kParserTokenRandom:
			so->mode = 2;
			so->modeRndMul = (int16)getNextToken_Int(s);
			break;
		case kParserTokenPut:
			so->mode = 3;
			break;
		default:
			reportReason("\"%.40s\" is no init mode; Init is followed by NoInit, Simple, Random N or Put", _currentTokenStr);
			error("Unexpected init mode %s", _currentTokenStr);
			break;
		}
		break;
	case kParserTokenLoadStatus: {
			const int index = getNextToken_ArrayIndex(s);
			const SceneObjectStatus &status = derefSceneObjectStatus(index);
			// The table comes from a save slot as much as from this game's
			// scripts: an entry that names no motion or frame of this object
			// would fail its activation and end the game, so it is left out
			// and the object starts as the scene says.
			const char *misfit = statusMisfit(this, *so, status);
			if (misfit) {
				warning("Object status %d ignored for object '%.20s': its %s is not in this scene", index + 1, so->name, misfit);
				break;
			}
			so->xInit = status.x;
			so->yInit = status.y;
			so->zInit = status.z;
			so->motionNum = status.motionNum;
			so->motionFrameNum = status.frameNum;
			so->flipInit = status.flip;
		}
		break;
	default:
		reportUnknownWord(kObjectKeywords);
		error("Unexpected token %d state %d", token, _currentState);
		break;
	}
}

void Game::parseSCN(const char *fileName, const char *asker) {
	debug(DBG_GAME, "Game::parseSCN()");
	FileHolder fp(_fs, fileName, asker);
	if (!fp.isOpen()) {
		// Reported by the lookup; a scene cannot be built without its description.
		throw CheckFailure{ "Unable to open scene description" };
	}
	SceneTextHolder text(this);
	_sceneDescriptionSize = fp->size();
	_sceneDescriptionBuffer = (char *)malloc(_sceneDescriptionSize + 1);
	if (!_sceneDescriptionBuffer) {
		error("Unable to allocate %d bytes", _sceneDescriptionSize + 1);
		throw CheckFailure{ "Unable to allocate %d bytes" };
	}
	const uint32 textSize = fp->read(_sceneDescriptionBuffer, _sceneDescriptionSize);
	_sceneDescriptionBuffer[textSize] = 0;
	// Every report of the parse, and of the loaders it calls, names the line.
	_currentTokenStr = 0;
	TextPlace place(fileName, _sceneDescriptionBuffer, textSize, &_currentTokenStr);
	ReportPlaceScope placeScope(&place);
	_currentPlace = &place;
	_lastMistake = 0;
	stringStripComments(_sceneDescriptionBuffer);

	_sceneNumber = 0;
	_currentSceneObject = 0;
	// Save files keep the variables as they were when the scene was entered.
	memcpy(_defaultVarsTable, _varsTable, sizeof(_varsTable));
	_currentState = kParserStateDef;
	_stopParsing = false;
	int anim = 0;
	bool loading = false;
	char *s = _sceneDescriptionBuffer;
	while (s) {
		int token = getNextToken(&s);
		bool tested = false;
		bool failed = false;
		// Once a test fails, the rest of the line is not read: the operands
		// of later tests are never evaluated.
		while (token == kParserTokenGlobalMemory) {
			tested = true;
			if (!failed && !parseToken_GlobalMemory(&s)) {
				failed = true;
			}
			token = getNextToken(&s);
		}
		if (tested) {
			if (failed) {
				if (s) {
					stringNextTokenEOL(&s);
				}
				continue;
			}
			if (token != kParserTokenThen) {
				error("Unexpected token %d", token);
			}
			token = getNextToken(&s);
		}
		if (token == kParserTokenEOS) {
			// The text ended before "End".
			reportReason("the text ends before its End line; each section ends with its own closing keyword (MoviesEnd, SceneEnd, BoxEnd, BagEnd, ObjectEnd)");
			error("Unexpected token %d state %d", token, _currentState);
			break;
		}
		switch (_currentState) {
		case kParserStateDef:
			parse_TopLevel(&s, token);
			break;
		case kParserStateMovies:
			parse_Movies(token, &anim, &loading);
			break;
		case kParserStateBag:
			parse_BagObject(&s, token);
			break;
		case kParserStateScene:
			parse_SceneCondition(&s, token);
			break;
		case kParserStateObject:
		case kParserStateNewObject:
			parse_Object(&s, token, anim);
			break;
		case kParserStateBox:
			parse_BoxDescription(&s, token);
			break;
		}
		if (_stopParsing) {
			break;
		}
	}
}
