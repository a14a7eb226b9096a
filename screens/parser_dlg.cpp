// Dialogue files: a text of entries "id keyword nextId speechSoundFile -> text",
// cut in place into the entry table. Every string of the table points into
// _dialogueDescriptionBuffer and dies with it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/game.h"
#include "screens/dialogue_local.h"
#include "startup/str.h"
#include "startup/text_place.h"

// The scene parser has a token enumeration of its own with some of the same names.
namespace dlg {

enum ParserToken {
	kParserTokenGoto = 0,
	kParserTokenEnd = 1,
	kParserTokenThen = 2,
	kParserTokenEOS = 3,
	kParserTokenUnknown = 4
};

static const char *_tokensTable[] = { "Goto", "End", "->" };

static int _currentToken;
// The last token read, for the place of a report.
static const char *_currentTokenStr;

// A position already at the end gives an empty token and stays empty.
static char *nextToken(char **s) {
	char *token = *s ? stringNextToken(s) : const_cast<char *>("");
	_currentTokenStr = token;
	return token;
}

static int getNextToken(char **s) {
	const char *token = nextToken(s);
	_currentToken = kParserTokenUnknown;
	if (token[0] == 0) {
		_currentToken = kParserTokenEOS;
	} else {
		for (int i = 0; i < (int)ARRAYSIZE(_tokensTable); ++i) {
			if (strcmp(token, _tokensTable[i]) == 0) {
				_currentToken = i;
				break;
			}
		}
	}
	return _currentToken;
}

} // namespace dlg

void Game::parseDLG() {
	_dialogueChoiceSize = 0;
	char *s = _dialogueDescriptionBuffer;
	if (!s) {
		return;
	}
	while (s) {
		char *id = dlg::nextToken(&s);
		if (!s) {
			// A last token with nothing after it is not an entry.
			break;
		}
		// Checked once an entry is really there, so that a file of exactly
		// NUM_DIALOG_ENTRIES entries followed by blanks still loads.
		CHECK_WHY(_dialogueChoiceSize < NUM_DIALOG_ENTRIES, "a dialogue file holds at most %d entries", (int)NUM_DIALOG_ENTRIES);
		DialogueChoice *dc = &_dialogueChoiceData[_dialogueChoiceSize];
		memset(dc, 0, sizeof(DialogueChoice));
		dc->id = id;
		const int keyword = dlg::getNextToken(&s);
		if (keyword == dlg::kParserTokenGoto) {
			dc->gotoFlag = true;
		} else if (keyword != dlg::kParserTokenEnd) {
			reportReason("\"%.40s\" is neither Goto nor End; an entry is ID Goto|End NEXT SOUND -> TEXT (keywords keep their case)", dlg::_currentTokenStr);
			error("Unexpected token %d", keyword);
		}
		dc->nextId = dlg::nextToken(&s);
		dc->speechSoundFile = dlg::nextToken(&s);
		const int then = dlg::getNextToken(&s);
		if (then != dlg::kParserTokenThen) {
			reportReason("\"%.40s\" stands where \"->\" belongs; an entry is ID Goto|End NEXT SOUND -> TEXT", dlg::_currentTokenStr);
			error("Unexpected token %d", then);
		}
		if (!s) {
			// The text ends before the entry does: its missing fields cannot be read.
			warning("Dialogue entry '%s' is cut short by the end of the text", id);
			break;
		}
		dc->text = stringNextTokenEOL(&s);
		++_dialogueChoiceSize;
	}
}

void Game::unloadDialogueData() {
	debug(DBG_DIALOGUE, "Game::unloadDialogueData() %d", _loadDialogueDataState);
	if (_loadDialogueDataState == 2) {
		free(_dialogueDescriptionBuffer);
		_dialogueDescriptionBuffer = 0;
		_loadDialogueDataState = 1;
	}
	_dialogueDescriptionSize = 0;
	_dialogueChoiceSize = 0;
	_dialogueChoiceCounter = 0;
}

void Game::loadDialogueData(const char *filename) {
	debug(DBG_DIALOGUE, "Game::loadDialogueData(%s)", filename);
	if (_loadDialogueDataState != 0) {
		unloadDialogueData();
	} else {
		_loadDialogueDataState = 1;
	}
	_dialogueChoiceSize = 0;
	_dialogueChoiceCounter = 0;
	char asker[256];
	describeDialogueAsker(*this, "its file", asker, sizeof(asker));
	FileHolder fp(_fs, filename, asker);
	if (!fp.isOpen()) {
		return;
	}
	const uint32 size = fp->size();
	// A size that would overflow the terminator's byte is no dialogue text.
	_dialogueDescriptionBuffer = (size < 0x7FFFFFFF) ? (char *)malloc((size_t)size + 1) : 0;
	if (!_dialogueDescriptionBuffer) {
		return;
	}
	_loadDialogueDataState = 2;
	const uint32 count = fp->read(_dialogueDescriptionBuffer, size);
	_dialogueDescriptionBuffer[count] = 0;
	_dialogueDescriptionSize = (int)count;
	dlg::_currentTokenStr = 0;
	{
		TextPlace place(filename, _dialogueDescriptionBuffer, count, &dlg::_currentTokenStr);
		ReportPlaceScope placeScope(&place);
		stringStripComments(_dialogueDescriptionBuffer);
		parseDLG();
	}
	setupDialog(_scriptDialogId);
}
