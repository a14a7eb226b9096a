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
	kInputSave
};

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
	default:
		break;
	}
}

} // namespace

void applyKeyEvent(PlayerInput *pi, bool *quit, int sym, bool pressed) {
	for (unsigned i = 0; i < ARRAYSIZE(kKeyBindings); ++i) {
		const KeyBinding &binding = kKeyBindings[i];
		if (binding.sym == sym) {
			if (pressed) {
				setInput(pi, quit, binding.press, true);
			} else {
				setInput(pi, quit, binding.release, false);
			}
			return;
		}
	}
}

void applyMouseMotion(PlayerInput *pi, int x, int y) {
	pi->mouseX = x;
	pi->mouseY = y;
}

void applyMouseButton(PlayerInput *pi, int button, bool pressed, int x, int y) {
	if (button == 1) {
		pi->leftMouseButton = pressed;
	} else if (button == 3) {
		pi->rightMouseButton = pressed;
	}
	applyMouseMotion(pi, x, y);
}
