/*
 * Cuts texts by writing zero bytes over blanks and line ends, so returned tokens are ready C
 * strings inside the buffer. Comments have to be stripped before the first cut, because
 * stringStripComments stops at the first zero byte.
 */
#include <cstring>
#include "str.h"

bool isWhitespace(char c) {
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '`';
}

char *stringTrimLeft(char *p) {
	while (*p && isWhitespace(*p)) {
		*p++ = 0;
	}
	return p;
}

// *p must not be null on entry, so callers stop once it is. Trailing blanks cost one more call:
// "ab  " gives "ab", then an empty token with *p null.
char *stringNextToken(char **p) {
	char *t = stringTrimLeft(*p);
	if (*t == 0) {
		*p = 0;
		return t;
	}
	if (*t == '"') {
		*t = 0;
		*p = t + 1;
		return t + 1;
	}
	char *end = t;
	while (*end && !isWhitespace(*end)) {
		++end;
	}
	if (*end == 0) {
		*p = 0;
	} else {
		*end = 0;
		*p = end + 1;
	}
	return t;
}

char *stringNextTokenEOL(char **p) {
	char *t = stringTrimLeft(*p);
	char *eol = strstr(t, "\r\n");
	if (eol) {
		*eol = 0;
		*p = eol + 2;
	} else {
		*p = 0;
	}
	return t;
}

void stringStripComments(char *text) {
	for (char *p = text; *p; ++p) {
		if (*p == '\t') {
			*p = ' ';
		}
	}
	// Each pass blanks the match it found, so searching again from the start ends.
	for (char *c = strstr(text, "//"); c; c = strstr(text, "//")) {
		char *eol = strstr(c, "\r\n");
		char *end = eol ? eol : c + strlen(c);
		memset(c, ' ', end - c);
	}
	char *q = text;
	while (true) {
		while (*q && isWhitespace(*q)) {
			++q;
		}
		if (*q == 0) {
			break;
		}
		char *eol = strstr(q, "\r\n");
		if (*q == ';' || *q == '/') {
			char *end = eol ? eol : q + strlen(q);
			memset(q, ' ', end - q);
		}
		if (!eol) {
			break;
		}
		q = eol + 2;
	}
}

void stringToLowerCase(char *p) {
	for (; *p; ++p) {
		if (*p >= 'A' && *p <= 'Z') {
			*p += 'a' - 'A';
		}
	}
}

void stringToUpperCase(char *p) {
	for (; *p; ++p) {
		if (*p >= 'a' && *p <= 'z') {
			*p += 'A' - 'a';
		}
	}
}

bool stringEndsWith(const char *p, const char *suf) {
	const size_t len = strlen(p);
	const size_t sufLen = strlen(suf);
	return len >= sufLen && memcmp(p + len - sufLen, suf, sufLen) == 0;
}
