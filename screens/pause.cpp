// The pause panel: a loop of its own over the darkened scene, opened by
// Escape wherever the game reads it but in a film. Its lines resume, save,
// load and quit; Left and Right (and the shoulder buttons, Tab and
// Backspace) step the current slot, whose picture, time and scene it shows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include "engine/game.h"
#include "audio/mixer.h"
#include "saves/slotpicture.h"
#include "screens/dialogue_local.h"

namespace {

enum {
	kPanelFrameDelay = 50,
	// The panel in picture coordinates; its contents relative to its corner.
	kPanelX = 40,
	kPanelY = 40,
	kPanelW = 560,
	kPanelH = 400,
	kLineX = 32,
	kLineY = 40,
	kLineStep = 56,
	kLineW = 160,
	kLineCount = 4,
	kSlotLineY = 20,
	kPictureX = 208,
	kPictureY = 60,
	kPictureW = 2 * SlotPicture::kWidth,
	kPictureH = 2 * SlotPicture::kHeight,
	kArrowW = 40,
	kDateY = kPictureY + kPictureH + 6,
	kSceneY = kDateY + 36,
	// The frame picture's corners and sides are this wide; its middle is tiled.
	kFrameBorder = 12,
	kFrameImageHeaderSize = 4,
	kFrameImageCapacity = 65535,
	kPackedImagePrefixSize = 2
};

enum PanelLine {
	kLineResume,
	kLineSave,
	kLineLoad,
	kLineQuit
};

const char *const kLineTexts[kLineCount] = { "Resume", "Save", "Load", "Quit" };
const char *const kFrameSpriteFile = "..\\wgp\\frame.spr";

// What the panel shows for the current slot, read again when the slot
// changes or has just been saved.
enum SlotView {
	kSlotEmpty,
	kSlotWithoutPicture,
	kSlotWithPicture
};

int frameSource(int d, int size, int sourceSize, int border) {
	if (d < border) {
		return d;
	}
	if (d >= size - border) {
		return sourceSize - (size - d);
	}
	return border + (d - border) % (sourceSize - 2 * border);
}

} // namespace

struct PausePanel {
	Game &_g;
	// The panel as drawn once at opening (its frame), and the one drawn on
	// each pass over it; both kPanelW x kPanelH, stored bottom-up.
	uint8 *_base;
	uint8 *_work;
	SlotPicture *_picture;
	int _line;
	int _viewSlot;
	SlotView _view;
	uint8 _remap[256];
	uint8 _selected, _unselected;

	explicit PausePanel(Game &g)
		: _g(g), _base(0), _work(0), _picture(0), _line(kLineResume), _viewSlot(0), _view(kSlotEmpty), _selected(0), _unselected(0) {
		memset(_remap, 0, sizeof(_remap));
	}
	~PausePanel() {
		free(_base);
		free(_work);
		delete _picture;
	}

	bool create();
	void drawFrame();
	void readSlot();
	void draw();
	// Row y (from the top) of the panel picture.
	uint8 *row(uint8 *picture, int y) const {
		return picture + (size_t)(kPanelH - 1 - y) * kPanelW;
	}
	void fill(uint8 *picture, int x, int y, int w, int h, uint8 color) const {
		for (int j = y; j < y + h; ++j) {
			memset(row(picture, j) + x, color, w);
		}
	}
	void textCentred(int x, int y, int w, const char *text, uint8 color) {
		drawDialogueText(_work, kPanelW, kPanelH, x + (w - dialogueTextWidth(text)) / 2, y, text, color);
	}
};

bool PausePanel::create() {
	_base = (uint8 *)calloc((size_t)kPanelW * kPanelH, 1);
	_work = (uint8 *)malloc((size_t)kPanelW * kPanelH);
	_picture = new (std::nothrow) SlotPicture();
	if (!_base || !_work || !_picture) {
		return false;
	}
	const uint8 *palette = _g._bitmapBuffer0 + kOffsetBitmapPalette;
	_selected = findBestMatchingColor(palette, _selectedDialogueChoiceColor);
	_unselected = findBestMatchingColor(palette, _unselectedDialogueChoiceColor);
	drawFrame();
	return true;
}

// The dialogue's frame picture stretched to the panel: corners as they are,
// sides and middle repeated. Without it the panel is plain black.
void PausePanel::drawFrame() {
	if (!_g._fs.existFile(kFrameSpriteFile)) {
		return;
	}
	uint8 *image = (uint8 *)malloc(kFrameImageCapacity);
	uint8 *data = 0;
	try {
		uint32 size = 0;
		data = _g.loadFile(kFrameSpriteFile, 0, &size);
		const bool expanded = image && size > kPackedImagePrefixSize &&
			expandDialogueImage(data + kPackedImagePrefixSize, size - kPackedImagePrefixSize, image, kFrameImageCapacity);
		const int fw = expanded ? READ_LE_UINT16(image) + 1 : 0;
		const int fh = expanded ? READ_LE_UINT16(image + 2) + 1 : 0;
		if (!expanded) {
			error("Unable to expand the frame picture '%s'", kFrameSpriteFile);
		} else if (fw > 2 * kFrameBorder && fh > 2 * kFrameBorder) {
			const uint8 *pixels = image + kFrameImageHeaderSize;
			for (int y = 0; y < kPanelH; ++y) {
				// Frame images are stored bottom-up too.
				const uint8 *src = pixels + (size_t)(fh - 1 - frameSource(y, kPanelH, fh, kFrameBorder)) * fw;
				uint8 *dst = row(_base, y);
				for (int x = 0; x < kPanelW; ++x) {
					dst[x] = src[frameSource(x, kPanelW, fw, kFrameBorder)];
				}
			}
		}
	} catch (const CheckFailure &) {
		// Reported by the loader: the panel goes without its frame.
	}
	free(data);
	free(image);
}

void PausePanel::readSlot() {
	_viewSlot = _g._stateSlot;
	if (!slotFileExists(_g._savePath, _viewSlot)) {
		_view = kSlotEmpty;
		return;
	}
	if (readSlotPicture(_g._savePath, _viewSlot, _picture) != kSlotPictureRead) {
		_view = kSlotWithoutPicture;
		return;
	}
	_view = kSlotWithPicture;
	// The picture keeps the palette of its scene; the screen shows this one's.
	const uint8 *palette = _g._bitmapBuffer0 + kOffsetBitmapPalette;
	for (int i = 0; i < 256; ++i) {
		const uint8 *entry = _picture->palette + i * 4;
		_remap[i] = findBestMatchingColor(palette, entry[0] << 16 | entry[1] << 8 | entry[2]);
	}
}

void PausePanel::draw() {
	if (_viewSlot != _g._stateSlot) {
		readSlot();
	}
	memcpy(_work, _base, (size_t)kPanelW * kPanelH);
	for (int i = 0; i < kLineCount; ++i) {
		drawDialogueText(_work, kPanelW, kPanelH, kLineX, kLineY + i * kLineStep, kLineTexts[i], i == _line ? _selected : _unselected);
	}
	char text[64];
	drawDialogueText(_work, kPanelW, kPanelH, kPictureX, kSlotLineY, "<", _unselected);
	drawDialogueText(_work, kPanelW, kPanelH, kPictureX + kPictureW - dialogueTextWidth(">"), kSlotLineY, ">", _unselected);
	snprintf(text, sizeof(text), "Slot %d", _g._stateSlot);
	textCentred(kPictureX, kSlotLineY, kPictureW, text, _selected);
	fill(_work, kPictureX, kPictureY, kPictureW, kPictureH, 0);
	const int middle = kPictureY + (kPictureH - kDialogueTextLineHeight) / 2;
	if (_view == kSlotEmpty) {
		textCentred(kPictureX, middle, kPictureW, "empty", _unselected);
		return;
	}
	if (_view == kSlotWithoutPicture) {
		textCentred(kPictureX, middle, kPictureW, "no picture", _unselected);
		return;
	}
	for (int y = 0; y < kPictureH; ++y) {
		const uint8 *src = _picture->pixels + (y / 2) * SlotPicture::kWidth;
		uint8 *dst = row(_work, kPictureY + y) + kPictureX;
		for (int x = 0; x < kPictureW; ++x) {
			dst[x] = _remap[src[x / 2]];
		}
	}
	const time_t t = (time_t)_picture->savedAt;
	struct tm when;
	if ((int64_t)t == _picture->savedAt && localtime_r(&t, &when) && strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &when) > 0) {
		textCentred(kPictureX, kDateY, kPictureW, text, _unselected);
	}
	textCentred(kPictureX, kSceneY, kPictureW, _picture->sceneName, _unselected);
}

int64_t Game::wallClock() {
	return (int64_t)time(0);
}

bool Game::composeShownScene() {
	if (_loadDataState == 0 || !_bitmapBuffer1.bits || !_bitmapBuffer3.bits) {
		return false;
	}
	try {
		drawSceneObjects(true);
		drawOverlaysAsShown();
	} catch (const CheckFailure &) {
		// Reported: what was drawn before the fault is shown.
	}
	return true;
}

void Game::restoreWorkingPicture() {
	memcpy(_bitmapBuffer1.bits, _bitmapBuffer3.bits, (size_t)(_bitmapBuffer1.h + 1) * _bitmapBuffer1.pitch);
}

void Game::presentShownScene() {
	if (composeShownScene()) {
		presentWorkingPicture();
		restoreWorkingPicture();
	} else {
		_stub->fillRect(0, 0, kGameScreenWidth, kGameScreenHeight, 0);
	}
}

// Lines are taken with Enter or Return, or a click on them; a click on an
// arrow steps the slot. The pointer is in picture coordinates, as the bag's.
static int panelClick(int mx, int my, int *slotStep) {
	const int x = mx - kPanelX, y = my - kPanelY;
	for (int i = 0; i < kLineCount; ++i) {
		const int top = kLineY + i * kLineStep;
		if (x >= kLineX && x < kLineX + kLineW && y >= top && y < top + (int)kDialogueTextLineHeight) {
			return i;
		}
	}
	if (y >= kSlotLineY && y < kSlotLineY + (int)kDialogueTextLineHeight) {
		if (x >= kPictureX && x < kPictureX + kArrowW) {
			*slotStep = -1;
		} else if (x >= kPictureX + kPictureW - kArrowW && x < kPictureX + kPictureW) {
			*slotStep = 1;
		}
	}
	return -1;
}

Game::PauseResult Game::handlePausePanel() {
	PausePanel *panel = new (std::nothrow) PausePanel(*this);
	if (!panel || !_bitmapBuffer0 || !panel->create()) {
		// Without its panel Escape must still end the game, as it did before.
		error("Unable to open the pause panel: the game ends");
		delete panel;
		_stub->_quit = true;
		return kPauseQuit;
	}
	PlayerInput &pi = _stub->_pi;
	_mixer->setPaused(true);
	PauseResult result = kPauseResumed;
	// Keys already held when the panel opens are the game's: they act here
	// only once released and pressed again, and the game finds them as it
	// left them.
	uint8 heldDirections = pi.dirMask;
	bool heldEnter = pi.enter, heldTab = pi.tab;
	bool open = true;
	while (open) {
		if (_stub->_quit) {
			result = kPauseQuit;
			break;
		}
		int taken = -1;
		int slotStep = 0;
		if (pi.pause) {
			// The second Escape.
			pi.pause = false;
			_stub->_quit = true;
			result = kPauseQuit;
			break;
		}
		if (pi.leftMouseButton) {
			pi.leftMouseButton = false;
			taken = panelClick(pi.mouseX, pi.mouseY, &slotStep);
			if (taken >= 0) {
				panel->_line = taken;
			}
		}
		// Nothing pressed here acts on the game once the panel is gone.
		pi.rightMouseButton = false;
		pi.ctrl = false;
		heldDirections &= pi.dirMask;
		heldEnter = heldEnter && pi.enter;
		heldTab = heldTab && pi.tab;
		const uint8 pressed = pi.dirMask & ~heldDirections;
		pi.dirMask &= ~pressed;
		if (pressed & PlayerInput::DIR_UP) {
			panel->_line = (panel->_line + kLineCount - 1) % kLineCount;
		}
		if (pressed & PlayerInput::DIR_DOWN) {
			panel->_line = (panel->_line + 1) % kLineCount;
		}
		if ((pressed & PlayerInput::DIR_LEFT) || pi.load) {
			pi.load = false;
			slotStep = -1;
		}
		if ((pressed & PlayerInput::DIR_RIGHT) || pi.save) {
			pi.save = false;
			slotStep = 1;
		}
		if ((pi.enter && !heldEnter) || (pi.tab && !heldTab)) {
			pi.enter = pi.enter && heldEnter;
			pi.tab = pi.tab && heldTab;
			taken = panel->_line;
		}
		if (slotStep != 0) {
			pi.stateSlot = slotStep;
			applyStateSlotChange();
		}
		switch (taken) {
		case kLineResume:
			open = false;
			break;
		case kLineSave:
			saveCurrentSlot();
			// Its picture and time are the new ones.
			panel->_viewSlot = 0;
			break;
		case kLineLoad:
			if (startLoadingCurrentSlot()) {
				result = kPauseLoaded;
				open = false;
			}
			break;
		case kLineQuit:
			_stub->_quit = true;
			result = kPauseQuit;
			open = false;
			break;
		default:
			break;
		}
		if (!open) {
			break;
		}
		presentShownScene();
		_stub->darkenRect(0, 0, kGameScreenWidth, kGameScreenHeight);
		panel->draw();
		_stub->copyRect(kPanelX, kPanelY, kPanelW, kPanelH, panel->_work, kPanelW);
		drawNotice();
		_stub->updateScreen();
		_stub->processEvents();
		_stub->sleep(kPanelFrameDelay);
	}
	_mixer->setPaused(false);
	delete panel;
	// The screen it was opened from draws over the scene as it was shown.
	if (result == kPauseResumed) {
		presentShownScene();
	}
	return result;
}
