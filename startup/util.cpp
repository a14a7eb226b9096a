/*
 * Builds each log line in local buffers before it reaches the stream, counting reports on the way.
 * Warnings and errors take their second line from the thread's installed place and waiting reason,
 * both thread-local, while the two counters are atomic and shared by all threads. A failed check
 * goes through error() first, so its line is out before the exception unwinds.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include "util.h"

uint16 g_debugMask;

enum {
	kMessageBufferSize = 1024,
	kPlaceBufferSize = 512,
	// Room for the message, its prefix, the "!", the place and the line ends.
	kLineBufferSize = kMessageBufferSize + kPlaceBufferSize + 16
};

static thread_local const ReportPlace *t_reportPlace;
static thread_local char t_reportReason[kPlaceBufferSize];
static std::atomic<uint32> g_reportCount(0);
static std::atomic<uint32> g_errorCount(0);

uint32 reportCount() {
	return g_reportCount.load();
}

uint32 errorCount() {
	return g_errorCount.load();
}

void ReportPlace::describeWithReason(const char *reason, char *buf, int size) const {
	char own[kPlaceBufferSize];
	describe(own, sizeof(own));
	// An empty description drops the separator: the reason then stands alone, since `own` prints
	// as nothing.
	snprintf(buf, size, own[0] ? "%s: %s" : "%s%s", own, reason);
}

void reportReason(const char *msg, ...) {
	va_list va;
	va_start(va, msg);
	vsnprintf(t_reportReason, sizeof(t_reportReason), msg, va);
	va_end(va);
}

bool reportReasonPending() {
	return t_reportReason[0] != 0;
}

const ReportPlace *currentReportPlace() {
	return t_reportPlace;
}

// The initializer reads the old place before the body replaces it, so nested scopes restore in
// reverse order.
ReportPlaceScope::ReportPlaceScope(const ReportPlace *place) : _previous(t_reportPlace) {
	t_reportPlace = place;
}

ReportPlaceScope::~ReportPlaceScope() {
	t_reportPlace = _previous;
}

// Formats into a buffer of its own and writes the whole line in one call; a
// report (a warning or an error) is counted and followed by its place.
static void writeLine(FILE *out, const char *prefix, const char *suffix, bool isReport, const char *msg, va_list va) {
	char buf[kMessageBufferSize];
	vsnprintf(buf, sizeof(buf), msg, va);
	char place[kPlaceBufferSize];
	place[0] = 0;
	if (isReport) {
		++g_reportCount;
		if (t_reportPlace && t_reportReason[0]) {
			t_reportPlace->describeWithReason(t_reportReason, place, sizeof(place));
		} else if (t_reportPlace) {
			t_reportPlace->describe(place, sizeof(place));
		} else {
			snprintf(place, sizeof(place), "%s", t_reportReason);
		}
		t_reportReason[0] = 0;
	}
	char line[kLineBufferSize];
	const int len = snprintf(line, sizeof(line), "%s%s%s%s%s", prefix, buf, suffix, place, place[0] ? "\n" : "");
	if (len > 0) {
		// snprintf returns the length it wanted, which may exceed the buffer; the minimum keeps
		// the write within what was stored, without the terminator.
		fwrite(line, 1, MIN((size_t)len, sizeof(line) - 1), out);
	}
	fflush(out);
}

void warning(const char *msg, ...) {
	va_list va;
	va_start(va, msg);
	writeLine(stderr, "WARNING: ", "!\n", true, msg, va);
	va_end(va);
}

void error(const char *msg, ...) {
	// An error adds to both counters: to this one here, to the report counter in writeLine().
	++g_errorCount;
	va_list va;
	va_start(va, msg);
	writeLine(stderr, "ERROR: ", "!\n", true, msg, va);
	va_end(va);
}

void debug(uint16 cm, const char *msg, ...) {
	// A channel outside the mask costs no formatting.
	if ((cm & g_debugMask) == 0) {
		return;
	}
	va_list va;
	va_start(va, msg);
	writeLine(stdout, "", "\n", false, msg, va);
	va_end(va);
}

void errorDetail(const char *msg, ...) {
	va_list va;
	va_start(va, msg);
	writeLine(stderr, "", "\n", false, msg, va);
	va_end(va);
}

void checkFailed(const char *text) {
	error("%s", text);
	throw CheckFailure{text};
}
