#include "engine/game.h"

// Copies at the same size only. srcY counts rows from the bottom of the
// bitmap, which is stored bottom-up; like copyRect, a cut never shifts the
// source. Negative destinations are left to the platform's clipping.
void Game::win16_stretchBits(SceneBitmap *bits, int srcHeight, int srcWidth, int srcY, int srcX, int dstHeight, int dstWidth, int dstY, int dstX) {
	debug(DBG_WIN16, "win16_stretchBits() %d,%d %d,%d", srcX, srcY, srcWidth, srcHeight);
	CHECK(srcWidth == dstWidth && srcHeight == dstHeight);
	// The source rectangle must lie inside the bitmap: nothing is read around it.
	CHECK(bits->bits != 0 && srcX >= 0 && srcY >= 0 && srcWidth >= 0 && srcHeight >= 0 && srcWidth <= bits->w + 1 - srcX && srcHeight <= bits->h + 1 - srcY);
	if (dstX >= kGameScreenWidth || dstY >= kGameScreenHeight) {
		return;
	}
	int w = dstWidth;
	if (dstX + w > kGameScreenWidth) {
		w = kGameScreenWidth - dstX;
	}
	int h = dstHeight;
	if (dstY + h > kGameScreenHeight) {
		h = kGameScreenHeight - dstY;
	}
	_stub->copyRect(dstX, dstY, w, h, bits->bits + srcY * bits->pitch + srcX, bits->pitch, false);
}
