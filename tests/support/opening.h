// The sample game opens with its film, "DATA\INTRO.AVI". A test of what
// follows the opening skips the film as a player may, with Enter pressed
// before the start: the film ends before its first picture and clears that
// Enter, so the game never sees it. The one frame before the game's own is
// the black screen the film was to be shown on: game tick t is frame
// t + kOpeningFrames.
#ifndef QX_TEST_OPENING_H
#define QX_TEST_OPENING_H

#include <cstdio>
#include <sstream>
#include <string>

const char *const kSkipTheOpeningFilm = "at 0 press lalt\nat 2 release lalt\n";
const int kOpeningFrames = 1;

// An input script whose "at T" lines are moved `frames` later: a script
// written in the game's ticks, played after the opening.
inline std::string shiftedInput(const std::string &input, int frames) {
	std::istringstream in(input);
	std::ostringstream out;
	std::string line;
	while (std::getline(in, line)) {
		int t = 0;
		size_t used = 0;
		if (line.compare(0, 3, "at ") == 0 && sscanf(line.c_str() + 3, "%d%zn", &t, &used) == 1) {
			out << "at " << t + frames << line.substr(3 + used) << "\n";
		} else {
			out << line << "\n";
		}
	}
	return out.str();
}

#endif // QX_TEST_OPENING_H
