#include <cstdarg>
#include <cstdio>
#include "util.h"

uint16 g_debugMask;

enum {
	kMessageBufferSize = 1024,
	// Room for the message, its prefix, the "!" and the line end.
	kLineBufferSize = kMessageBufferSize + 16
};

static void writeLine(FILE *out, const char *prefix, const char *msg, const char *suffix) {
	char line[kLineBufferSize];
	const int len = snprintf(line, sizeof(line), "%s%s%s", prefix, msg, suffix);
	if (len > 0) {
		fwrite(line, 1, MIN((size_t)len, sizeof(line) - 1), out);
	}
	fflush(out);
}

void warning(const char *msg, ...) {
	char buf[kMessageBufferSize];
	va_list va;
	va_start(va, msg);
	vsnprintf(buf, sizeof(buf), msg, va);
	va_end(va);
	writeLine(stderr, "WARNING: ", buf, "!\n");
}

void error(const char *msg, ...) {
	char buf[kMessageBufferSize];
	va_list va;
	va_start(va, msg);
	vsnprintf(buf, sizeof(buf), msg, va);
	va_end(va);
	writeLine(stderr, "ERROR: ", buf, "!\n");
}

void debug(uint16 cm, const char *msg, ...) {
	if ((cm & g_debugMask) == 0) {
		return;
	}
	char buf[kMessageBufferSize];
	va_list va;
	va_start(va, msg);
	vsnprintf(buf, sizeof(buf), msg, va);
	va_end(va);
	writeLine(stdout, "", buf, "\n");
}

void checkFailed(const char *text) {
	error("%s", text);
	throw CheckFailure{text};
}
