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

// The 400x240 screen shows the 640x480 picture at half size with a black
// bar of kPictureLeft columns at each side.
enum {
	kScreenWidth = 400,
	kScreenHeight = 240,
	kPictureLeft = 40,
	kPictureWidth = 640,
	kPictureHeight = 480
};

// A point of the screen in the picture's coordinates; a point on a bar lies
// outside the picture (x < 0 or x >= 640).
int screenToPictureX(int x);
int screenToPictureY(int y);

// Applies a press or a release of key symbol `sym` to `pi` and `quit`.
// Keys outside the mapping change nothing.
void applyKeyEvent(PlayerInput *pi, bool *quit, int sym, bool pressed);

// The pointer on the 400x240 screen, as a back end that shows the picture
// there reports it; the record takes it in the picture's coordinates.
void applyMouseMotion(PlayerInput *pi, int x, int y);
// Buttons 1 and 3 drive the two button flags; every button moves the
// pointer. A press outside the picture (on a bar) is no click.
void applyMouseButton(PlayerInput *pi, int button, bool pressed, int x, int y);

// The same two for a back end whose pointer is in the picture's coordinates
// already (the headless twins, whose scripts click the 640x480 picture).
void applyPictureMotion(PlayerInput *pi, int x, int y);
void applyPictureButton(PlayerInput *pi, int button, bool pressed, int x, int y);

// Every back end calls it when it shows a frame (a presented picture or a
// film frame): a release whose press no frame had seen yet takes effect now.
void settleInput(PlayerInput *pi, bool *quit);

#endif // QX_INPUT_MAP_H
