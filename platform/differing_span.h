// Where two runs of bytes differ, for the drawing core and the video-mode
// wrapper, which both skip what did not change since they last drew it.
#ifndef QX_DIFFERING_SPAN_H
#define QX_DIFFERING_SPAN_H

#include <cstdint>
#include <cstring>

// The first and last byte where a and b differ among their n bytes; false
// when they are equal. Words are read with memcpy, so no address needs to
// be aligned.
inline bool differingSpan(const uint8_t *a, const uint8_t *b, int n, int *first, int *last) {
	if (n <= 0 || memcmp(a, b, n) == 0) {
		return false;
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
	return true;
}

#endif // QX_DIFFERING_SPAN_H
