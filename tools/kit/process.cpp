/*
 * Starts a child program with fork and exec, optionally collects its output through a pipe, and
 * waits for its exit status. Also looks names up in PATH and finds the kit's own executable.
 */
#include "kit/process.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kit {

ProcessResult runProgram(const std::vector<std::string> &argv, const std::string &dir,
	const std::vector<std::string> &env, bool capture) {
	ProcessResult result;
	if (argv.empty()) {
		return result;
	}
	int pipeFds[2] = { -1, -1 };
	// Close-on-exec drops both pipe ends when the program starts; the copies dup2 makes on 1 and 2
	// stay open.
	if (capture && pipe2(pipeFds, O_CLOEXEC) != 0) {
		result.output = std::string("cannot make a pipe: ") + strerror(errno);
		return result;
	}
	// Everything the child needs is built before the fork: after it, only
	// async-signal-safe calls are allowed.
	std::vector<char *> args;
	for (const std::string &a : argv) {
		args.push_back(const_cast<char *>(a.c_str()));
	}
	args.push_back(nullptr);
	std::vector<std::string> envStrings;
	for (char **e = environ; *e; ++e) {
		envStrings.push_back(*e);
	}
	envStrings.insert(envStrings.end(), env.begin(), env.end());
	std::vector<char *> envp;
	for (const std::string &e : envStrings) {
		envp.push_back(const_cast<char *>(e.c_str()));
	}
	envp.push_back(nullptr);

	const pid_t pid = fork();
	if (pid < 0) {
		result.output = std::string("cannot start '") + argv[0] + "': " + strerror(errno);
		if (capture) {
			close(pipeFds[0]);
			close(pipeFds[1]);
		}
		return result;
	}
	if (pid == 0) {
		if (capture) {
			dup2(pipeFds[1], 1);
			dup2(pipeFds[1], 2);
		}
		if (!dir.empty() && chdir(dir.c_str()) != 0) {
			// _exit skips the exit handlers and stdio buffers copied from the parent.
			_exit(127);
		}
		execvpe(args[0], args.data(), envp.data());
		_exit(127);
	}
	if (capture) {
		// While the parent held a write end, read would never report end of file.
		close(pipeFds[1]);
		char buf[4096];
		for (;;) {
			const ssize_t n = read(pipeFds[0], buf, sizeof(buf));
			if (n > 0) {
				result.output.append(buf, (size_t)n);
			} else if (n == 0 || errno != EINTR) {
				break;
			}
		}
		close(pipeFds[0]);
	}
	int status = 0;
	// Reaped after the pipe is drained; waiting first could block forever on a child stuck writing
	// to a full pipe.
	while (waitpid(pid, &status, 0) < 0) {
		if (errno != EINTR) {
			return result;
		}
	}
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

bool programExists(const std::string &name) {
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= dirs.size()) {
		size_t end = dirs.find(':', start);
		if (end == std::string::npos) {
			end = dirs.size();
		}
		// An empty PATH entry, as in "/bin::/usr/bin", means the current directory.
		const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
		if (access((dir + "/" + name).c_str(), X_OK) == 0) {
			return true;
		}
		start = end + 1;
	}
	return false;
}

std::string selfPath() {
	char buf[PATH_MAX];
	const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	if (n <= 0) {
		return "qxkit";
	}
	// readlink adds no terminator, so one byte was held back for it.
	buf[n] = '\0';
	return buf;
}

} // namespace kit
