// In-place text cutting for the scene and dialogue parsers. Every function
// works on the caller's buffer, allocates nothing, and returns pointers into it.
#ifndef QX_STR_H
#define QX_STR_H

// Blanks are space, tab, CR, LF and the backquote, which the game's texts use as a separator.
bool isWhitespace(char c);

// Blanks out "//" comments and lines whose first non-blank is ';' or '/'.
// The text keeps its length and its line ends.
void stringStripComments(char *text);

// Returns the next token and advances *p; *p becomes null once the text is
// used up. A token starting with a double quote is returned from the character
// after the quote and is not cut at any closing quote.
char *stringNextToken(char **p);

// Returns the rest of the current line, leading blanks removed and trailing
// ones kept. Only CR LF ends a line.
char *stringNextTokenEOL(char **p);

// Overwrites the leading blanks with zero bytes and returns the first non-blank.
char *stringTrimLeft(char *p);

void stringToLowerCase(char *p);
void stringToUpperCase(char *p);

// Exact, case-sensitive comparison of the last characters.
bool stringEndsWith(const char *p, const char *suf);

#endif // QX_STR_H
