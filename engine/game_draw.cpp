// Composition of the scene picture: the blitting primitives, the drawing
// order, the foreground masks between objects and the status overlays.
#include <cstdio>
#include <cstring>
#include "game.h"
#include "resources/decoder.h"

enum {
	kFrameImageHeaderSize = 4,
	kLastBoxGroupPasted = 9,
	kSceneNumberWithoutOverlays = -1000,
	kDemoSceneWithHiddenObject = 1,
	kDemoHiddenObjectPosition = 14,
	kBagActionShowObject = 3,
	kLifeBarLevels = 11,
	kLifeBarFrames = 12,
	kWeaponIcons = 14,
	kAmmoIconsPerRow = 5
};

enum {
	kVarDamage = 0,
	kVarSwordPanel = 1,
	kVarWeaponPanel = 2,
	kVarAmmunition = 3,
	kVarWeaponKind = 4
};

static int imageWidth(const uint8 *image) {
	return READ_LE_UINT16(image) + 1;
}

static int imageHeight(const uint8 *image) {
	return READ_LE_UINT16(image + 2) + 1;
}

// Whether size bytes hold the whole image their header announces.
static bool imageFits(const uint8 *image, uint32 size) {
	if (size < kFrameImageHeaderSize) {
		return false;
	}
	const unsigned long long pixels = (unsigned long long)imageWidth(image) * imageHeight(image);
	return pixels + kFrameImageHeaderSize <= size;
}

// Clips the run of len elements starting at *pos to the elements 0 .. last.
// Returns the length left, 0 or less when nothing is left; *skip is the
// number of leading elements that fell before 0.
static int clipRun(int *pos, int len, int last, int *skip) {
	*skip = 0;
	if (*pos < 0) {
		*skip = -*pos;
		len += *pos;
		*pos = 0;
	}
	if (*pos + len > last + 1) {
		len = last + 1 - *pos;
	}
	return len;
}

// The part of an image that lands inside a picture, in image coordinates
// (skipX, skipY) and picture coordinates (x, y).
struct ImageClip {
	int x, y, w, h;
	int skipX, skipY;
};

static bool clipImage(int x, int y, int imageW, int imageH, const SceneBitmap *dst, ImageClip *c) {
	c->x = x;
	c->y = y;
	c->w = clipRun(&c->x, imageW, dst->w, &c->skipX);
	c->h = clipRun(&c->y, imageH, dst->h, &c->skipY);
	return c->w > 0 && c->h > 0;
}

// The clipping shared by copyBufferToBuffer and drawBox. Unlike the columns,
// a rectangle starting on the last row is dropped: the rule games were
// authored against.
static bool clipRect(int *x, int *y, int *w, int *h, const SceneBitmap *src, const SceneBitmap *dst) {
	const int x2 = MIN(src->w, dst->w);
	const int y2 = MIN(src->h, dst->h);
	if (*w <= 0 || *h <= 0 || *y >= y2) {
		return false;
	}
	int skip;
	*w = clipRun(x, *w, x2, &skip);
	*h = clipRun(y, *h, y2, &skip);
	return *w > 0 && *h > 0;
}

void Game::drawObject(int x, int y, const uint8 *src, SceneBitmap *dst) {
	const int imageW = imageWidth(src);
	ImageClip c;
	if (!clipImage(x, y, imageW, imageHeight(src), dst, &c)) {
		return;
	}
	const uint8 *pixels = src + kFrameImageHeaderSize + c.skipY * imageW + c.skipX;
	uint8 *row = dst->bits + c.y * dst->pitch + c.x;
	for (int j = 0; j < c.h; ++j) {
		for (int i = 0; i < c.w; ++i) {
			if (pixels[i] != 0) {
				row[i] = pixels[i];
			}
		}
		pixels += imageW;
		row += dst->pitch;
	}
}

void Game::drawObjectVerticalFlip(int x, int y, const uint8 *src, SceneBitmap *dst) {
	const int imageW = imageWidth(src);
	ImageClip c;
	if (!clipImage(x, y, imageW, imageHeight(src), dst, &c)) {
		return;
	}
	// Picture column x + k shows image column imageW - 1 - k.
	const uint8 *pixels = src + kFrameImageHeaderSize + c.skipY * imageW + imageW - 1 - c.skipX;
	uint8 *row = dst->bits + c.y * dst->pitch + c.x;
	for (int j = 0; j < c.h; ++j) {
		for (int i = 0; i < c.w; ++i) {
			const uint8 color = *(pixels - i);
			if (color != 0) {
				row[i] = color;
			}
		}
		pixels += imageW;
		row += dst->pitch;
	}
}

void Game::copyBufferToBuffer(int x, int y, int w, int h, const SceneBitmap *src, SceneBitmap *dst) {
	if (!clipRect(&x, &y, &w, &h, src, dst)) {
		return;
	}
	const uint8 *s = src->bits + y * src->pitch + x;
	uint8 *d = dst->bits + y * dst->pitch + x;
	for (int j = 0; j < h; ++j) {
		memmove(d, s, w);
		s += src->pitch;
		d += dst->pitch;
	}
}

void Game::drawBox(int x, int y, int w, int h, const SceneBitmap *src, SceneBitmap *dst, int startColor, int endColor) {
	if (!clipRect(&x, &y, &w, &h, src, dst)) {
		return;
	}
	const uint8 *s = src->bits + y * src->pitch + x;
	uint8 *d = dst->bits + y * dst->pitch + x;
	for (int j = 0; j < h; ++j) {
		for (int i = 0; i < w; ++i) {
			const int color = s[i];
			if (color < startColor || color >= endColor) {
				d[i] = (uint8)color;
			}
		}
		s += src->pitch;
		d += dst->pitch;
	}
}

// The order of equal depths is the one this exact procedure gives: scenes
// rely on it, so it must not become a stable sort.
void Game::sortObjects() {
	const int n = _sceneObjectsCount;
	for (int i = 0; i < n; ++i) {
		_sortedSceneObjectsTable[i] = &_sceneObjectsTable[i];
	}
	for (int gap = n / 2; gap > 0; gap /= 2) {
		for (int i = gap; i < n; ++i) {
			for (int j = i - gap; j >= 0 && _sortedSceneObjectsTable[j]->z < _sortedSceneObjectsTable[j + gap]->z; j -= gap) {
				SWAP(_sortedSceneObjectsTable[j], _sortedSceneObjectsTable[j + gap]);
			}
		}
	}
}

// A mask covers screen rows y1 - 1 .. y2 - 1: the data is drawn against that
// placement, so it is kept.
void Game::redrawObjectBoxes(int previousObject, int currentObject) {
	debug(DBG_GAME, "Game::redrawObjectBoxes(%d, %d)", previousObject, currentObject);
	const int previousZ = _sortedSceneObjectsTable[previousObject]->z;
	const int currentZ = _sortedSceneObjectsTable[currentObject]->z;
	for (int i = 0; i <= kLastBoxGroupPasted; ++i) {
		for (int j = 0; j < _boxesCountTable[i]; ++j) {
			const Box &b = derefBox(i, j);
			if (b.state != 2 || previousZ < b.z) {
				continue;
			}
			if (previousObject != currentObject && currentZ >= b.z) {
				continue;
			}
			const int x = b.x1;
			const int row = _bitmapBuffer1.h + 1 - b.y2;
			const int w = b.x2 - b.x1 + 1;
			const int h = b.y2 - b.y1 + 1;
			if (b.endColor == 0) {
				copyBufferToBuffer(x, row, w, h, &_bitmapBuffer3, &_bitmapBuffer1);
			} else {
				// endColor - 1 colours stay transparent, not endColor: the
				// scenes' colour runs are authored against this.
				drawBox(x, row, w, h, &_bitmapBuffer3, &_bitmapBuffer1, b.startColor, b.startColor + b.endColor - 1);
			}
		}
	}
}

bool Game::expandImage(const uint8 *stream, uint32 streamSize, const char *name) {
	uint32 outputSize, inputSize;
	if (!lzssStreamHeader(stream, streamSize, &outputSize, &inputSize)) {
		error("The image of %s is shorter than its stream header announces", name);
		return false;
	}
	if (outputSize > kTempDecodeBufferSize) {
		error("The image of %s expands to %u bytes, more than the %d-byte decode buffer", name, outputSize, (int)kTempDecodeBufferSize);
		return false;
	}
	if (decodeLzss(stream, streamSize, _tempDecodeBuffer, kTempDecodeBufferSize) < 0) {
		// Reported by the decoder.
		return false;
	}
	if (!imageFits(_tempDecodeBuffer, outputSize)) {
		error("The image of %s holds fewer pixels than its header announces", name);
		return false;
	}
	return true;
}

void Game::drawImageAtScreenRow(int x, int y, const uint8 *image) {
	if (!image) {
		return;
	}
	drawObject(x, _bitmapBuffer1.h - y - (imageHeight(image) - 1), image, &_bitmapBuffer1);
}

// Images of the common files that are absent (null) are left out; so are
// images that the global variables would select outside their tables.
void Game::drawOverlays() {
	if (!_isDemo && _gameOver && _corvaneOvrData) {
		// Two bytes before the stream are not part of it.
		if (_corvaneOvrDataSize > 2 && expandImage(_corvaneOvrData + 2, _corvaneOvrDataSize - 2, "the game-over overlay")) {
			// Its bottom row goes on screen row 230.
			drawObject(93, _bitmapBuffer1.h - 230, _tempDecodeBuffer, &_bitmapBuffer1);
		}
	}
	if (_currentBagObject >= 0 && _currentBagObject < _bagObjectsCount && _currentBagAction == kBagActionShowObject && _iconBackgroundImage) {
		const uint8 *background = _iconBackgroundImage;
		drawImageAtScreenRow(_bagPosX, _bagPosY, background);
		const BagObject &bo = _bagObjectsTable[_currentBagObject];
		if (bo.data && imageFits(bo.data, bo.dataSize)) {
			const int x = _bagPosX + (imageWidth(background) - imageWidth(bo.data)) / 2;
			const int y = _bagPosY + (imageHeight(background) - imageHeight(bo.data)) / 2;
			drawImageAtScreenRow(x, y, bo.data);
		} else {
			error("The icon of bag object '%s' holds fewer pixels than its header announces", bo.name);
		}
	}
	if (_lifeBarDisplayed) {
		drawImageAtScreenRow(386, 19, _lifeBarImage);
		const int weaponKind = _varsTable[kVarWeaponKind];
		if (_varsTable[kVarSwordPanel] == 1) {
			drawImageAtScreenRow(150, 19, _lifeBarImage);
			drawImageAtScreenRow(173, 19, _swordIconImage);
		} else if (_varsTable[kVarWeaponPanel] == 1) {
			drawImageAtScreenRow(150, 19, _lifeBarImage);
			const int icon = (weaponKind >= 0) ? 13 - weaponKind : 13;
			if (icon >= 0 && icon < kWeaponIcons) {
				drawImageAtScreenRow(173, 32, _weaponIconImageTable[icon]);
			}
			const int ammunition = _varsTable[kVarAmmunition];
			if (ammunition >= 0 && ammunition < kAmmoIconsPerRow) {
				drawImageAtScreenRow(184, 42, _ammoIconImageTable[(weaponKind >= 1) ? 1 : 0][ammunition]);
			}
		}
		const int level = MIN((int)_varsTable[kVarDamage], kLifeBarLevels - 1);
		if (level >= 0 && _lifeBarCurrentFrame >= 0 && _lifeBarCurrentFrame < kLifeBarFrames) {
			drawImageAtScreenRow(409, 37, _lifeBarImageTable[level][_lifeBarCurrentFrame]);
		}
		// One step per tick, a 12-step cycle.
		_lifeBarCurrentFrame = (_lifeBarCurrentFrame >= 0 && _lifeBarCurrentFrame < kLifeBarFrames - 1) ? _lifeBarCurrentFrame + 1 : 0;
	}
}

// Outside this call the composed picture always equals the clean background.
void Game::drawSceneObjects(bool tickStart) {
	sortObjects();
	int previous = -1;
	for (int i = 0; i < _sceneObjectsCount; ++i) {
		const SceneObject *so = _sortedSceneObjectsTable[i];
		const int state = tickStart ? so->statePrev : so->state;
		if (state != 1 && state != 2) {
			continue;
		}
		if (previous != -1) {
			redrawObjectBoxes(previous, i);
		}
		const int frameNum = tickStart ? so->frameNumPrev : so->frameNum;
		const int x = tickStart ? so->xPrev : so->x;
		const int y = tickStart ? so->yPrev : so->y;
		const int flip = tickStart ? so->flipPrev : so->flip;
		const SceneObjectFrame &frame = derefSceneObjectFrame(frameNum);
		char name[32];
		snprintf(name, sizeof(name), "frame %d", frameNum);
		// A frame without an image (a table filled by hand) draws nothing.
		const bool drawable = frame.data && expandImage(frame.data, frame.dataSize, name);
		// The demo's first scene never shows its fifteenth object in drawing
		// order, yet the masks count it as drawn.
		const bool hidden = _isDemo && _sceneNumber == kDemoSceneWithHiddenObject && i == kDemoHiddenObjectPosition;
		if (drawable && !hidden) {
			// The frame's top row goes on screen row y.
			const int row = (int16)(_bitmapBuffer1.h - y - frame.hdr.h + 1);
			if (flip == 2) {
				drawObjectVerticalFlip(x, row, _tempDecodeBuffer, &_bitmapBuffer1);
			} else {
				drawObject(x, row, _tempDecodeBuffer, &_bitmapBuffer1);
			}
		}
		previous = i;
	}
	if (previous != -1) {
		// The masks in front of the nearest object.
		redrawObjectBoxes(previous, previous);
	}
}

void Game::drawOverlaysAsShown() {
	if (_sceneNumber == kSceneNumberWithoutOverlays || _sceneObjectsCount == 0) {
		return;
	}
	// The frame shown is the one before the life bar's last step.
	const int next = _lifeBarCurrentFrame;
	if (next >= 0 && next < kLifeBarFrames) {
		_lifeBarCurrentFrame = (next + kLifeBarFrames - 1) % kLifeBarFrames;
	}
	drawOverlays();
	_lifeBarCurrentFrame = next;
}

void Game::redrawObjects() {
	CHECK(_bitmapBuffer1.bits != 0 && _bitmapBuffer3.bits != 0);
	drawSceneObjects(false);
	if (_sceneNumber != kSceneNumberWithoutOverlays && _sceneObjectsCount != 0) {
		drawOverlays();
	}
	presentWorkingPicture();
	memcpy(_bitmapBuffer1.bits, _bitmapBuffer3.bits, (_bitmapBuffer1.h + 1) * _bitmapBuffer1.pitch);
	_previousBagAction = _currentBagAction;
}

void Game::presentWorkingPicture() {
	const int w = _bitmapBuffer1.w + 1;
	const int h = _bitmapBuffer1.h + 1;
	win16_stretchBits(&_bitmapBuffer1, h, w, 0, 0, h, w, 0, 0);
}
