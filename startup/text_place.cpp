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

void TextPlace::describe(char *buf, int size) const {
	const char *token = _tokenRef ? *_tokenRef : 0;
	if (!_copy || !token) {
		snprintf(buf, size, "%s", _fileName);
		return;
	}
	const bool inside = token >= _text && token < _text + _size && *token != 0;
	const uint32 offset = inside ? (uint32)(token - _text) : _size;
	int line = 1;
	for (uint32 i = 0; i < offset; ++i) {
		if (_copy[i] == '\n') {
			++line;
		}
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
