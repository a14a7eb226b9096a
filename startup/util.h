// Logging and the engine's one failure mechanism for data checks.
#ifndef QX_UTIL_H
#define QX_UTIL_H

#include "intern.h"

enum {
	DBG_INFO = 1 << 0,
	DBG_GAME = 1 << 1,
	DBG_OPCODES = 1 << 2,
	DBG_RES = 1 << 3,
	DBG_DIALOGUE = 1 << 4,
	DBG_MIXER = 1 << 5,
	DBG_WIN16 = 1 << 6
};

// Trace channels that debug() prints; main fixes it before any other thread exists.
extern uint16 g_debugMask;

// Each call writes one whole line with a single write, so lines from two
// threads never interleave. None of them ends the program.
void warning(const char *msg, ...) __attribute__((format(printf, 1, 2)));
void error(const char *msg, ...) __attribute__((format(printf, 1, 2)));
void debug(uint16 cm, const char *msg, ...) __attribute__((format(printf, 2, 3)));
// The line after a warning or an error that tells where to look or what to
// try, on standard error as it stands (no prefix, no "!").
void errorDetail(const char *msg, ...) __attribute__((format(printf, 1, 2)));

// The number of warning and error lines written so far, by every thread;
// and of the error lines alone.
uint32 reportCount();
uint32 errorCount();

// Says where the data behind a report lies. While one is installed on a
// thread, each warning and error of that thread is followed by a second
// line, the place as describe() writes it ("_01.SCN:12: near \"Scren\"").
class ReportPlace {
public:
	virtual ~ReportPlace() {}
	// Writes the place, without a line end, into buf (size bytes with the
	// terminator); an empty text adds no line.
	virtual void describe(char *buf, int size) const = 0;
	// The same place with the author's words for the mistake in place of the
	// detail describe() adds ("_01.SCN:12: unknown keyword \"Scren\"; ...").
	// By default the words follow describe()'s text after ": ".
	virtual void describeWithReason(const char *reason, char *buf, int size) const;
};

// Words for the next warning or error of this thread: what is wrong and what
// is allowed, in the author's terms. They go into that report's place line
// (a line of their own when no place is installed) and are used once. A
// check text stays the report's first line; this is the line after it.
void reportReason(const char *msg, ...) __attribute__((format(printf, 1, 2)));
// Whether words are waiting for this thread's next report: a check that has
// general words of its own keeps a caller's more particular ones.
bool reportReasonPending();

// The place installed on this thread, or null.
const ReportPlace *currentReportPlace();

// Installs a place for the scope's lifetime; the one before it comes back
// afterwards. Places belong to the thread that installs them.
class ReportPlaceScope {
public:
	explicit ReportPlaceScope(const ReportPlace *place);
	~ReportPlaceScope();

	ReportPlaceScope(const ReportPlaceScope &) = delete;
	ReportPlaceScope &operator=(const ReportPlaceScope &) = delete;

private:
	const ReportPlace *_previous;
};

// Thrown after a failed data check has been reported through error(). It is
// caught at a recovery boundary chosen by the caller: an object's script for
// the tick, a save slot, a film, a dialogue, or main, which then ends the
// program with status 1. The text is a string literal, so it outlives the throw.
struct CheckFailure {
	const char *text;
};

[[noreturn]] void checkFailed(const char *text);

// Holds in every build: a failed check is reported and unwinds, never ignored.
inline void checkCondition(bool cond, const char *text) {
	if (!cond) {
		checkFailed(text);
	}
}

// The check text is the condition as written, so code and message cannot drift apart.
#define CHECK(cond) checkCondition((cond), #cond)

// The same check, followed on failure by the author's words (reportReason's
// arguments): what the data asked for and what is allowed.
#define CHECK_WHY(cond, ...) \
	do { \
		if (!(cond)) { \
			reportReason(__VA_ARGS__); \
			checkFailed(#cond); \
		} \
	} while (0)

#endif // QX_UTIL_H
