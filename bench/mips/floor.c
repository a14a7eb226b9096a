/*
 * The floor of a frame on the handheld, for the instruction counter: two
 * plain copies of a 640x480 8-bit picture (the composed picture out, the
 * clean background back) with the target's own memcpy, between calls of
 * qxMark, which the counter takes as frame boundaries.
 *
 * Before them come two loops of a known instruction count (1000 and 2000
 * turns of three instructions), so that the counter's own exactness is
 * checked on every run: the second interval holds exactly 3000 more.
 */
#include <stdlib.h>
#include <string.h>

enum { kPictureBytes = 640 * 480, kRounds = 5 };

/* The memory clobber keeps the compiler from moving the copies across it. */
__attribute__((noinline)) void qxMark(void) {
	__asm__ volatile("" : : : "memory");
}

/* Through a pointer the compiler cannot see: it would otherwise copy the
 * pictures with a loop of its own, knowing malloc's alignment. */
static void *(*volatile copy)(void *, const void *, size_t) = memcpy;

__attribute__((noinline)) static void knownLoop(unsigned turns) {
	__asm__ volatile(
		".set push\n"
		".set noreorder\n"
		"1: addiu %0, %0, -1\n"
		"bnez %0, 1b\n"
		"nop\n"
		".set pop\n"
		: "+r"(turns));
}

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
	for (int i = 0; i < kRounds; ++i) {
		qxMark();
		copy(shown, composed, kPictureBytes);
		copy(composed, clean, kPictureBytes);
	}
	qxMark();
	return shown[kPictureBytes - 1] == 3 ? 0 : 1;
}
