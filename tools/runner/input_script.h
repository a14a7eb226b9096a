// The runner's input scripts: keys and pointer events at given ticks, one a line.
//
//   # a comment
//   at 3 press right        key held from tick 3 on
//   at 9 release right
//   at 12 tap lalt          pressed at tick 12, released at tick 13
//   at 15 click 320 240     left button at a pointer position (right: click 320 240 right)
//   at 18 move 100 100
//   at 40 quit
//
// An event "at T" happens after frame T has been shown, so the scripts of
// the next tick see it; "at 0" happens before the game starts.
#ifndef QX_RUNNER_INPUT_SCRIPT_H
#define QX_RUNNER_INPUT_SCRIPT_H

#include <string>
#include <vector>

struct InputEvent {
	enum Kind {
		kPress,
		kRelease,
		kButtonPress,
		kButtonRelease,
		kMove,
		kQuit
	};
	int tick;
	Kind kind;
	int code; // key symbol, or pointer button (1 left, 3 right)
	int x, y;
};

// The key symbol for a name ("left", "return", "lalt", ...), -1 when unknown.
int keySymByName(const std::string &name);
// Every key name the scripts accept, with what the game makes of it.
std::string keyNamesHelp();

// Fills *events in script order (a tap or a click adds its release at the
// next tick). False with a message naming the line on the first bad line.
bool parseInputScript(const std::string &text, std::vector<InputEvent> *events, std::string *err);

// A monkey's play of `ticks` ticks, the same for the same seed on every
// machine: the direction keys held for a while, taps of the other keys but
// Escape, clicks of both buttons and pointer moves anywhere on the screen,
// and now and then a save or a load of the current slot. Every press is
// released by the last tick; nothing quits.
std::vector<InputEvent> monkeyEvents(unsigned seed, int ticks);

#endif // QX_RUNNER_INPUT_SCRIPT_H
