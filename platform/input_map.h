// How the handheld's buttons and the pointer reach the input record. Every
// back end goes through these functions, so all of them share one mapping.
#ifndef QX_INPUT_MAP_H
#define QX_INPUT_MAP_H

#include "platform/systemstub.h"

// Key symbols with the values the SDL event system gives them; the SDL back
// end verifies at compile time that they agree with SDL's own names.
enum {
	kKeyBackspace = 8,
	kKeyTab = 9,
	kKeyReturn = 13,
	kKeyEscape = 27,
	kKeySpace = 32,
	kKeyUp = 273,
	kKeyDown = 274,
	kKeyRight = 275,
	kKeyLeft = 276,
	kKeyLShift = 304,
	kKeyLCtrl = 306,
	kKeyLAlt = 308
};

// Applies a press or a release of key symbol `sym` to `pi` and `quit`.
// Keys outside the mapping change nothing.
void applyKeyEvent(PlayerInput *pi, bool *quit, int sym, bool pressed);

// The pointer position is taken as reported, in physical screen coordinates.
void applyMouseMotion(PlayerInput *pi, int x, int y);

// Buttons 1 and 3 drive the two button flags; every button moves the pointer.
void applyMouseButton(PlayerInput *pi, int button, bool pressed, int x, int y);

#endif // QX_INPUT_MAP_H
