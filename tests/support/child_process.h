// Starting the programs of this build (qx, qxrun, qxkit) from a test.
//
// A cross build's tests run under an emulator, and the programs they start
// are built for the same foreign machine: every start goes through these
// helpers, which put the build's emulator (empty in a native build) in front
// of the program. Host tools (sox, oggenc, ffmpeg) are started directly.
#ifndef QX_TEST_CHILD_PROCESS_H
#define QX_TEST_CHILD_PROCESS_H

#include <string>
#include <vector>

// The programs of this build.
extern const std::string kQxProgram;
extern const std::string kQxrunProgram;
extern const std::string kQxkitProgram;

// The words of the emulator the build's programs run under; empty in a native build.
const std::vector<std::string> &emulatorWords();

// The start of a shell command line that runs `program`: the emulator's
// words and the program, each quoted; append the arguments after a space.
std::string programCommand(const std::string &program);

// An executable script that runs `program` with its arguments as
// programCommand does, for whatever needs one word to start it (a PATH entry,
// the QXKIT of qxkit build's generators); "" when it cannot be written. The
// scripts live in the build directory and are the same for every caller.
std::string programWrapper(const std::string &program);

// Runs argv[0] (a program of this build) with the rest of argv as its
// arguments, on SDL's dummy drivers; returns its exit status (-1 when it did
// not exit normally) and its standard output and error.
struct ChildResult {
	int status = -1;
	std::string out;
	std::string err;
};
ChildResult runChild(const std::vector<std::string> &argv);

// The same for a program of the machine the tests run on: no emulator.
ChildResult runHostChild(const std::vector<std::string> &argv);

// How many times `part` stands in a program's output (overlaps counted).
int occurrencesOf(const std::string &text, const std::string &part);

// The line of a qxrun summary that starts with `start`, or "".
std::string summaryLine(const std::string &summary, const std::string &start);

// Runs a shell command line; its exit status, or -1 when it did not exit normally.
int runShell(const std::string &command);

#endif // QX_TEST_CHILD_PROCESS_H
