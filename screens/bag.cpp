// The inventory panel: a loop of its own over the scene, in which the player
// picks an action or an object and switches between sword and weapon.
#include <cstdlib>
#include <cstring>
#include "engine/game.h"

// Panel positions of the marker for actions 0 to 2, measured from the top left. drawBagMenu shifts
// them: the first is drawn at (121, 18), or at (99, 18) in the demo.
const Game::BagPosItem Game::_bagPosItems[3] = {
	{ 121, 17 }, { 164, 26 }, { 222, 16 }
};

enum {
	kBagFrameDelay = 50,
	// The actions are 0 to 2 and kBagActionObject follows directly, so a step right from the last
	// action lands on the objects.
	kBagActionCount = 3,
	// _currentBagAction when an object is selected.
	kBagActionObject = 3,
	kBagSlotsShown = 4,
	kBagBlinkFrames = 10,
	kLifeBarLevels = 11,
	kLifeBarFrames = 12,
	kWeaponIcons = 14,
	kAmmoIconsPerRow = 5,
	kFrameImageHeaderSize = 4,
	kDamageClosingBag = 10,
	kSceneNumberWithoutBag = -1000
};

enum {
	kVarDamage = 0,
	kVarSword = 1,
	kVarWeapon = 2,
	kVarAmmunition = 3,
	kVarWeaponKind = 4
};

// Values of the sword and weapon variables: 0 not carried, 1 in hand, any
// other value carried.
enum {
	kNotCarried = 0,
	kInHand = 1,
	kCarried = 2
};

// The header stores each dimension less one: a stored 31 means 32 pixels. The image must have at
// least its four header bytes.
static int imageWidth(const uint8 *image) {
	return READ_LE_UINT16(image) + 1;
}

static int imageHeight(const uint8 *image) {
	return READ_LE_UINT16(image + 2) + 1;
}

// The bag icons are whole files: one shorter than its header announces is
// left out.
static bool iconFits(const BagObject &bo) {
	// The size is tested before imageWidth and imageHeight read the header.
	if (!bo.data || bo.dataSize < kFrameImageHeaderSize) {
		return false;
	}
	// Both factors can reach 65536, so the product needs 64 bits. A 32 x 40 icon needs 1284 bytes;
	// surplus bytes are accepted.
	return (uint64_t)imageWidth(bo.data) * imageHeight(bo.data) + kFrameImageHeaderSize <= bo.dataSize;
}

// Steps through 0 to count - 1 and starts over. With 12 frames, 10 gives 11, and 11 or a value out
// of range gives 0.
static int nextFrame(int frame, int count) {
	return (frame >= 0 && frame < count - 1) ? frame + 1 : 0;
}

static int blinkFrame(int counter) {
	return (counter >= 0 && counter < kBagBlinkFrames) ? counter : 0;
}

void Game::handleBagMenu() {
	if (_varsTable[kVarDamage] >= kDamageClosingBag || _loadDataState != 2 || _sceneNumber == kSceneNumberWithoutBag) {
		return;
	}
	// Without its picture (a missing or damaged common file) there is no panel.
	if (!_bagBackgroundImage.bits) {
		return;
	}
	const int xPosWnd = (kGameScreenWidth - (_bagBackgroundImage.w + 1)) / 2;
	const int yPosWnd = (kGameScreenHeight - (_bagBackgroundImage.h + 1)) / 4;
	PlayerInput &pi = _stub->_pi;
	_bagShownValid = false;
	while (!_stub->_quit) {
		if (pi.leftMouseButton) {
			pi.leftMouseButton = false;
			handleBagClick(pi.mouseX - xPosWnd, pi.mouseY - yPosWnd);
		}
		if (!handleBagKeys()) {
			break;
		}
		drawBagMenu(xPosWnd, yPosWnd);
		_bagShownValid = true;
		advanceBagAnimations();
		_stub->updateScreen();
		_stub->processEvents();
		_stub->sleep(kBagFrameDelay);
	}
	_bagShownValid = false;
}

void Game::handleBagClick(int mx, int my) {
	for (int i = 0; i < kBagActionCount; ++i) {
		// Action areas are 42 pixels wide with 3 between them: 118 to 159, 163 to 204, 208 to 249.
		// The object areas below adjoin, from 261 to 292 for the first.
		if (mx > 117 + 45 * i && mx <= 159 + 45 * i && my >= 15 && my <= 54) {
			_currentBagAction = i;
		}
	}
	const int slots = MIN(_bagObjectsCount, (int)kBagSlotsShown);
	for (int i = 0; i < slots; ++i) {
		if (mx > 260 + 32 * i && mx <= 292 + 32 * i && my >= 4 && my <= 43) {
			_currentBagAction = kBagActionObject;
			_currentBagObject = i;
		}
	}
	if (mx < 22) {
		return;
	}
	// The first weapon icon sets the size of the clickable area, whichever icon is drawn. Its
	// header holds width and height less one, hence the inclusive bounds.
	const uint8 *weapon = _weaponIconImageTable[0];
	if (weapon && mx <= READ_LE_UINT16(weapon) + 22 && my >= 22 && my <= READ_LE_UINT16(weapon + 2) + 22) {
		// Hands are exchanged only if the other arm is in hand and this one is carried, so one
		// stays in hand.
		if (_varsTable[kVarSword] == kInHand && _varsTable[kVarWeapon] != kNotCarried) {
			_varsTable[kVarWeapon] = kInHand;
			_varsTable[kVarSword] = kCarried;
		}
	}
	// The demo has no sword image, so no sword area either.
	const uint8 *sword = _swordIconImage;
	if (sword && mx <= READ_LE_UINT16(sword) + 22 && my >= 37 && my <= READ_LE_UINT16(sword + 2) + 37) {
		if (_varsTable[kVarWeapon] == kInHand && _varsTable[kVarSword] != kNotCarried) {
			_varsTable[kVarWeapon] = kCarried;
			_varsTable[kVarSword] = kInHand;
		}
	}
}

bool Game::handleBagKeys() {
	PlayerInput &pi = _stub->_pi;
	if (pi.pause) {
		pi.pause = false;
		// The bag stays open after a resume; a restore begun or a quit closes it.
		// The panel covered the screen.
		_bagShownValid = false;
		if (handlePausePanel() != kPauseResumed) {
			return false;
		}
	}
	if (pi.tab) {
		pi.tab = false;
		return false;
	}
	if (pi.enter) {
		pi.enter = false;
		return false;
	}
	if (pi.dirMask & PlayerInput::DIR_LEFT) {
		pi.dirMask &= ~PlayerInput::DIR_LEFT;
		if (_currentBagAction == kBagActionObject && _currentBagObject > 0) {
			--_currentBagObject;
		} else if (_currentBagAction != 0) {
			--_currentBagAction;
		}
	}
	if (pi.dirMask & PlayerInput::DIR_RIGHT) {
		pi.dirMask &= ~PlayerInput::DIR_RIGHT;
		if (_currentBagAction == kBagActionObject) {
			if (_currentBagObject < _bagObjectsCount - 1 && _currentBagObject != -1) {
				++_currentBagObject;
			}
		} else {
			// From the last action to the objects, even when the bag is empty.
			++_currentBagAction;
		}
	}
	if (pi.dirMask & PlayerInput::DIR_DOWN) {
		pi.dirMask &= ~PlayerInput::DIR_DOWN;
		if (_varsTable[kVarWeapon] == kInHand && _varsTable[kVarSword] != kNotCarried) {
			_varsTable[kVarWeapon] = kCarried;
			_varsTable[kVarSword] = kInHand;
		}
	}
	if (pi.dirMask & PlayerInput::DIR_UP) {
		pi.dirMask &= ~PlayerInput::DIR_UP;
		if (_varsTable[kVarSword] == kInHand && _varsTable[kVarWeapon] != kNotCarried) {
			_varsTable[kVarWeapon] = kInHand;
			_varsTable[kVarSword] = kCarried;
		}
	}
	return true;
}

// The blink counters advance only while their area is active and otherwise keep their value; the
// life bar always runs.
void Game::advanceBagAnimations() {
	_lifeBarCurrentFrame = nextFrame(_lifeBarCurrentFrame, kLifeBarFrames);
	if (_currentBagObject >= 0 && _currentBagObject < kBagSlotsShown && _currentBagAction == kBagActionObject && _bagObjectsCount > 0) {
		_bagObjectAreaBlinkCounter = nextFrame(_bagObjectAreaBlinkCounter, kBagBlinkFrames);
	}
	if (_varsTable[kVarSword] == kInHand || _varsTable[kVarWeapon] == kInHand) {
		_bagWeaponAreaBlinkCounter = nextFrame(_bagWeaponAreaBlinkCounter, kBagBlinkFrames);
	}
}

void Game::drawBagImage(int x, int y, const uint8 *image) {
	if (!image) {
		return;
	}
	drawObject(x, _bagBackgroundImage.h - y - (imageHeight(image) - 1), image, &_bagBackgroundImage);
	BagImagesDrawn &drawn = _bagDrawn;
	if (drawn.count < kBagImagesDrawn) {
		drawn.images[drawn.count++] = { image, x, y };
	} else {
		drawn.overflow = true;
	}
}

static bool sameImageDrawn(const Game::BagImageDrawn &a, const Game::BagImageDrawn &b) {
	return a.image == b.image && a.x == b.x && a.y == b.y;
}

// The part of the panel an image covers, grown to start an even number of
// pixels from the panel's corner and to an even size where the panel has
// room: the panel's presentation samples every other pixel from its corner,
// so a part copied alone samples the same ones. False when nothing is left
// inside the w x h panel.
static bool panelPart(const Game::BagImageDrawn &d, int w, int h, Rect *r) {
	const int left = MAX(d.x, 0) & ~1, top = MAX(d.y, 0) & ~1;
	int right = MIN(d.x + imageWidth(d.image), w), bottom = MIN(d.y + imageHeight(d.image), h);
	if (left >= right || top >= bottom) {
		return false;
	}
	right = MIN(right + ((right - left) & 1), w);
	bottom = MIN(bottom + ((bottom - top) & 1), h);
	*r = { left, top, right - left, bottom - top };
	return true;
}

bool Game::copyBagChanges(int xPosWnd, int yPosWnd) {
	const SceneBitmap &panel = _bagBackgroundImage;
	const int w = panel.w + 1, h = panel.h + 1;
	const BagImagesDrawn &now = _bagDrawn, &shown = _bagShown;
	// Clipping would shift what a part shows.
	if (!_bagShownValid || now.overflow || shown.overflow || xPosWnd < 0 || yPosWnd < 0 ||
		xPosWnd + w > kGameScreenWidth || yPosWnd + h > kGameScreenHeight) {
		return false;
	}
	Rect previous = { 0, 0, 0, 0 };
	for (int i = 0; i < MAX(now.count, shown.count); ++i) {
		if (i < now.count && i < shown.count && sameImageDrawn(now.images[i], shown.images[i])) {
			continue;
		}
		// Where the image was, and where it is now.
		const BagImageDrawn *changed[2] = { i < shown.count ? &shown.images[i] : 0, i < now.count ? &now.images[i] : 0 };
		for (const BagImageDrawn *d : changed) {
			Rect r;
			if (!d || !panelPart(*d, w, h, &r)) {
				continue;
			}
			if (r.x == previous.x && r.y == previous.y && r.w == previous.w && r.h == previous.h) {
				continue;
			}
			_stub->copyRect(xPosWnd + r.x, yPosWnd + r.y, r.w, r.h, panel.bits + (h - r.y - r.h) * panel.pitch + r.x, panel.pitch);
			previous = r;
		}
	}
	return true;
}

void Game::drawBagMenu(int xPosWnd, int yPosWnd) {
	// The demo's panel has its elements 22 pixels further left or 2 higher.
	const int f = _isDemo ? 0 : 1;
	SceneBitmap *panel = &_bagBackgroundImage;
	for (int i = 0; i < kBagSlotsShown; ++i) {
		drawBagImage(247 + 22 * f + 32 * i, 33, _bagObjectAreaBlinkImageTable[0]);
	}
	const uint32 size = (uint32)(panel->h + 1) * panel->pitch;
	uint8 *saved = (uint8 *)malloc(size);
	if (!saved) {
		return;
	}
	memcpy(saved, panel->bits, size);
	_bagDrawn.count = 0;
	_bagDrawn.overflow = false;

	const int weaponKind = _varsTable[kVarWeaponKind];
	if (_varsTable[kVarWeapon] != kNotCarried) {
		const int icon = (weaponKind < 1) ? 13 : 13 - weaponKind;
		if (icon >= 0 && icon < kWeaponIcons) {
			drawBagImage(22, 20 + 2 * f, _weaponIconImageTable[icon]);
		}
		const int ammunition = _varsTable[kVarAmmunition];
		if (ammunition >= 0 && ammunition < kAmmoIconsPerRow) {
			drawBagImage(33, 30 + 2 * f, _ammoIconImageTable[(weaponKind >= 1) ? 1 : 0][ammunition]);
		}
	}
	if (!_isDemo && _varsTable[kVarSword] != kNotCarried) {
		drawBagImage(22, 37, _swordIconImage);
	}
	const int level = MIN((int)_varsTable[kVarDamage], kLifeBarLevels - 1);
	if (level >= 0 && _lifeBarCurrentFrame >= 0 && _lifeBarCurrentFrame < kLifeBarFrames) {
		const uint8 *lifeBar = _lifeBarImageTable[level][_lifeBarCurrentFrame];
		if (_isDemo) {
			drawBagImage(23, 53, lifeBar);
		} else {
			drawBagImage(314, 52, lifeBar);
		}
	}
	if (_currentBagAction >= 0 && _currentBagAction < kBagActionCount) {
		const BagPosItem &anchor = _bagPosItems[_currentBagAction];
		drawBagImage(anchor.x - 22 + 22 * f, anchor.y + 1, _corvaneSprDataTable[_currentBagAction]);
	}
	const int shown = MIN(_bagObjectsCount, (int)kBagSlotsShown);
	for (int i = 0; i < shown; ++i) {
		const BagObject &bo = _bagObjectsTable[i];
		if (iconFits(bo)) {
			drawBagImage(239 + 22 * f + 32 * i + (32 - imageWidth(bo.data)) / 2, 4 + (40 - imageHeight(bo.data)) / 2, bo.data);
		}
	}
	if (_currentBagObject >= 0 && _currentBagObject < kBagSlotsShown && _bagObjectsCount > 0) {
		const int blink = (_currentBagAction == kBagActionObject) ? blinkFrame(_bagObjectAreaBlinkCounter) : 0;
		drawBagImage(247 + 22 * f + 32 * _currentBagObject, 33, _bagObjectAreaBlinkImageTable[blink]);
	}
	if (!_isDemo) {
		const int blink = blinkFrame(_bagWeaponAreaBlinkCounter);
		drawBagImage(87, 39, _bagWeaponAreaBlinkImageTable[(_varsTable[kVarSword] == kInHand) ? blink : 0]);
		drawBagImage(87, 26, _bagWeaponAreaBlinkImageTable[(_varsTable[kVarWeapon] == kInHand) ? blink : 0]);
	}
	if (!copyBagChanges(xPosWnd, yPosWnd)) {
		_stub->copyRect(xPosWnd, yPosWnd, panel->w + 1, panel->h + 1, panel->bits, panel->pitch);
	}
	_bagShown = _bagDrawn;

	memcpy(panel->bits, saved, size);
	free(saved);
}
