// Where two runs of bytes differ, for the drawing core and the video-mode
// wrapper, which both skip what did not change since they last drew it.
#ifndef QX_DIFFERING_SPAN_H
#define QX_DIFFERING_SPAN_H

#include <cstdint>
#include <cstring>

// Whether the first n bytes of a and b are equal, n a multiple of 4 and both
// addresses aligned to 4: eight words a step, without a branch for each, so
// that a 32-bit processor without vector registers compares at 1.16
// instructions a byte (the handheld's C library's memcmp takes 1.34).
inline bool equalAlignedWords(const uint8_t *a, const uint8_t *b, int n) {
	const uint8_t *pa = (const uint8_t *)__builtin_assume_aligned(a, 4);
	const uint8_t *pb = (const uint8_t *)__builtin_assume_aligned(b, 4);
	int i = 0;
	for (; i + 32 <= n; i += 32) {
		uint32_t wa[8], wb[8];
		memcpy(wa, pa + i, 32);
		memcpy(wb, pb + i, 32);
		const uint32_t d = (wa[0] ^ wb[0]) | (wa[1] ^ wb[1]) | (wa[2] ^ wb[2]) | (wa[3] ^ wb[3]) |
			(wa[4] ^ wb[4]) | (wa[5] ^ wb[5]) | (wa[6] ^ wb[6]) | (wa[7] ^ wb[7]);
		if (d != 0) {
			return false;
		}
	}
	for (; i < n; i += 4) {
		uint32_t wa, wb;
		memcpy(&wa, pa + i, 4);
		memcpy(&wb, pb + i, 4);
		if (wa != wb) {
			return false;
		}
	}
	return true;
}

// Whether the n bytes of a and b are equal, whatever their alignment.
inline bool equalBytes(const uint8_t *a, const uint8_t *b, int n) {
#if defined(__mips__)
	if (((uintptr_t)a & 3) == 0 && ((uintptr_t)b & 3) == 0) {
		const int words = n & ~3;
		return equalAlignedWords(a, b, words) && memcmp(a + words, b + words, n - words) == 0;
	}
#endif
	// Elsewhere the C library compares many bytes an instruction.
	return memcmp(a, b, n) == 0;
}

// The span of differingSpan for runs known to differ; with kAligned, both
// addresses and n are multiples of 4, so that every word read is aligned.
template<bool kAligned>
inline void spanOfDifference(const uint8_t *a, const uint8_t *b, int n, int *first, int *last) {
	if (kAligned) {
		a = (const uint8_t *)__builtin_assume_aligned(a, 4);
		b = (const uint8_t *)__builtin_assume_aligned(b, 4);
	}
	int i = 0;
	for (; i + 8 <= n; i += 8) {
		uint64_t wa, wb;
		memcpy(&wa, a + i, 8);
		memcpy(&wb, b + i, 8);
		if (wa != wb) {
			break;
		}
	}
	while (a[i] == b[i]) {
		++i;
	}
	int j = n;
	for (; j - 8 > i; j -= 8) {
		uint64_t wa, wb;
		memcpy(&wa, a + j - 8, 8);
		memcpy(&wb, b + j - 8, 8);
		if (wa != wb) {
			break;
		}
	}
	while (a[j - 1] == b[j - 1]) {
		--j;
	}
	*first = i;
	*last = j - 1;
}

// The first and last byte where a and b differ among their n bytes; false
// when they are equal. Words are read with memcpy, so no address needs to
// be aligned; aligned ones are read as whole words where a processor cannot
// read a word at any address in one instruction.
inline bool differingSpan(const uint8_t *a, const uint8_t *b, int n, int *first, int *last) {
	if (n <= 0 || equalBytes(a, b, n)) {
		return false;
	}
	if ((((uintptr_t)a | (uintptr_t)b | (uintptr_t)n) & 3) == 0) {
		spanOfDifference<true>(a, b, n, first, last);
	} else {
		spanOfDifference<false>(a, b, n, first, last);
	}
	return true;
}

#endif // QX_DIFFERING_SPAN_H
