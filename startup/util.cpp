#include <cstdarg>
#include <cstdio>
#include "util.h"

uint16 g_debugMask;

enum {
	kMessageBufferSize = 1024,
	// Room for the message, its prefix, the "!" and the line end.
	kLineBufferSize = kMessageBufferSize + 16
};

// Formats into a buffer of its own and writes the whole line with one call.
static void writeLine(FILE *out, const char *prefix, const char *suffix, const char *msg, va_list va) {
	char buf[kMessageBufferSize];
	vsnprintf(buf, sizeof(buf), msg, va);
	char line[kLineBufferSize];
	const int len = snprintf(line, sizeof(line), "%s%s%s", prefix, buf, suffix);
	if (len > 0) {
		fwrite(line, 1, MIN((size_t)len, sizeof(line) - 1), out);
	}
	fflush(out);
}

void warning(const char *msg, ...) {
	va_list va;
	va_start(va, msg);
	writeLine(stderr, "WARNING: ", "!\n", msg, va);
	va_end(va);
}

void error(const char *msg, ...) {
	va_list va;
	va_start(va, msg);
	writeLine(stderr, "ERROR: ", "!\n", msg, va);
	va_end(va);
}

void debug(uint16 cm, const char *msg, ...) {
	// A channel outside the mask costs no formatting.
	if ((cm & g_debugMask) == 0) {
		return;
	}
	va_list va;
	va_start(va, msg);
	writeLine(stdout, "", "\n", msg, va);
	va_end(va);
}

void checkFailed(const char *text) {
	error("%s", text);
	throw CheckFailure{text};
}
