/*
 * The floor of a frame on the handheld, for the instruction counter: two
 * plain copies of a 640x480 8-bit picture (the composed picture out, the
 * clean background back) with the target's own memcpy, between calls of
 * qxMark, which the counter takes as frame boundaries.
 *
 * Before them come intervals of a known instruction count, so that each run
 * checks the counter itself (bench/mips/ticks.py): loops of 1000 and 2000
 * turns of three instructions, then a skipped call holding a kept one, and a
 * callback, each around loops of known lengths. The script gives the marks:
 *   frame=qxMark,skip=skippedWork,keep=keptWork,callback=callbackWork,tag=skippedWork
 */
#include <stdlib.h>
#include <string.h>

enum { kPictureBytes = 640 * 480, kRounds = 5 };

/* The memory clobber keeps the compiler from moving the copies across it. */
__attribute__((noinline, noclone)) void qxMark(void) {
	__asm__ volatile("" : : : "memory");
}

/* Three instructions a turn, and the return with its delay slot. */
__attribute__((noinline, noclone)) void knownLoop(unsigned turns) {
	__asm__ volatile(
		".set push\n"
		".set noreorder\n"
		"1: addiu %0, %0, -1\n"
		"bnez %0, 1b\n"
		"nop\n"
		".set pop\n"
		: "+r"(turns));
}

__attribute__((noinline, noclone)) void keptWork(void) {
	knownLoop(500);
}

__attribute__((noinline, noclone)) void skippedWork(void) {
	knownLoop(3000);
	keptWork();
}

__attribute__((noinline, noclone)) void callbackWork(void) {
	knownLoop(700);
}

/* Through a pointer the compiler cannot see: it would otherwise copy the
 * pictures with a loop of its own, knowing malloc's alignment. */
static void *(*volatile copy)(void *, const void *, size_t) = memcpy;

int main(void) {
	unsigned char *composed = malloc(kPictureBytes), *shown = malloc(kPictureBytes), *clean = malloc(kPictureBytes);
	if (!composed || !shown || !clean) {
		return 1;
	}
	memset(composed, 1, kPictureBytes);
	memset(shown, 2, kPictureBytes);
	memset(clean, 3, kPictureBytes);
	qxMark();
	knownLoop(1000);
	qxMark();
	knownLoop(2000);
	qxMark();
	skippedWork();
	callbackWork();
	for (int i = 0; i < kRounds; ++i) {
		qxMark();
		copy(shown, composed, kPictureBytes);
		copy(composed, clean, kPictureBytes);
	}
	qxMark();
	return shown[kPictureBytes - 1] == 3 ? 0 : 1;
}
