/*
 * Turns a pointer into a text being parsed into a file name and line number for reports. The
 * constructor copies the text before parsing starts; tokenLine() takes the token's offset in the
 * caller's buffer and counts line feeds up to it in the copy, which the parser never touches. The
 * describing methods read the parser's current token through the reference at the moment of the
 * report, so the buffer, the name and the token variable must outlive the place.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "str.h"
#include "text_place.h"

enum {
	// A longer token is cut in the report: the line number finds it.
	kMaxShownTokenLength = 40
};

TextPlace::TextPlace(const char *fileName, const char *text, uint32 size, const char *const *tokenRef)
	: _fileName(fileName), _text(text), _copy(0), _size(size), _tokenRef(tokenRef) {
	_copy = (char *)malloc((size_t)size + 1);
	if (_copy) {
		memcpy(_copy, text, size);
		_copy[size] = 0;
	}
}

TextPlace::~TextPlace() {
	free(_copy);
}

bool TextPlace::tokenLine(const char *token, int *line, uint32 *offset, bool *inside) const {
	if (!_copy || !token) {
		return false;
	}
	*inside = token >= _text && token < _text + _size && *token != 0;
	*offset = *inside ? (uint32)(token - _text) : _size;
	*line = 1;
	// With "a\nb\nc" and a token at offset 4, two line feeds precede it, so the line is 3.
	for (uint32 i = 0; i < *offset; ++i) {
		if (_copy[i] == '\n') {
			++*line;
		}
	}
	return true;
}

int TextPlace::lineOf(const char *token) const {
	int line = 0;
	uint32 offset = 0;
	bool inside = false;
	return tokenLine(token, &line, &offset, &inside) && inside ? line : 0;
}

void TextPlace::describeWithReason(const char *reason, char *buf, int size) const {
	int line = 0;
	uint32 offset = 0;
	bool inside = false;
	if (!tokenLine(_tokenRef ? *_tokenRef : 0, &line, &offset, &inside)) {
		snprintf(buf, size, "%s: %s", _fileName, reason);
		return;
	}
	snprintf(buf, size, "%s:%d: %s", _fileName, line, reason);
}

void TextPlace::describe(char *buf, int size) const {
	int line = 0;
	uint32 offset = 0;
	bool inside = false;
	if (!tokenLine(_tokenRef ? *_tokenRef : 0, &line, &offset, &inside)) {
		snprintf(buf, size, "%s", _fileName);
		return;
	}
	if (!inside) {
		snprintf(buf, size, "%s:%d: at the end of the text", _fileName, line);
		return;
	}
	// Shown as the file has it: the parse may have cut it since.
	const char *shown = _copy + offset;
	int len = 0;
	while (shown[len] && !isWhitespace(shown[len]) && len < kMaxShownTokenLength) {
		++len;
	}
	snprintf(buf, size, "%s:%d: near \"%.*s\"", _fileName, line, len, shown);
}
