// The dialogue screen: a nested loop over the darkened scene, a framed and
// animated portrait and the choices of the current step of a DLG file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/game.h"
#include "resources/decoder.h"
#include "screens/dialogue_local.h"

enum {
	kFrameImageHeaderSize = 4,
	kPortraitFrameHeaderSize = 10,
	kSprSignature = 0x3553,
	// _tempDecodeBuffer holds the frame image first, a portrait frame after it.
	kFrameImageCapacity = 25000,
	kPortraitOffset = 25000,
	kPortraitCapacity = 40535,
	kPackedImagePrefixSize = 2,
	kPortraitLeft = 0,
	kPortraitRight = 1,
	kClosingAnimation = 2,
	// An "End" with this result plays the closing animation instead of ending at once.
	kClosingAnimationResult = 100,
	kBlank = 32,
	kSpeechPlay = 3,
	kSpeechStop = 6,
	kSpeechEnded = 22
};

static const char *kDialogueMusic = "..\\midi\\sadialog.mid";
static const char *kFrameSpriteFile = "..\\wgp\\frame.spr";
static const char *kClosingAnimationFile = "..\\wgp\\kiss.spr";

static const Rect _dialogueBackgroundRect = { 0, 0, kGameScreenWidth, kGameScreenHeight };

static int imageWidth(const uint8 *image) {
	return READ_LE_UINT16(image) + 1;
}

static int imageHeight(const uint8 *image) {
	return READ_LE_UINT16(image + 2) + 1;
}

bool expandDialogueImage(const uint8 *stream, uint32 size, uint8 *dst, uint32 capacity) {
	uint32 outputSize, inputSize;
	if (!stream || !lzssStreamHeader(stream, size, &outputSize, &inputSize) || outputSize > capacity) {
		return false;
	}
	if (outputSize < kFrameImageHeaderSize || decodeLzss(stream, size, dst, capacity) < 0) {
		return false;
	}
	const unsigned long long pixels = (unsigned long long)imageWidth(dst) * imageHeight(dst);
	return pixels + kFrameImageHeaderSize <= outputSize;
}

uint8 findBestMatchingColor(const uint8 *palette, uint32 color) {
	const int r = color & 0xFF;
	const int g = (color >> 8) & 0xFF;
	const int b = (color >> 16) & 0xFF;
	int best = 0;
	int bestDistance = 0x7FFFFFFF;
	for (int i = 0; i < 256; ++i) {
		const uint8 *entry = palette + i * 4;
		const int db = entry[0] - b;
		const int dg = entry[1] - g;
		const int dr = entry[2] - r;
		const int distance = dr * dr + dg * dg + db * db;
		if (distance < bestDistance) {
			bestDistance = distance;
			best = i;
		}
	}
	return (uint8)best;
}

// Each set bit of a glyph row is a 2x2 block; rows and columns outside the
// picture are left out.
void drawChar(uint8 *picture, int w, int h, int x, int y, uint8 c, uint8 color) {
	const uint16 *glyph = &Game::_fontData[c * 16];
	for (int j = 0; j < kDialogueTextLineHeight; ++j) {
		const uint16 bits = glyph[j / 2];
		const int py = y + j;
		if (bits == 0 || py < 0 || py >= h) {
			continue;
		}
		uint8 *row = picture + (h - 1 - py) * w;
		for (int b = 0; b < 16; ++b) {
			if ((bits & (1 << b)) == 0) {
				continue;
			}
			const int px = x + 2 * b;
			if (px >= 0 && px < w) {
				row[px] = color;
			}
			if (px + 1 >= 0 && px + 1 < w) {
				row[px + 1] = color;
			}
		}
	}
}

// A line breaks at its last blank once its width passes the limit; the width
// then counts from that blank on. The blank is remembered across breaks, so
// a word longer than a line records its blank again, or no blank at all: the
// drawing can never reach such a break nor any after it, and they are not kept.
// With no breaks to fill, the breaks are only counted, however many there are.
static int findTextBreaks(const uint8 *text, int limit, int *breaks) {
	int substringCount = 0;
	int sum = 0;
	int lastBlank = -1;
	int sumAtLastBlank = 0;
	int previousBreak = -1;
	for (int i = 0; text[i] != 0; ++i) {
		sum += Game::_fontCharWidth[text[i]] + 1;
		if (sum > limit) {
			if (lastBlank < 0 || (substringCount > 0 && lastBlank <= previousBreak)) {
				break;
			}
			if (breaks) {
				if (substringCount >= kDialogueMaxTextBreaks) {
					reportReason("this line takes %d rows of the text area (%d font pixels wide); a line may take %d: shorten it, or make it two entries",
						1 + findTextBreaks(text, limit, 0), limit, 1 + kDialogueMaxTextBreaks);
				}
				checkCondition(substringCount < kDialogueMaxTextBreaks, "substringCount < 8");
				breaks[substringCount] = lastBlank;
			}
			++substringCount;
			previousBreak = lastBlank;
			sum -= sumAtLastBlank;
		}
		if (text[i] == kBlank) {
			lastBlank = i;
			sumAtLastBlank = sum;
		}
	}
	return substringCount;
}

int layoutDialogueText(const uint8 *text, int limit, int *breaks) {
	return findTextBreaks(text, limit, breaks);
}

static void saySpeech(Game &g, int line);

void Game::setupDialog(const char *dialogId) {
	debug(DBG_DIALOGUE, "Game::setupDialog('%s')", dialogId);
	_dialogueSpriteIndex = (dialogId[0] == 'J' || dialogId[0] == 'j') ? kPortraitLeft : kPortraitRight;
	_dialogueSpeechIndex = 0;
	_dialogueChoiceCounter = 0;
	for (int i = 0; i < _dialogueChoiceSize; ++i) {
		const DialogueChoice &dc = _dialogueChoiceData[i];
		if (strcmp(dc.id, dialogId) != 0) {
			continue;
		}
		CHECK_WHY(_dialogueChoiceCounter < NUM_DIALOG_CHOICES, "step '%s' has more than %d lines (entries of that ID)", dialogId, (int)NUM_DIALOG_CHOICES);
		const int n = _dialogueChoiceCounter;
		_dialogueChoiceGotoFlag[n] = dc.gotoFlag;
		_dialogueChoiceNextId[n] = dc.nextId;
		_dialogueChoiceSpeechSoundFile[n] = dc.speechSoundFile;
		_dialogueChoiceText[n] = dc.text;
		debug(DBG_DIALOGUE, "Add dialog choice goto %d nextId %s speechSoundFile %s text \"%s\"", dc.gotoFlag, dc.nextId, dc.speechSoundFile, dc.text);
		++_dialogueChoiceCounter;
	}
	// A single line is said without waiting for the player.
	if (_dialogueChoiceCounter == 1) {
		saySpeech(*this, 0);
		_dialogueChoiceSelected = 1;
	}
}

// Who named a file the dialogue loads, for the line after its report when it
// is missing: the request's texts lie in the script block of the animation
// whose script asked for the dialogue.
void describeDialogueAsker(const Game &g, const char *what, char *buf, size_t size) {
	const uintptr_t id = (uintptr_t)g._scriptDialogId;
	const char *animation = 0;
	for (int i = 0; i < g._animationsCount && !animation; ++i) {
		const SceneAnimation &sa = g._animationsTable[i];
		const uintptr_t start = (uintptr_t)sa.scriptData;
		if (sa.scriptData && id >= start && id < start + sa.scriptSize) {
			animation = sa.name;
		}
	}
	if (animation) {
		snprintf(buf, size, "the dialogue '%s' that a script of '%.*s' starts names it as %s", g._scriptDialogId ? g._scriptDialogId : "",
			(int)sizeof(g._animationsTable[0].name), animation, what);
	} else {
		snprintf(buf, size, "the dialogue '%s' names it as %s", g._scriptDialogId ? g._scriptDialogId : "", what);
	}
}

namespace {

// A place told in words before the report: who asked for what follows.
class AskerPlace : public ReportPlace {
public:
	explicit AskerPlace(const char *text) : _text(text) {}
	void describe(char *buf, int size) const override { snprintf(buf, size, "%s", _text); }

private:
	const char *_text;
};

} // namespace

// Says line `line` (from 0) of the current step; a sound that cannot be
// played is followed by the dialogue that names it.
static void saySpeech(Game &g, int line) {
	char what[64];
	snprintf(what, sizeof(what), "the speech of line %d of a step of its file", line + 1);
	char asker[256];
	describeDialogueAsker(g, what, asker, sizeof(asker));
	const AskerPlace place(asker);
	const ReportPlaceScope placeScope(&place);
	g.win16_sndPlaySound(kSpeechPlay, g._dialogueChoiceSpeechSoundFile[line]);
}

void Game::loadDialogueSprite(int spr) {
	debug(DBG_DIALOGUE, "Game::loadDialogueSprite(%d)", spr);
	CHECK(spr >= 0 && spr < kDialogueSpriteCount);
	const char *fileName = (spr == kPortraitLeft) ? _scriptDialogSprite1 : (spr == kPortraitRight) ? _scriptDialogSprite2 : kClosingAnimationFile;
	_dialogueSpriteFrameCountTable[spr] = 0;
	_dialogueSpriteCurrentFrameTable[spr] = 0;
	char asker[256];
	if (spr == kClosingAnimation) {
		snprintf(asker, sizeof(asker), "every dialogue loads it when it starts, as the closing animation of an End 100 (dialogue/kiss.spr.txt)");
	} else {
		describeDialogueAsker(*this, spr == kPortraitLeft ? "the first speaker's portrait" : "the second speaker's portrait", asker, sizeof(asker));
	}
	FileHolder fp(_fs, fileName, asker);
	if (!fp.isOpen()) {
		return;
	}
	const uint16 signature = fp->readUint16LE();
	if (signature != kSprSignature) {
		error("Invalid spr format %X", signature);
	}
	// Only the file's first motion is read.
	const int n = fp->readUint16LE();
	CHECK_WHY(n <= kDialogueSpriteFrames, "%s: a portrait's first motion holds at most %d frames, not %d", fileName, (int)kDialogueSpriteFrames, n);
	int count = 0;
	while (count < n && !fp->ioErr()) {
		const uint16 len = fp->readUint16LE();
		const uint32 blockSize = len + kPortraitFrameHeaderSize;
		uint8 *block = (uint8 *)malloc(blockSize);
		if (!block) {
			// The slot stays empty; the frames after it are still found.
			fp->seek(blockSize, SEEK_CUR);
		} else if (fp->read(block, blockSize) != blockSize) {
			free(block);
			break;
		}
		_dialogueSpriteDataTable[spr][count] = block;
		_dialogueSpriteDataSizeTable[spr][count] = len;
		++count;
	}
	if (count < n) {
		error("Portrait file '%s' ends after %d of its %d frames", fileName, count, n);
	}
	_dialogueSpriteFrameCountTable[spr] = count;
}

void Game::freeDialogueSprites() {
	for (int i = 0; i < kDialogueSpriteCount; ++i) {
		for (int j = 0; j < kDialogueSpriteFrames; ++j) {
			free(_dialogueSpriteDataTable[i][j]);
			_dialogueSpriteDataTable[i][j] = 0;
			_dialogueSpriteDataSizeTable[i][j] = 0;
		}
		_dialogueSpriteFrameCountTable[i] = 0;
		_dialogueSpriteCurrentFrameTable[i] = 0;
	}
}

// The scene as last shown: every object drawn with the fields its tick
// started with, masks included, then darkened.
void Game::redrawDialogueBackground() {
	debug(DBG_DIALOGUE, "Game::redrawDialogueBackground()");
	drawSceneObjects(true);
	presentWorkingPicture();
	const Rect &r = _dialogueBackgroundRect;
	_stub->darkenRect(r.x, r.y, r.w, r.h);
	restoreDialogueBackground();
}

void Game::restoreDialogueBackground() {
	// Objects in state 2 stay in the working picture: they are drawn the same way every time.
	for (int i = 0; i < _sceneObjectsCount; ++i) {
		const SceneObject &so = _sceneObjectsTable[i];
		if (so.statePrev != 1) {
			continue;
		}
		const SceneObjectFrame &frame = derefSceneObjectFrame(so.frameNumPrev);
		const int row = (int16)(_bitmapBuffer1.h - so.yPrev - frame.hdr.h + 1);
		copyBufferToBuffer(so.xPrev, row, frame.hdr.w, frame.hdr.h, &_bitmapBuffer3, &_bitmapBuffer1);
	}
}

const uint8 *Game::expandDialogueFrame() {
	uint8 *frameImage = _tempDecodeBuffer;
	const bool frameExpanded = _dialogueFrameSpriteDataSize > kPackedImagePrefixSize &&
		expandDialogueImage(_dialogueFrameSpriteData + kPackedImagePrefixSize, _dialogueFrameSpriteDataSize - kPackedImagePrefixSize, frameImage, kFrameImageCapacity);
	if (!frameExpanded) {
		reportReason("'%s' does not unpack into the %d bytes the dialogue screen keeps for the portrait frame: a frame of W x H pixels takes "
			"W x H + 4 bytes (at most 158 x 158 for a square one), or the file is damaged", kFrameSpriteFile, (int)kFrameImageCapacity);
	}
	checkCondition(frameExpanded, "The expanded frame image must fit in the first 25000 bytes of _tempDecodeBuffer");
	return frameImage;
}

// The block of the portrait frame shown next; null when there is none.
static const uint8 *currentPortraitBlock(const Game &g, int num) {
	const int frame = g._dialogueSpriteCurrentFrameTable[num];
	if (frame < 0 || frame >= g._dialogueSpriteFrameCountTable[num]) {
		return 0;
	}
	return g._dialogueSpriteDataTable[num][frame];
}

Rect Game::expandPortrait(int num, const uint8 *block, uint16 size, const Rect &frameRect) {
	uint8 *portrait = _tempDecodeBuffer + kPortraitOffset;
	const bool portraitExpanded = expandDialogueImage(block, size, portrait, kPortraitCapacity);
	if (!portraitExpanded) {
		const char *fileName = (num == kPortraitLeft) ? _scriptDialogSprite1 : (num == kPortraitRight) ? _scriptDialogSprite2 : kClosingAnimationFile;
		reportReason("frame %d of '%s' does not unpack into the %d bytes the dialogue screen keeps for a portrait: a frame of W x H pixels "
			"takes W x H + 4 bytes (at most 201 x 201 for a square one), or the file is damaged", _dialogueSpriteCurrentFrameTable[num] + 1,
			fileName ? fileName : "", (int)kPortraitCapacity);
	}
	checkCondition(portraitExpanded, "An expanded portrait frame must fit in the 40535 bytes from offset 25000 of _tempDecodeBuffer");
	const int ws = imageWidth(portrait);
	const int hs = imageHeight(portrait);
	const Rect r = { frameRect.x + (frameRect.w - ws) / 2, frameRect.y + (frameRect.h - hs) / 2, ws, hs };
	return r;
}

// Without frames the counter stays at 0, so a closing animation without frames ends at once.
static void advancePortraitFrame(Game &g, int num) {
	int &frame = g._dialogueSpriteCurrentFrameTable[num];
	++frame;
	if (frame >= g._dialogueSpriteFrameCountTable[num]) {
		frame = 0;
	}
}

void Game::redrawDialogueSprite(int num) {
	debug(DBG_DIALOGUE, "Game::redrawDialogueSprite(%d)", num);
	CHECK(num >= 0 && num < kDialogueSpriteCount);
	const uint8 *frameImage = expandDialogueFrame();
	const int wf = imageWidth(frameImage);
	const int hf = imageHeight(frameImage);
	int x;
	switch (num) {
	case kPortraitLeft:
		x = 13;
		_dialogueTextRect.x = wf + 23;
		break;
	case kPortraitRight:
		x = 627 - wf;
		_dialogueTextRect.x = 10;
		break;
	default:
		x = (kGameScreenWidth - wf) / 2;
		_dialogueTextRect.x = 0;
		break;
	}
	const int y = (kGameScreenHeight - hf) / 2;
	_dialogueTextRect.y = 10;
	_dialogueTextRect.w = 617 - wf;
	_dialogueTextRect.h = 460;
	_stub->copyRect(x, y, wf, hf, frameImage + kFrameImageHeaderSize, wf, false);
	DialogueShown &shown = _dialogueShown;
	shown.frameRect = { x, y, wf, hf };
	shown.portraitRect = { 0, 0, 0, 0 };
	shown.portraitBlock = 0;
	shown.portraitBlockSize = 0;
	const uint8 *block = currentPortraitBlock(*this, num);
	// A slot left empty by a failed allocation shows the frame image alone.
	if (block) {
		const int frame = _dialogueSpriteCurrentFrameTable[num];
		const Rect r = expandPortrait(num, block, _dialogueSpriteDataSizeTable[num][frame], shown.frameRect);
		_stub->copyRect(r.x, r.y, r.w, r.h, _tempDecodeBuffer + kPortraitOffset + kFrameImageHeaderSize, r.w, false);
		shown.portraitRect = r;
		shown.portraitBlock = block;
		shown.portraitBlockSize = _dialogueSpriteDataSizeTable[num][frame];
	}
	advancePortraitFrame(*this, num);
}

// Line k of a choice text, starting at row y of the text area; a line that
// starts too low to be drawn shows nothing.
static void noteLine(Game::DialogueTextLines *lines, int y, int h, const uint8 *text, int k, uint8 colour) {
	const int line = y / kDialogueTextLineHeight;
	if (y + kDialogueTextLineHeight >= h || line >= Game::kDialogueTextLines || !text || text[0] == 0) {
		return;
	}
	lines->text[line] = (const char *)text;
	lines->number[line] = k;
	lines->colour[line] = colour;
}

static void rememberShownChoices(Game &g) {
	Game::DialogueShown &shown = g._dialogueShown;
	shown.choiceCounter = g._dialogueChoiceCounter;
	for (int i = 0; i < g._dialogueChoiceCounter; ++i) {
		shown.choiceText[i] = g._dialogueChoiceText[i];
	}
	shown.speechIndex = g._dialogueSpeechIndex;
}

static bool sameChoicesAsShown(const Game &g) {
	const Game::DialogueShown &shown = g._dialogueShown;
	if (shown.choiceCounter != g._dialogueChoiceCounter || shown.speechIndex != g._dialogueSpeechIndex) {
		return false;
	}
	for (int i = 0; i < g._dialogueChoiceCounter; ++i) {
		if (shown.choiceText[i] != g._dialogueChoiceText[i]) {
			return false;
		}
	}
	return true;
}

// Equal streams expand to the same image: a portrait that holds still over
// several frames is not expanded nor drawn again. The frame headers after
// the streams differ, and are not shown.
static bool samePortraitBlock(const Game::DialogueShown &shown, const uint8 *block, uint16 size) {
	if (block == shown.portraitBlock) {
		return true;
	}
	return block && shown.portraitBlock && size == shown.portraitBlockSize && memcmp(block, shown.portraitBlock, size) == 0;
}

static bool sameRect(const Rect &a, const Rect &b) {
	return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

static bool overlap(int a1, int a2, int b1, int b2) {
	return a1 < b2 && b1 < a2;
}

// Whether two rectangles share a pixel of the picture, or a pixel of the
// half-size screen their presentations write.
static bool meetingRects(const Rect &a, const Rect &b) {
	const bool picture = overlap(a.x, a.x + a.w, b.x, b.x + b.w) && overlap(a.y, a.y + a.h, b.y, b.y + b.h);
	const bool screen = overlap(a.x / 2, a.x / 2 + a.w / 2, b.x / 2, b.x / 2 + b.w / 2) &&
		overlap(a.y / 2, a.y / 2 + a.h / 2, b.y / 2, b.y / 2 + b.h / 2);
	return picture || screen;
}

// Whether the presentation of `outer`, made first, samples pixels of
// `inner` (well inside it) only where the presentation of `inner` writes
// over it: on an axis where inner starts on an odd pixel or is odd-sized,
// outer must start on an odd pixel too, and not both.
static bool presentedUnder(const Rect &inner, const Rect &outer) {
	return (inner.x & 1) + (inner.w & 1) <= (outer.x & 1) && (inner.y & 1) + (inner.h & 1) <= (outer.y & 1);
}

// Clipping would shift what the copy shows.
static bool onScreen(const Rect &r) {
	return r.x >= 0 && r.y >= 0 && r.x + r.w <= kGameScreenWidth && r.y + r.h <= kGameScreenHeight;
}

// Inside with two pixels to spare on every side: the whole screen's
// presentation, sampling even pixels, then never reaches the inner one.
static bool wellInside(const Rect &inner, const Rect &outer) {
	return inner.x >= outer.x + 2 && inner.y >= outer.y + 2 && inner.x + inner.w <= outer.x + outer.w - 2 &&
		inner.y + inner.h <= outer.y + outer.h - 2;
}

void Game::redrawDialogueTexts() {
	debug(DBG_DIALOGUE, "Game::redrawDialogueTexts()");
	const int w = _dialogueTextRect.w;
	const int h = _dialogueTextRect.h;
	DialogueShown &shown = _dialogueShown;
	// Unknown until drawn: an update that fails here tries again.
	shown.choiceCounter = -1;
	if (w <= 0 || h <= 0) {
		// A frame image wider than the text area leaves no room for the texts.
		rememberShownChoices(*this);
		return;
	}
	DialogueTextLines lines;
	const uint8 *picture = drawDialogueTextPicture(&lines);
	if (!picture) {
		return;
	}
	const Rect &t = _dialogueTextRect;
	// The rows below the last line drawn are transparent. Where the text
	// area is presented with the same sampling as the whole screen before
	// it, and nothing presented in between meets it, they need not be copied.
	const bool samePresentation = ((t.x | t.y) & 1) == 0 && !meetingRects(shown.frameRect, t) && !meetingRects(shown.portraitRect, t);
	const int rows = samePresentation ? MIN(_dialogueTextPictureRows, h) : h;
	if (rows > 0) {
		_stub->copyRect(t.x, t.y, w, rows, picture + (h - rows) * w, w, true);
	}
	shown.lines = lines;
	rememberShownChoices(*this);
}

uint8 *Game::drawDialogueTextPicture(DialogueTextLines *lines) {
	const int w = _dialogueTextRect.w;
	const int h = _dialogueTextRect.h;
	for (int i = 0; i < kDialogueTextLines; ++i) {
		lines->text[i] = 0;
		lines->number[i] = 0;
		lines->colour[i] = 0;
	}
	int breaks[NUM_DIALOG_CHOICES][kDialogueMaxTextBreaks];
	int breaksCount[NUM_DIALOG_CHOICES];
	for (int i = 0; i < _dialogueChoiceCounter; ++i) {
		const uint8 *text = (const uint8 *)_dialogueChoiceText[i];
		breaksCount[i] = text ? layoutDialogueText(text, w / 2, breaks[i]) : 0;
	}
	uint8 *picture = dialogueTextPicture(w, h);
	if (!picture) {
		error("Unable to allocate the dialogue text picture (%d bytes)", w * h);
		return 0;
	}
	const uint8 *palette = _bitmapBuffer0 + kOffsetBitmapPalette;
	const uint8 selectedColor = findBestMatchingColor(palette, _selectedDialogueChoiceColor);
	const uint8 unselectedColor = findBestMatchingColor(palette, _unselectedDialogueChoiceColor);
	int y = 0;
	for (int i = 0; i < _dialogueChoiceCounter; ++i) {
		const uint8 color = (i == _dialogueSpeechIndex) ? selectedColor : unselectedColor;
		const uint8 *text = (const uint8 *)_dialogueChoiceText[i];
		int x = 0;
		int k = 0;
		noteLine(lines, y, h, text, k, color);
		for (int j = 0; text && text[j] != 0; ++j) {
			if (k < breaksCount[i] && breaks[i][k] == j) {
				++k;
				y += kDialogueTextLineHeight;
				x = 0;
				noteLine(lines, y, h, text, k, color);
				continue;
			}
			if (y + kDialogueTextLineHeight >= h) {
				break;
			}
			drawChar(picture, w, h, 2 * x, y, text[j], color);
			_dialogueTextPictureRows = MAX(_dialogueTextPictureRows, y + (int)kDialogueTextLineHeight);
			x += _fontCharWidth[text[j]] + 1;
		}
		y += kDialogueTextLineHeight;
	}
	return picture;
}

bool Game::redrawDialogueChoices() {
	const Rect &t = _dialogueTextRect;
	const SceneBitmap &scene = _bitmapBuffer1;
	// The scene's rows are copied from the working picture as it is shown: at its place, 640 x 480.
	if (t.w <= 0 || t.h <= 0 || t.h > kDialogueTextLines * (int)kDialogueTextLineHeight || !onScreen(t) ||
		scene.w + 1 != kGameScreenWidth || scene.h + 1 != kGameScreenHeight || scene.pitch != kGameScreenWidth) {
		return false;
	}
	DialogueTextLines lines;
	const uint8 *picture = drawDialogueTextPicture(&lines);
	if (!picture) {
		return false;
	}
	DialogueShown &shown = _dialogueShown;
	int first = -1, last = -1;
	for (int i = 0; i < kDialogueTextLines; ++i) {
		if (lines.text[i] != shown.lines.text[i] || lines.number[i] != shown.lines.number[i] || lines.colour[i] != shown.lines.colour[i]) {
			first = (first < 0) ? i : first;
			last = i;
		}
	}
	if (first >= 0) {
		// Lines start on even rows of the text area, which keeps the band's
		// presentation sampling the pixels the whole area's does.
		const int top = first * kDialogueTextLineHeight;
		const int rows = MIN((last + 1) * (int)kDialogueTextLineHeight, t.h) - top;
		const int y = t.y + top;
		drawSceneObjects(true);
		_stub->copyRect(t.x, y, t.w, rows, scene.bits + (kGameScreenHeight - y - rows) * scene.pitch + t.x, scene.pitch, false);
		_stub->darkenRect(t.x, y, t.w, rows);
		restoreDialogueBackground();
		_stub->copyRect(t.x, y, t.w, rows, picture + (t.h - top - rows) * t.w, t.w, true);
	}
	shown.lines = lines;
	rememberShownChoices(*this);
	return true;
}

uint8 *Game::dialogueTextPicture(int w, int h) {
	if (_dialogueTextPicture && w == _dialogueTextPictureW && h == _dialogueTextPictureH) {
		// Stored bottom-up: the top rows are the last ones.
		const int rows = MIN(_dialogueTextPictureRows, h);
		memset(_dialogueTextPicture + (size_t)(h - rows) * w, 0, (size_t)rows * w);
	} else {
		freeDialogueTextPicture();
		_dialogueTextPicture = (uint8 *)calloc((size_t)w * h, 1);
		if (!_dialogueTextPicture) {
			return 0;
		}
		_dialogueTextPictureW = w;
		_dialogueTextPictureH = h;
	}
	_dialogueTextPictureRows = 0;
	return _dialogueTextPicture;
}

void Game::freeDialogueTextPicture() {
	free(_dialogueTextPicture);
	_dialogueTextPicture = 0;
	_dialogueTextPictureW = 0;
	_dialogueTextPictureH = 0;
	_dialogueTextPictureRows = 0;
}

void Game::redrawDialogue() {
	const int num = _dialogueSpriteIndex;
	if (redrawDialogueChanges(num)) {
		return;
	}
	_dialogueShown.valid = false;
	redrawDialogueBackground();
	redrawDialogueSprite(num);
	if (num != kClosingAnimation) {
		redrawDialogueTexts();
	}
	_dialogueShown.spriteIndex = num;
	_dialogueShown.valid = true;
}

// The picture and its presentation must come out as the three steps would
// make them. A new portrait frame is drawn alone where it covers the old one
// exactly, well inside the frame image, which lies wholly on the screen and
// away from the texts; with the frame image under it again where that one's
// presentation samples the portrait's edges.
bool Game::redrawDialogueChanges(int num) {
	CHECK(num >= 0 && num < kDialogueSpriteCount);
	DialogueShown &shown = _dialogueShown;
	if (!shown.valid || shown.spriteIndex != num) {
		return false;
	}
	const bool newChoices = num != kClosingAnimation && !sameChoicesAsShown(*this);
	// The lines are drawn where the text area's presentation samples them
	// alone, whatever the portrait does.
	if (newChoices && (!onScreen(shown.frameRect) || meetingRects(shown.frameRect, _dialogueTextRect))) {
		return false;
	}
	const uint8 *block = currentPortraitBlock(*this, num);
	const uint16 size = block ? _dialogueSpriteDataSizeTable[num][_dialogueSpriteCurrentFrameTable[num]] : 0;
	if (!samePortraitBlock(shown, block, size)) {
		if (!block || !shown.portraitBlock) {
			return false;
		}
		const Rect &f = shown.frameRect;
		if (!wellInside(shown.portraitRect, f) || !onScreen(f) ||
			(num != kClosingAnimation && meetingRects(f, _dialogueTextRect))) {
			return false;
		}
		const Rect r = expandPortrait(num, block, size, f);
		if (!sameRect(r, shown.portraitRect)) {
			return false;
		}
		if (!presentedUnder(r, f)) {
			// Its presentation shows the new portrait's edges.
			const uint8 *frameImage = expandDialogueFrame();
			_stub->copyRect(f.x, f.y, f.w, f.h, frameImage + kFrameImageHeaderSize, f.w, false);
		}
		_stub->copyRect(r.x, r.y, r.w, r.h, _tempDecodeBuffer + kPortraitOffset + kFrameImageHeaderSize, r.w, false);
		shown.portraitBlock = block;
		shown.portraitBlockSize = size;
	}
	if (newChoices && !redrawDialogueChoices()) {
		// What was drawn above is drawn over by the whole screen.
		return false;
	}
	advancePortraitFrame(*this, num);
	return true;
}

// Carries out the selected choice once its speech has ended; false when the
// conversation is over.
static bool carryOutChoice(Game &g) {
	const int i = g._dialogueSpeechIndex;
	CHECK(i >= 0 && i < g._dialogueChoiceCounter);
	const char *nextId = g._dialogueChoiceNextId[i];
	snprintf(g._tempTextBuffer, sizeof(g._tempTextBuffer), "%s", nextId);
	g._dialogueChoiceSelected = 0;
	if (g._dialogueChoiceGotoFlag[i]) {
		g.setupDialog(nextId);
		return g._dialogueChoiceCounter != 0;
	}
	const int result = atoi(nextId);
	if (result == kClosingAnimationResult) {
		g._dialogueSpriteIndex = kClosingAnimation;
		return true;
	}
	g._dialogueEndedFlag = 1;
	g._lastDialogueEndedId = result;
	return false;
}

static void handleDialogueInput(Game &g, PlayerInput &pi) {
	if (pi.dirMask & PlayerInput::DIR_DOWN) {
		pi.dirMask &= ~PlayerInput::DIR_DOWN;
		if (!g._dialogueChoiceSelected && g._dialogueSpeechIndex < g._dialogueChoiceCounter - 1) {
			++g._dialogueSpeechIndex;
		}
	}
	if (pi.dirMask & PlayerInput::DIR_UP) {
		pi.dirMask &= ~PlayerInput::DIR_UP;
		if (!g._dialogueChoiceSelected && g._dialogueSpeechIndex > 0) {
			--g._dialogueSpeechIndex;
		}
	}
}

void Game::runDialogue() {
	playMusic(kDialogueMusic);
	checkCondition(_scriptDialogId && _scriptDialogFileName && _scriptDialogSprite1 && _scriptDialogSprite2, "A dialogue request names its step, its file and both speakers");
	CHECK(_tempDecodeBuffer && _bitmapBuffer0 && _bitmapBuffer1.bits && _bitmapBuffer3.bits);
	freeDialogueSprites();
	_dialogueShown.valid = false;
	_dialogueFrameSpriteData = loadFile(kFrameSpriteFile, 0, &_dialogueFrameSpriteDataSize,
		"every dialogue loads it when it starts, as the frame around the speaker's portrait (dialogue/frame.png)");
	for (int i = 0; i < kDialogueSpriteCount; ++i) {
		loadDialogueSprite(i);
	}
	loadDialogueData(_scriptDialogFileName);
	PlayerInput &pi = _stub->_pi;
	pi.dirMask = 0;
	pi.escape = false;
	pi.enter = false;
	if (_dialogueChoiceCounter == 0) {
		// Nothing to say or choose: like a step without choices reached by a
		// "Goto". A file that could not be read has been reported already.
		if (_loadDialogueDataState == 2) {
			warning("Dialogue '%s' has no step '%s'", _scriptDialogFileName, _scriptDialogId);
		}
		return;
	}
	bool over = false;
	while (!_stub->_quit && !over) {
		if (pi.pause) {
			pi.pause = false;
			// The talk goes on after a resume; a restore begun or a quit ends it.
			if (handlePausePanel() != kPauseResumed) {
				break;
			}
			// The panel covered the screen.
			_dialogueShown.valid = false;
		}
		handleDialogueInput(*this, pi);
		if (pi.escape) {
			pi.escape = false;
			break;
		}
		if (pi.enter) {
			pi.enter = false;
			if (_dialogueChoiceCounter >= 2 && !_dialogueChoiceSelected) {
				saySpeech(*this, _dialogueSpeechIndex);
				_dialogueChoiceSelected = 1;
			} else {
				// Lets a speech being said end at once.
				win16_sndPlaySound(kSpeechStop);
			}
		}
		if (_dialogueChoiceSelected && win16_sndPlaySound(kSpeechEnded) == 1 && !carryOutChoice(*this)) {
			break;
		}
		redrawDialogue();
		if (_dialogueSpriteIndex == kClosingAnimation && _dialogueSpriteCurrentFrameTable[kClosingAnimation] == 0) {
			// Its last frame was just drawn: it is still shown for one update.
			_dialogueEndedFlag = 1;
			over = true;
		}
		_stub->updateScreen();
		_stub->processEvents();
		_stub->sleep(kCycleDelay);
	}
}

void Game::handleDialogue() {
	debug(DBG_DIALOGUE, "Game::handleDialogue()");
	try {
		runDialogue();
	} catch (const CheckFailure &) {
		// Reported already: the conversation ends, the game goes on.
	}
	unloadDialogueData();
	free(_dialogueFrameSpriteData);
	_dialogueFrameSpriteData = 0;
	_dialogueFrameSpriteDataSize = 0;
	freeDialogueSprites();
	freeDialogueTextPicture();
	playMusic(_musicName);
	// Keys pressed during the conversation must not reach the scripts.
	memset(_keysPressed, 0, sizeof(_keysPressed));
}
