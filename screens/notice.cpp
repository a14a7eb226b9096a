// The notices: one short line over the scene for a couple of seconds, telling
// the player what became of a save or a load.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include "engine/game.h"
#include "screens/dialogue_local.h"

enum {
	kNoticeBottomMargin = 8,
	kNoticePadding = 8
};

int dialogueTextWidth(const char *text) {
	int w = 0;
	for (const uint8 *c = (const uint8 *)text; *c; ++c) {
		w += 2 * (Game::_fontCharWidth[*c] + 1);
	}
	return w;
}

void drawDialogueText(uint8 *picture, int w, int h, int x, int y, const char *text, uint8 color) {
	for (const uint8 *c = (const uint8 *)text; *c; ++c) {
		drawChar(picture, w, h, x, y, *c, color);
		x += 2 * (Game::_fontCharWidth[*c] + 1);
	}
}

void Game::showNotice(const char *msg, ...) {
	va_list va;
	va_start(va, msg);
	vsnprintf(_noticeText, sizeof(_noticeText), msg, va);
	va_end(va);
	_noticeActive = true;
	_noticeUntil = _stub->getTimeStamp() + kNoticeMs;
}

// Centred at the foot of the screen on a darkened band, in the colour of a
// dialogue's chosen line. The frame under it is whole again the next tick.
void Game::drawNotice() {
	if (!_noticeActive) {
		return;
	}
	if ((int32)(_stub->getTimeStamp() - _noticeUntil) >= 0) {
		_noticeActive = false;
		return;
	}
	const int w = MIN(dialogueTextWidth(_noticeText), (int)kGameScreenWidth - 2 * kNoticePadding);
	const int h = kDialogueTextLineHeight;
	if (w <= 0 || !_bitmapBuffer0) {
		return;
	}
	uint8 *picture = (uint8 *)calloc((size_t)w * h, 1);
	if (!picture) {
		return;
	}
	const uint8 color = findBestMatchingColor(_bitmapBuffer0 + kOffsetBitmapPalette, _selectedDialogueChoiceColor);
	drawDialogueText(picture, w, h, 0, 0, _noticeText, color);
	const int x = (kGameScreenWidth - w) / 2;
	const int y = kGameScreenHeight - kNoticeBottomMargin - h;
	_stub->darkenRect(x - kNoticePadding, y, w + 2 * kNoticePadding, h);
	_stub->copyRect(x, y, w, h, picture, w, true);
	free(picture);
}
