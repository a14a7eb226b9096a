/*
 * Starts programs for the tests and hands back their exit status and captured output. When an
 * emulator is configured, its words go in front of the program, both for direct runs through
 * runChild and in the shell text of programCommand, which programWrapper puts into a script. The
 * last two functions pick counts and lines out of text.
 */
#include "child_process.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QX_BINARY_DIR
#error "QX_BINARY_DIR names the build directory whose programs the tests start"
#endif
// The emulator's words separated by '|': a CMake list cannot travel through
// a compile definition with its own separator.
#ifndef QX_CROSSCOMPILING_EMULATOR
#define QX_CROSSCOMPILING_EMULATOR ""
#endif

const std::string kQxProgram = QX_BINARY_DIR "/qx";
const std::string kQxrunProgram = QX_BINARY_DIR "/tools/runner/qxrun";
const std::string kQxkitProgram = QX_BINARY_DIR "/tools/qxkit";

namespace {

// A file that can't be opened reads as empty text.
std::string readAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quoted(const std::string &word) {
	std::string q = "'";
	for (char c : word) {
		if (c == '\'') {
			// A single quote can't be escaped inside single quotes, so the quoting is closed, an
			// escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
			q += "'\\''";
		} else {
			q += c;
		}
	}
	return q + "'";
}

std::vector<std::string> splitWords(const std::string &joined) {
	std::vector<std::string> words;
	size_t start = 0;
	while (start < joined.size()) {
		size_t end = joined.find('|', start);
		if (end == std::string::npos) {
			end = joined.size();
		}
		// Empty pieces are dropped, so "a||b" gives a and b, and an empty definition gives no
		// words at all.
		if (end > start) {
			words.push_back(joined.substr(start, end - start));
		}
		start = end + 1;
	}
	return words;
}

} // namespace

const std::vector<std::string> &emulatorWords() {
	static const std::vector<std::string> words = splitWords(QX_CROSSCOMPILING_EMULATOR);
	return words;
}

std::string programCommand(const std::string &program) {
	std::string cmd;
	for (const std::string &w : emulatorWords()) {
		cmd += quoted(w) + " ";
	}
	return cmd + quoted(program);
}

std::string programWrapper(const std::string &program) {
	const std::string dir = QX_BINARY_DIR "/tests/wrappers";
	mkdir(dir.c_str(), 0755);
	const std::string path = dir + "/" + program.substr(program.rfind('/') + 1);
	// Written beside and renamed over, so that tests running at once never see half a script.
	const std::string partial = path + "." + std::to_string(getpid());
	{
		std::ofstream out(partial, std::ios::binary);
		// With exec the program replaces the shell, so its exit status reaches the caller
		// directly; "$@" keeps arguments with spaces whole.
		out << "#!/bin/sh\nexec " << programCommand(program) << " \"$@\"\n";
		if (!out) {
			return "";
		}
	}
	if (chmod(partial.c_str(), 0755) != 0 || rename(partial.c_str(), path.c_str()) != 0) {
		unlink(partial.c_str());
		return "";
	}
	return path;
}

int runShell(const std::string &command) {
	const int status = std::system(command.c_str());
	// -1 stands for a shell that could not be started or did not exit normally, as after a signal.
	return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

ChildResult runWords(const std::vector<std::string> &prefix, const std::vector<std::string> &argv) {
	ChildResult result;
	const char *tmp = getenv("TMPDIR");
	std::string dirTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxchild-XXXXXX";
	// mkdtemp fills in the X's in place, so from here on the template holds the directory's real
	// name.
	if (!mkdtemp(&dirTemplate[0])) {
		return result;
	}
	const std::string dir = dirTemplate;
	const std::string outPath = dir + "/stdout";
	const std::string errPath = dir + "/stderr";
	std::vector<std::string> words = prefix;
	words.insert(words.end(), argv.begin(), argv.end());
	std::vector<char *> args;
	for (const std::string &a : words) {
		// These pointers lead into words, which must stay unchanged until execvp has used them.
		args.push_back(const_cast<char *>(a.c_str()));
	}
	args.push_back(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) {
			// _exit skips the exit handlers and stdio buffers inherited from the test process,
			// which would otherwise run or be flushed twice.
			_exit(127);
		}
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		execvp(args[0], args.data());
		_exit(127);
	}
	int wstatus = 0;
	// The pid check also covers a failed fork: waitpid(-1) would wait for some other child. The
	// output is read only after the wait, when the child has finished writing.
	if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
		result.status = WEXITSTATUS(wstatus);
	}
	result.out = readAll(outPath);
	result.err = readAll(errPath);
	unlink(outPath.c_str());
	unlink(errPath.c_str());
	rmdir(dir.c_str());
	return result;
}

} // namespace

ChildResult runChild(const std::vector<std::string> &argv) {
	return runWords(emulatorWords(), argv);
}

ChildResult runHostChild(const std::vector<std::string> &argv) {
	return runWords({}, argv);
}

int occurrencesOf(const std::string &text, const std::string &part) {
	int n = 0;
	// Advancing by one character counts overlapping matches: "aa" occurs twice in "aaa".
	for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
		++n;
	}
	return n;
}

std::string summaryLine(const std::string &summary, const std::string &start) {
	// The newline in front ties the match to the start of a line, so the very first line of the
	// summary is never found. In "a\nfoo 3\nbar", "foo" matches at 1, the next newline is at 7,
	// and 7 - 1 - 1 = 5 characters give "foo 3".
	const size_t at = summary.find("\n" + start);
	if (at == std::string::npos) {
		return "";
	}
	return summary.substr(at + 1, summary.find('\n', at + 1) - at - 1);
}
