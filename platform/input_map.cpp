#include "platform/input_map.h"

namespace {

enum InputTarget {
	kInputNone,
	kInputUp,
	kInputDown,
	kInputLeft,
	kInputRight,
	kInputTab,
	kInputCtrl,
	kInputShift,
	kInputSpace,
	kInputEnter,
	kInputPause,
	kInputLoad,
	kInputSave,
	kInputLeftButton,
	kInputRightButton,
	kInputTargetCount
};

// The record keeps one bit per target for presses not yet seen by a frame.
static_assert(kInputTargetCount <= 32, "input targets exceed the record's latch bits");

// A press raises `press`, a release lowers `release`. The names cross on
// purpose: the handheld's buttons carry the engine's meaning of each field,
// not the printed name of the key (Return opens the bag, Space toggles the
// life bar, left Control and left Alt act as the game's space and enter).
// Escape's release drops the life-bar toggle like Space's release does.
// Escape itself opens the pause panel rather than quitting.
struct KeyBinding {
	int sym;
	uint8 press;
	uint8 release;
};

const KeyBinding kKeyBindings[] = {
	{ kKeyLeft, kInputLeft, kInputLeft },
	{ kKeyRight, kInputRight, kInputRight },
	{ kKeyUp, kInputUp, kInputUp },
	{ kKeyDown, kInputDown, kInputDown },
	{ kKeyReturn, kInputTab, kInputTab },
	{ kKeySpace, kInputCtrl, kInputCtrl },
	{ kKeyLShift, kInputShift, kInputShift },
	{ kKeyLCtrl, kInputSpace, kInputSpace },
	{ kKeyLAlt, kInputEnter, kInputEnter },
	{ kKeyEscape, kInputPause, kInputCtrl },
	{ kKeyTab, kInputLoad, kInputNone },
	{ kKeyBackspace, kInputSave, kInputNone }
};

void setDirection(PlayerInput *pi, uint8 bit, bool value) {
	if (value) {
		pi->dirMask |= bit;
	} else {
		pi->dirMask &= ~bit;
	}
}

void setInput(PlayerInput *pi, bool *quit, uint8 target, bool value) {
	// No key quits at once: Escape asks for the pause panel, whose own
	// Escape quits, so that one press never loses a game.
	(void)quit;
	switch (target) {
	case kInputUp:
		setDirection(pi, PlayerInput::DIR_UP, value);
		break;
	case kInputDown:
		setDirection(pi, PlayerInput::DIR_DOWN, value);
		break;
	case kInputLeft:
		setDirection(pi, PlayerInput::DIR_LEFT, value);
		break;
	case kInputRight:
		setDirection(pi, PlayerInput::DIR_RIGHT, value);
		break;
	case kInputTab:
		pi->tab = value;
		break;
	case kInputCtrl:
		pi->ctrl = value;
		break;
	case kInputShift:
		pi->shift = value;
		break;
	case kInputSpace:
		pi->space = value;
		break;
	case kInputEnter:
		pi->enter = value;
		break;
	case kInputPause:
		pi->pause = value;
		break;
	case kInputLoad:
		pi->load = value;
		break;
	case kInputSave:
		pi->save = value;
		break;
	case kInputLeftButton:
		pi->leftMouseButton = value;
		break;
	case kInputRightButton:
		pi->rightMouseButton = value;
		break;
	default:
		break;
	}
}

uint32 targetBit(uint8 target) {
	return 1u << target;
}

void pressTarget(PlayerInput *pi, bool *quit, uint8 target) {
	if (target == kInputNone) {
		return;
	}
	setInput(pi, quit, target, true);
	pi->unseenPresses |= targetBit(target);
	pi->deferredReleases &= ~targetBit(target);
}

// A consumer that cleared the flag meanwhile has acted on the press: the
// deferred release then lowers a flag that is down already.
void releaseTarget(PlayerInput *pi, bool *quit, uint8 target) {
	if (target == kInputNone) {
		return;
	}
	if (pi->unseenPresses & targetBit(target)) {
		pi->deferredReleases |= targetBit(target);
	} else {
		setInput(pi, quit, target, false);
	}
}

bool insidePicture(int x, int y) {
	return x >= 0 && x < kPictureWidth && y >= 0 && y < kPictureHeight;
}

} // namespace

int screenToPictureX(int x) {
	return (x - kPictureLeft) * 2;
}

int screenToPictureY(int y) {
	return y * 2;
}

void applyKeyEvent(PlayerInput *pi, bool *quit, int sym, bool pressed) {
	for (unsigned i = 0; i < ARRAYSIZE(kKeyBindings); ++i) {
		const KeyBinding &binding = kKeyBindings[i];
		if (binding.sym == sym) {
			if (pressed) {
				pressTarget(pi, quit, binding.press);
			} else {
				releaseTarget(pi, quit, binding.release);
			}
			return;
		}
	}
}

void applyPictureMotion(PlayerInput *pi, int x, int y) {
	pi->mouseX = x;
	pi->mouseY = y;
}

void applyPictureButton(PlayerInput *pi, int button, bool pressed, int x, int y) {
	applyPictureMotion(pi, x, y);
	uint8 target = kInputNone;
	if (button == 1) {
		target = kInputLeftButton;
	} else if (button == 3) {
		target = kInputRightButton;
	}
	// No button target touches the quit flag.
	bool quit = false;
	if (!pressed) {
		releaseTarget(pi, &quit, target);
	} else if (insidePicture(x, y)) {
		pressTarget(pi, &quit, target);
	}
}

void applyMouseMotion(PlayerInput *pi, int x, int y) {
	applyPictureMotion(pi, screenToPictureX(x), screenToPictureY(y));
}

void applyMouseButton(PlayerInput *pi, int button, bool pressed, int x, int y) {
	applyPictureButton(pi, button, pressed, screenToPictureX(x), screenToPictureY(y));
}

void settleInput(PlayerInput *pi, bool *quit) {
	for (uint8 target = kInputNone + 1; target < kInputTargetCount; ++target) {
		if (pi->deferredReleases & targetBit(target)) {
			setInput(pi, quit, target, false);
		}
	}
	pi->unseenPresses = 0;
	pi->deferredReleases = 0;
}
