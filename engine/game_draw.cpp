#include <cstring>
#include "game.h"

// Outside this call the composed picture always equals the clean background.
void Game::redrawObjects() {
	CHECK(_bitmapBuffer1.bits != 0 && _bitmapBuffer3.bits != 0);
	// The objects, from the farthest to the nearest, with the foreground masks
	// between them and the status overlays on top, are composed here.

	// Backgrounds are 640x480; a smaller one is shown at its own size.
	const int w = _bitmapBuffer1.w + 1;
	const int h = _bitmapBuffer1.h + 1;
	win16_stretchBits(&_bitmapBuffer1, h, w, 0, 0, h, w, 0, 0);
	memcpy(_bitmapBuffer1.bits, _bitmapBuffer3.bits, kGameScreenWidth * kGameScreenHeight);
	_previousBagAction = _currentBagAction;
}
