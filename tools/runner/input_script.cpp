/*
 * Produces timed input for the headless runner in two ways: by parsing a text script and by
 * letting a seeded generator play at random. Both yield the same InputEvent records, stamped with
 * a tick, and express a tap or a click as a press and a release one tick later. The lists are in
 * the order they were written or drawn, not by tick, since a release can stand ahead of an event
 * of an earlier tick; a caller has to sort them before playing them. One table of key names serves
 * both the parser's lookup and the help text.
 */
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include "input_script.h"
#include "platform/input_map.h"
#include "startup/intern.h"

namespace {

struct KeyName {
	const char *name;
	int sym;
	const char *meaning;
};

// The handheld's buttons by their key names; the meaning is the game's.
const KeyName kKeyNames[] = {
	{ "up", kKeyUp, "up" },
	{ "down", kKeyDown, "down" },
	{ "left", kKeyLeft, "left" },
	{ "right", kKeyRight, "right" },
	{ "return", kKeyReturn, "opens the bag" },
	{ "space", kKeySpace, "toggles the life bar" },
	{ "lshift", kKeyLShift, "shift" },
	{ "lctrl", kKeyLCtrl, "space" },
	{ "lalt", kKeyLAlt, "enter" },
	{ "escape", kKeyEscape, "opens the pause panel; quits while it is open or in a film" },
	{ "tab", kKeyTab, "loads the current slot" },
	{ "backspace", kKeyBackspace, "saves into the current slot" }
};

bool parseInt(const std::string &token, int *value) {
	if (token.empty()) {
		return false;
	}
	char *end = nullptr;
	const long v = strtol(token.c_str(), &end, 10);
	// The whole token has to be a number, so "12x" fails; the limit of a million keeps tick + 1
	// far from overflowing an int.
	if (*end != 0 || v < -1000000 || v > 1000000) {
		return false;
	}
	*value = (int)v;
	return true;
}

} // namespace

int keySymByName(const std::string &name) {
	for (const KeyName &k : kKeyNames) {
		if (name == k.name) {
			return k.sym;
		}
	}
	return -1;
}

std::string keyNamesHelp() {
	std::string help;
	for (const KeyName &k : kKeyNames) {
		// Pads the name to 12 columns: "up" gets 10 blanks. A name longer than 12 would make the
		// unsigned difference wrap to a huge count.
		help += std::string("  ") + k.name + std::string(12 - std::string(k.name).size(), ' ') + k.meaning + "\n";
	}
	return help;
}

namespace {

// The 32-bit generator of Numerical Recipes: one sequence on every machine
// and standard library.
struct MonkeyRandom {
	uint32_t state;
	uint32_t next() {
		state = state * 1664525u + 1013904223u;
		// The low bits of such a generator repeat after short periods, so the lowest eight are
		// dropped.
		return state >> 8;
	}
	// 0 to n - 1.
	int below(int n) { return (int)(next() % (uint32_t)n); }
};

} // namespace

std::vector<InputEvent> monkeyEvents(unsigned seed, int ticks) {
	static const int kDirections[] = { kKeyUp, kKeyDown, kKeyLeft, kKeyRight };
	// Enter, the scripts' Space, Shift, the life bar and the bag, several
	// times as often as the load and the save.
	static const int kTapped[] = { kKeyLAlt, kKeyLAlt, kKeyLAlt, kKeyLCtrl, kKeyLShift, kKeySpace, kKeyReturn };
	MonkeyRandom rnd{ seed * 2654435761u + 1 };
	std::vector<InputEvent> events;
	// The tick at which each direction was last set to be released. A direction is pressed again
	// only after that tick, so its press and release pairs never overlap.
	int heldUntil[4] = { 0, 0, 0, 0 };
	const auto add = [&](int tick, InputEvent::Kind kind, int code, int x = 0, int y = 0) {
		events.push_back(InputEvent{ tick, kind, code, x, y });
	};
	for (int t = 1; t < ticks; ++t) {
		// One draw in 100 picks the tick's action: 0 to 11 a direction, 12 to 19 a tap, 20 to 24 a
		// click, 25 to 27 a move, 28 in one case of four a save or a load; the rest do nothing.
		const int roll = rnd.below(100);
		if (roll < 12) {
			const int d = rnd.below(4);
			if (heldUntil[d] < t) {
				// Held for 1 to 40 ticks, cut at ticks - 1: at t = 10 a draw of 39 gives 50, but
				// 29 when ticks is 30.
				heldUntil[d] = MIN(t + 1 + rnd.below(40), ticks - 1);
				add(t, InputEvent::kPress, kDirections[d]);
				add(heldUntil[d], InputEvent::kRelease, kDirections[d]);
			}
		} else if (roll < 20) {
			const int key = kTapped[rnd.below((int)ARRAYSIZE(kTapped))];
			add(t, InputEvent::kPress, key);
			add(t + 1, InputEvent::kRelease, key);
		} else if (roll < 25) {
			const int button = rnd.below(4) == 0 ? 3 : 1;
			const int x = rnd.below(640), y = rnd.below(480);
			add(t, InputEvent::kButtonPress, button, x, y);
			add(t + 1, InputEvent::kButtonRelease, button, x, y);
		} else if (roll < 28) {
			add(t, InputEvent::kMove, 0, rnd.below(640), rnd.below(480));
		} else if (roll == 28 && rnd.below(4) == 0) {
			const int key = rnd.below(2) == 0 ? kKeyBackspace : kKeyTab;
			add(t, InputEvent::kPress, key);
			add(t + 1, InputEvent::kRelease, key);
		}
	}
	return events;
}

// Appends to *events and does not clear it; after a failure it still holds what the lines before
// the bad one added.
bool parseInputScript(const std::string &text, std::vector<InputEvent> *events, std::string *err) {
	std::istringstream lines(text);
	std::string line;
	int lineNum = 0;
	while (std::getline(lines, line)) {
		++lineNum;
		const size_t hash = line.find('#');
		if (hash != std::string::npos) {
			line.erase(hash);
		}
		std::istringstream words(line);
		std::vector<std::string> w;
		std::string word;
		while (words >> word) {
			w.push_back(word);
		}
		if (w.empty()) {
			continue;
		}
		const std::string where = "line " + std::to_string(lineNum) + ": ";
		int tick = 0;
		if (w.size() < 3 || w[0] != "at" || !parseInt(w[1], &tick) || tick < 0) {
			*err = where + "expected 'at <tick> <event>'";
			return false;
		}
		const std::string &what = w[2];
		if (what == "press" || what == "release" || what == "tap") {
			const int sym = w.size() == 4 ? keySymByName(w[3]) : -1;
			if (sym < 0) {
				*err = where + "expected '" + what + " <key name>'";
				return false;
			}
			if (what == "release") {
				events->push_back(InputEvent{ tick, InputEvent::kRelease, sym, 0, 0 });
			} else {
				events->push_back(InputEvent{ tick, InputEvent::kPress, sym, 0, 0 });
				if (what == "tap") {
					events->push_back(InputEvent{ tick + 1, InputEvent::kRelease, sym, 0, 0 });
				}
			}
		} else if (what == "click" || what == "move") {
			int x = 0, y = 0;
			// Words are counted with "at" and the tick: "at 15 click 320 240 right" has 6.
			const size_t maxWords = what == "click" ? 6 : 5;
			if (w.size() < 5 || w.size() > maxWords || !parseInt(w[3], &x) || !parseInt(w[4], &y)) {
				*err = where + (what == "click" ? "expected 'click <x> <y> [left|right]'" : "expected 'move <x> <y>'");
				return false;
			}
			if (what == "move") {
				events->push_back(InputEvent{ tick, InputEvent::kMove, 0, x, y });
				continue;
			}
			int button = 1;
			if (w.size() == 6) {
				if (w[5] == "right") {
					button = 3;
				} else if (w[5] != "left") {
					*err = where + "expected 'click <x> <y> [left|right]'";
					return false;
				}
			}
			// The release follows a tick later, as a player's click does.
			events->push_back(InputEvent{ tick, InputEvent::kButtonPress, button, x, y });
			events->push_back(InputEvent{ tick + 1, InputEvent::kButtonRelease, button, x, y });
		} else if (what == "quit" && w.size() == 3) {
			events->push_back(InputEvent{ tick, InputEvent::kQuit, 0, 0, 0 });
		} else {
			*err = where + "unknown event '" + what + "'";
			return false;
		}
	}
	return true;
}
