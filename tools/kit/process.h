// Starting other programs from the kit: ffmpeg for films, the generator
// scripts of a game's sources. No shell stands between the kit and the
// program, so a file name is never read as a command.
#ifndef KIT_PROCESS_H
#define KIT_PROCESS_H

#include <string>
#include <vector>

namespace kit {

struct ProcessResult {
	// The exit status; -1 when the program could not be started or was ended by a signal.
	int status = -1;
	// Standard output and standard error together, when they were captured.
	std::string output;
};

// Runs argv[0] (looked up in PATH) with the other words as its arguments, in
// dir unless it is empty, with the entries of env ("NAME=VALUE") added to the
// environment. With capture, the program's output is collected instead of
// passing through to ours.
ProcessResult runProgram(const std::vector<std::string> &argv, const std::string &dir,
	const std::vector<std::string> &env, bool capture);

// Whether a program of that name can be found in PATH.
bool programExists(const std::string &name);

// The running program's own path, for children that call the kit again.
std::string selfPath();

} // namespace kit

#endif // KIT_PROCESS_H
