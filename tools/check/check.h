// qxkit check: a game's data loaded scene by scene by the engine itself, and
// what the engine would refuse or silently get wrong.
#ifndef QX_KIT_CHECK_H
#define QX_KIT_CHECK_H

#include <string>
#include <vector>

namespace kit {

// Loads the start-up scene and every scene its exits lead to, as the engine
// loads them, and reports every problem on standard error as the engine
// does: its message, then the place (a file and its line, or a file and what
// inside it). musicDir may be empty: the music tracks are then not looked at.
// sourceDirs, folders of sources as qxkit build reads them, let the reports on
// scripts, animations and sprite sets name the source file and line, where
// a compiled file has a source there; without them, the place is in the
// compiled file. Returns the number of problems reported.
int checkGame(const std::string &dataDir, const std::string &musicDir, const std::vector<std::string> &sourceDirs = {});

} // namespace kit

#endif // QX_KIT_CHECK_H
