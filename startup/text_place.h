// Where a token of a scene or dialogue text lies, for the line that follows
// each report made while the text is parsed.
#ifndef QX_TEXT_PLACE_H
#define QX_TEXT_PLACE_H

#include "intern.h"
#include "util.h"

// The tokenizers cut the text in place and overwrite the blanks they pass, so
// lines are counted on a copy taken before the parse. The parser keeps its
// last token in a variable of its own; the place reads it through tokenRef.
// Without memory for the copy the place names the file alone.
class TextPlace : public ReportPlace {
public:
	TextPlace(const char *fileName, const char *text, uint32 size, const char *const *tokenRef);
	~TextPlace();

	// "FILE:LINE: near "TOKEN"", or "FILE:LINE: at the end of the text" once the
	// token is empty or lies outside the text.
	void describe(char *buf, int size) const override;
	// The line (from 1) of a token of the text; 0 when it cannot be told.
	int lineOf(const char *token) const;
	// "FILE:LINE: REASON".
	void describeWithReason(const char *reason, char *buf, int size) const override;

	TextPlace(const TextPlace &) = delete;
	TextPlace &operator=(const TextPlace &) = delete;

private:
	// The token's line (from 1), and whether the token lies inside the text;
	// false when the text could not be copied or no token is known.
	bool tokenLine(const char *token, int *line, uint32 *offset, bool *inside) const;

	const char *_fileName;
	const char *_text;
	char *_copy;
	uint32 _size;
	const char *const *_tokenRef;
};

#endif // QX_TEXT_PLACE_H
