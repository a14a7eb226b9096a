/*
 * Translates script source to binary blocks and back. A block is a run of statements: a word with
 * the statement's end offset, the conditions, a zero word, then the operators. ScriptAssembler
 * splits a line into tokens, looks up the opcode's layout and lets the layout's operand kinds
 * decide which tokens to take and which words to write. ScriptDisassembler walks a block by the
 * same layouts, giving text and, on request, a list of operand references. A change to how one
 * class stores an operand kind needs the same change in the other. Errors travel as exceptions
 * inside and leave as a false result with a message.
 */
#include "kit/script_asm.h"

#include <cstring>

#include "script/opcode_layout.h"

namespace kit {

namespace {

// A script block addresses itself with signed 16-bit offsets.
const size_t kMaxBlockSize = 32767;

// An entry's index is the op word stored in the block, so "!=" is stored as 1 and "<=" as 4.
// Reordering the list would change the format.
const char *const kTestOpNames[] = { "==", "!=", "<", ">", "<=", ">=" };
// Indexed by the stored op word too: "+=" is 1. The index of "/=" has to agree with kAssignOpDiv.
const char *const kAssignOpNames[] = { "=", "+=", "-=", "*=", "/=" };

// These phrases follow the word "expected" in a message, hence their article and lack of a full
// stop.
const char *describeKind(ScriptOperandKind kind) {
	switch (kind) {
	case kOperandWord:
		return "a word (-32768 to 32767)";
	case kOperandDivisor:
		return "a non-zero word";
	case kOperandUnused:
		return "an ignored word (_ or a number)";
	case kOperandString:
		return "a quoted string";
	case kOperandObject:
		return "an object (\"NAME\", self or test)";
	case kOperandTest:
		return "a test (== != < > <= >= and a word, or in [lo..hi ...])";
	case kOperandAssignment:
		return "an assignment (= += -= *= /= and a word)";
	case kOperandXPos:
		return "an x position (numerator/divisor+offset, or an offset)";
	case kOperandYPos:
		return "a y position (numerator/divisor+offset, or an offset)";
	case kOperandMode:
		return "a mode word (followed by a multiplier when it is 2)";
	case kOperandNone:
		break;
	}
	return "nothing";
}

// Gives -1 for other characters. Callers that read decimal must also compare the digit with their
// base, since 'a' gives 10.
int hexDigit(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

// Parses a whole token as a signed 16-bit word: decimal or 0x hex, with an
// optional sign.
bool parseWord(const std::string &text, int &value) {
	size_t i = 0;
	bool negative = false;
	if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
		negative = text[i] == '-';
		++i;
	}
	int base = 10;
	// At least one character must follow the prefix; a bare "0x" stays decimal and fails on its
	// 'x'.
	if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
		base = 16;
		i += 2;
	}
	// Eight digits at most keep the sum far from overflow. Leading zeros count, so "000000001" is
	// refused.
	if (i >= text.size() || text.size() - i > 8) {
		return false;
	}
	long long v = 0;
	for (; i < text.size(); ++i) {
		const int digit = hexDigit(text[i]);
		if (digit < 0 || digit >= base) {
			return false;
		}
		v = v * base + digit;
	}
	if (negative) {
		v = -v;
	}
	// The range is checked after the sign is applied, so -32768 passes and 32768 does not. 0xFFFF
	// is 65535 here and is refused; that bit pattern is written as -1.
	if (v < -32768 || v > 32767) {
		return false;
	}
	value = (int)v;
	return true;
}

// Writes a string literal that tokenizeLine reads back to the same bytes. A carriage return, for
// example, becomes \x0D.
std::string quoteBytes(const uint8_t *p, size_t n) {
	static const char hex[] = "0123456789ABCDEF";
	std::string s = "\"";
	for (size_t i = 0; i < n; ++i) {
		const uint8_t c = p[i];
		if (c == '"' || c == '\\') {
			s += '\\';
			s += (char)c;
		} else if (c == '\n') {
			s += "\\n";
		} else if (c == '\t') {
			s += "\\t";
		} else if (c >= 0x20 && c < 0x7F) {
			s += (char)c;
		} else {
			// Two digits are written even for small values, because the tokenizer takes exactly
			// two and a digit that follows is then plain text.
			s += "\\x";
			s += hex[c >> 4];
			s += hex[c & 15];
		}
	}
	s += '"';
	return s;
}

// ---------------------------------------------------------------------------
// Assembler

struct Token {
	std::string text;
	// Tells a string from a bare word with the same letters: "self" in quotes is an object name,
	// self without them a keyword.
	bool quoted;
};

// Carries no position; assembleScript adds the file name and the line the assembler had reached.
struct SourceError {
	std::string what;
};

// Does not return, so code after a failed check may rely on the values that the check fills in.
[[noreturn]] void expected(const std::string &what) {
	throw SourceError{ "expected " + what };
}

bool isSeparator(char c) {
	return c == '[' || c == ']' || c == ',';
}

// A quote is among these, so a string may follow a word without a space between them.
bool endsToken(char c) {
	return c == ' ' || c == '\t' || c == '\r' || c == '"' || c == ';' || c == '#' || isSeparator(c);
}

// Splits one line without its newline. The text "in [1..3,5]" gives in, [, 1..3, a comma, 5 and ].
// Blank and comment-only lines give no tokens.
std::vector<Token> tokenizeLine(const std::string &line) {
	std::vector<Token> tokens;
	size_t i = 0;
	while (i < line.size()) {
		const char c = line[i];
		if (c == ' ' || c == '\t' || c == '\r') {
			++i;
		} else if (c == ';' || c == '#') {
			// A comment runs to the end of the line. Inside a string these two characters are
			// ordinary text, since the string branch consumes them.
			break;
		} else if (isSeparator(c)) {
			tokens.push_back(Token{ std::string(1, c), false });
			++i;
		} else if (c == '"') {
			std::string text;
			++i;
			for (;;) {
				if (i >= line.size()) {
					expected("a closing '\"' before the end of the line");
				}
				const char d = line[i++];
				if (d == '"') {
					break;
				}
				if (d != '\\') {
					text += d;
					continue;
				}
				// A backslash that ends the line yields a zero character, which matches no escape
				// and so reaches the error below.
				const char e = i < line.size() ? line[i++] : '\0';
				if (e == '"' || e == '\\') {
					text += e;
				} else if (e == 'n') {
					text += '\n';
				} else if (e == 't') {
					text += '\t';
				} else if (e == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 && hexDigit(line[i + 1]) >= 0) {
					text += (char)(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
					i += 2;
				} else {
					expected("an escape \\\" \\\\ \\n \\t or \\xHH in a string");
				}
			}
			// An empty string still makes a token, so "" can serve as an operand.
			tokens.push_back(Token{ text, true });
		} else {
			// The branches above have handled every character that ends a token, so this one takes
			// at least one character and the loop moves on.
			size_t j = i;
			while (j < line.size() && !endsToken(line[j])) {
				++j;
			}
			tokens.push_back(Token{ line.substr(i, j - i), false });
			i = j;
		}
	}
	return tokens;
}

// Holds the block as it grows and the part of the statement that is open. An object serves one
// source: nothing resets its bytes, marks or line count.
class ScriptAssembler {
public:
	explicit ScriptAssembler(int firstLine) : _line(firstLine) {}
	void assemble(const std::string &source);
	int line() const { return _line; }
	const std::vector<uint8_t> &bytes() const { return _bytes; }
	const std::vector<ScriptLineMark> &marks() const { return _marks; }

private:
	void assembleLine(const std::vector<Token> &tokens);
	void beginStatement();
	void endConditions();
	void endStatement();
	void assembleOpcode(const ScriptOpcodeLayout *layout, const std::vector<Token> &tokens);
	void assembleOperand(ScriptOperandKind kind);

	// The tokens of the opcode line being read: _next is the next operand's
	// token, _operandIndex the operand the messages name.
	const Token *peek() const { return _next < _tokens->size() ? &(*_tokens)[_next] : 0; }
	const Token &take(ScriptOperandKind kind);
	[[noreturn]] void expectedOperand(ScriptOperandKind kind);
	int takeWord(ScriptOperandKind kind);
	int takeNonZeroWord(ScriptOperandKind kind);
	void assembleObject();
	void assembleMode();
	void assembleTest();
	void assembleAssignment();
	void takeOperatorAndWord(ScriptOperandKind kind, const char *const *names, int count, int &op, int &v);
	void assemblePosition(ScriptOperandKind kind);
	void assembleText(const std::string &text);

	// Stores the low byte first. Negative values keep their two's complement form: -1 becomes FF
	// FF.
	void word(int v) {
		const uint16_t u = (uint16_t)v;
		_bytes.push_back((uint8_t)(u & 0xFF));
		_bytes.push_back((uint8_t)(u >> 8));
	}

	std::vector<uint8_t> _bytes;
	std::vector<ScriptLineMark> _marks;
	int _line;
	bool _inStatement = false;
	// Set once the zero word that ends the conditions has been written; from then on an 'if' is
	// refused until the next statement.
	bool _inOperators = false;
	// Where the open statement's end offset has to be filled in.
	size_t _statementStart = 0;

	// Points at the token vector of the line in hand, which lives in assemble's loop, so it is of
	// use only until that line is done.
	const std::vector<Token> *_tokens = 0;
	size_t _next = 0;
	const ScriptOpcodeLayout *_layout = 0;
	int _operandIndex = 0;
};

// Reads the source line by line. A final newline leaves one more empty line, which adds no bytes;
// the loop ends because start then lies beyond the size.
void ScriptAssembler::assemble(const std::string &source) {
	size_t start = 0;
	while (start <= source.size()) {
		size_t end = source.find('\n', start);
		if (end == std::string::npos) {
			end = source.size();
		}
		++_line;
		const std::vector<Token> tokens = tokenizeLine(source.substr(start, end - start));
		if (!tokens.empty()) {
			// Taken before the line writes anything. A zero word that the line causes, such as the
			// one before a first 'do', therefore belongs to that line.
			_marks.push_back(ScriptLineMark{ _bytes.size(), _line });
			assembleLine(tokens);
			// Counting the conditions' terminator before it is written puts an
			// overflow on the line that causes it.
			const size_t size = _bytes.size() + (_inStatement && !_inOperators ? 2 : 0);
			// The limit also keeps a statement's end offset within a positive signed word. With
			// 32766 bytes written and the conditions still open, the count is 32768 and this line
			// gets the error.
			if (size > kMaxBlockSize) {
				expected("the block to stay within " + std::to_string(kMaxBlockSize) + " bytes (it reaches " + std::to_string(size) + ")");
			}
		}
		start = end + 1;
	}
	// No later 'statement' line closes the last statement, so its end offset is filled in here.
	endStatement();
}

// Checks the order of lines within a statement, then finds the opcode's layout. Conditions and
// operators have separate lookups, so the keyword decides which one a number or mnemonic goes to.
void ScriptAssembler::assembleLine(const std::vector<Token> &tokens) {
	const Token &first = tokens[0];
	if (!first.quoted && first.text == "statement") {
		// The label is checked but not stored. This lets the statement number that the
		// disassembler prints pass as input.
		if (tokens.size() > 2 || (tokens.size() == 2 && tokens[1].quoted)) {
			expected("at most one label word after 'statement'");
		}
		beginStatement();
		return;
	}
	const bool isCondition = !first.quoted && first.text == "if";
	const bool isOperator = !first.quoted && first.text == "do";
	if (!isCondition && !isOperator) {
		expected("'statement', 'if' or 'do' at the start of the line, found '" + first.text + "'");
	}
	if (!_inStatement) {
		expected("a 'statement' line before the first condition or operator");
	}
	// The zero word is already in the block, so a condition written after it would be read as an
	// operator.
	if (isCondition && _inOperators) {
		expected("every condition ('if') of a statement before its first operator ('do')");
	}
	const char *what = isCondition ? "a condition" : "an operator";
	if (tokens.size() < 2 || tokens[1].quoted) {
		expected(std::string(what) + " mnemonic or number after '" + first.text + "'");
	}
	const std::string &name = tokens[1].text;
	const ScriptOpcodeLayout *layout;
	int num;
	// A name that parses as a word is taken as an opcode number; other names are looked up as
	// mnemonics. A number without a layout is refused as well, since its operands would be
	// unknown.
	if (parseWord(name, num)) {
		layout = isCondition ? ScriptOpcodeLayouts::findCondition(num) : ScriptOpcodeLayouts::findOperator(num);
	} else {
		layout = isCondition ? ScriptOpcodeLayouts::findConditionByMnemonic(name.c_str()) : ScriptOpcodeLayouts::findOperatorByMnemonic(name.c_str());
	}
	if (!layout) {
		expected(std::string(what) + " mnemonic or number, found '" + name + "'");
	}
	if (isOperator) {
		endConditions();
	}
	assembleOpcode(layout, tokens);
}

void ScriptAssembler::beginStatement() {
	// The previous statement must be closed first, as closing may add a zero word that would
	// otherwise land after the new start.
	endStatement();
	_inStatement = true;
	_inOperators = false;
	_statementStart = _bytes.size();
	word(0); // the end offset, known when the statement ends
}

// Called before every operator and again at the statement's end, but it writes the zero word only
// once a statement.
void ScriptAssembler::endConditions() {
	if (!_inOperators) {
		word(0);
		_inOperators = true;
	}
}

// Does nothing when no statement is open, which covers the first 'statement' line and a source
// without any. A statement without conditions or operators at offset 0 becomes 04 00 00 00: its
// end offset 4, then the zero word.
void ScriptAssembler::endStatement() {
	if (!_inStatement) {
		return;
	}
	endConditions();
	const size_t end = _bytes.size();
	// The offset counts from the start of the block, not of the statement, low byte first.
	_bytes[_statementStart] = (uint8_t)(end & 0xFF);
	_bytes[_statementStart + 1] = (uint8_t)(end >> 8);
	_inStatement = false;
}

void ScriptAssembler::assembleOpcode(const ScriptOpcodeLayout *layout, const std::vector<Token> &tokens) {
	_tokens = &tokens;
	// Tokens 0 and 1 are the keyword and the opcode name.
	_next = 2;
	_layout = layout;
	word(layout->num);
	// The counter is a member because the error messages name the operand by it.
	for (_operandIndex = 0; _operandIndex < layout->operandsCount; ++_operandIndex) {
		assembleOperand(layout->operands[_operandIndex]);
	}
	// Tokens left over mean too many operands; dropping them would hide a mistake in the source.
	if (peek()) {
		const int count = layout->operandsCount;
		expected("the end of the line after " + std::string(layout->mnemonic) + " (it takes " + std::to_string(count) +
			(count == 1 ? " operand" : " operands") + "), found '" + peek()->text + "'");
	}
}

// Quotes the token at _next as the one found, so callers must leave or put _next back on the
// offending token before calling.
void ScriptAssembler::expectedOperand(ScriptOperandKind kind) {
	const Token *t = peek();
	expected(std::string(describeKind(kind)) + " as operand " + std::to_string(_operandIndex + 1) + " of " + _layout->mnemonic +
		", found " + (t ? (t->quoted ? quoteBytes((const uint8_t *)t->text.data(), t->text.size()) : "'" + t->text + "'") : "the end of the line"));
}

const Token &ScriptAssembler::take(ScriptOperandKind kind) {
	if (!peek()) {
		expectedOperand(kind);
	}
	return (*_tokens)[_next++];
}

int ScriptAssembler::takeWord(ScriptOperandKind kind) {
	const Token *t = peek();
	int v;
	if (!t || t->quoted || !parseWord(t->text, v)) {
		expectedOperand(kind);
	}
	// Only a word that parsed is consumed, which leaves _next on the bad token for the message.
	++_next;
	return v;
}

// Tokens and words need not match in number: "== 3" is two tokens and two words, "1/2+5" one token
// and three words.
void ScriptAssembler::assembleOperand(ScriptOperandKind kind) {
	switch (kind) {
	case kOperandWord:
		word(takeWord(kind));
		break;
	case kOperandDivisor:
		word(takeNonZeroWord(kind));
		break;
	case kOperandUnused:
		// The underscore is stored as 0, and the disassembler prints a 0 in this place as an
		// underscore again.
		if (peek() && !peek()->quoted && peek()->text == "_") {
			++_next;
			word(0);
		} else {
			word(takeWord(kind));
		}
		break;
	case kOperandString:
		// Checked before taking the token, so the message can show what stands in place of the
		// string.
		if (!peek() || !peek()->quoted) {
			expectedOperand(kind);
		}
		assembleText(take(kind).text);
		break;
	case kOperandObject:
		assembleObject();
		break;
	case kOperandTest:
		assembleTest();
		break;
	case kOperandAssignment:
		assembleAssignment();
		break;
	case kOperandXPos:
	case kOperandYPos:
		assemblePosition(kind);
		break;
	case kOperandMode:
		assembleMode();
		break;
	case kOperandNone:
		break;
	}
}

int ScriptAssembler::takeNonZeroWord(ScriptOperandKind kind) {
	const int v = takeWord(kind);
	if (v == 0) {
		// Steps back so that the message shows the 0 and not the token after it.
		--_next;
		expectedOperand(kind);
	}
	return v;
}

// A name is stored as a counted string, whose length is at least 1 because it includes the NUL.
// That leaves 0 free for self and -1 for test.
void ScriptAssembler::assembleObject() {
	const Token *t = peek();
	if (t && t->quoted) {
		assembleText(take(kOperandObject).text);
	} else if (t && (t->text == "self" || t->text == "current")) {
		++_next;
		word(0);
	} else if (t && (t->text == "test" || t->text == "tested")) {
		++_next;
		word(-1);
	} else {
		expectedOperand(kOperandObject);
	}
}

void ScriptAssembler::assembleMode() {
	const int mode = takeWord(kOperandMode);
	word(mode);
	// Only mode 2 is followed by a second word. The disassembler applies the same test; if the two
	// differed, the words after it would be misread.
	if (mode == 2) {
		word(takeWord(kOperandWord));
	}
}

void ScriptAssembler::assembleText(const std::string &text) {
	// The length counts the terminating NUL that the block stores.
	if (text.size() + 1 > kMaxBlockSize) {
		expectedOperand(kOperandString);
	}
	// The text "AB" is stored as 03 00 41 42 00.
	word((int)text.size() + 1);
	_bytes.insert(_bytes.end(), text.begin(), text.end());
	_bytes.push_back(0);
}

// An operator glued to its argument ("==3", "+=-1") or standing alone.
bool splitOperator(const Token &t, const char *const *names, int count, int &op, std::string &rest) {
	if (t.quoted) {
		return false;
	}
	int best = -1;
	size_t bestLen = 0;
	// The longest name that fits wins: "<=5" begins with both "<" and "<=", and taking "<=" leaves
	// "5" as the rest.
	for (int i = 0; i < count; ++i) {
		const size_t len = strlen(names[i]);
		if (t.text.compare(0, len, names[i]) == 0 && len > bestLen) {
			best = i;
			bestLen = len;
		}
	}
	if (best < 0) {
		return false;
	}
	op = best;
	rest = t.text.substr(bestLen);
	return true;
}

// Takes either an operator with a word or a range list. The list "in [1..3, 5]" is stored as the
// range-list op, the count 2, then the bounds 1, 3, 5 and 5.
void ScriptAssembler::assembleTest() {
	const Token *t = peek();
	if (t && !t->quoted && t->text == "in") {
		++_next;
		if (!peek() || peek()->quoted || peek()->text != "[") {
			expected("'[' after 'in' in operand " + std::to_string(_operandIndex + 1) + " of " + _layout->mnemonic);
		}
		++_next;
		// The bounds are gathered first because their count is written ahead of them.
		std::vector<int> bounds;
		for (;;) {
			const Token *item = peek();
			if (!item) {
				expected(std::string("']' to close the range list of ") + _layout->mnemonic);
			}
			++_next;
			if (item->quoted) {
				expected("a value or range lo..hi in the range list of " + std::string(_layout->mnemonic) + ", found a string");
			}
			if (item->text == "]") {
				break;
			}
			// Commas are skipped wherever they stand, so spaces alone also separate the items.
			if (item->text == ",") {
				continue;
			}
			const size_t dots = item->text.find("..");
			int lo, hi;
			bool ok;
			// A single value becomes a range with equal bounds.
			if (dots == std::string::npos) {
				ok = parseWord(item->text, lo);
				hi = lo;
			} else {
				ok = parseWord(item->text.substr(0, dots), lo) && parseWord(item->text.substr(dots + 2), hi);
			}
			if (!ok) {
				expected("a value or range lo..hi in the range list of " + std::string(_layout->mnemonic) + ", found '" + item->text + "'");
			}
			// The disassembler rejects such a range, so it must not get into a block.
			if (lo > hi) {
				expected("a range whose low bound is not above its high bound, found '" + item->text + "'");
			}
			bounds.push_back(lo);
			bounds.push_back(hi);
		}
		word(kTestOpRangeList);
		// Two bounds make one range. An empty list is accepted and stored with a count of 0.
		word((int)bounds.size() / 2);
		for (size_t i = 0; i < bounds.size(); ++i) {
			word(bounds[i]);
		}
		return;
	}
	int op, v;
	takeOperatorAndWord(kOperandTest, kTestOpNames, ARRAYSIZE(kTestOpNames), op, v);
	word(op);
	word(v);
}

void ScriptAssembler::assembleAssignment() {
	int op, v;
	takeOperatorAndWord(kOperandAssignment, kAssignOpNames, ARRAYSIZE(kAssignOpNames), op, v);
	// Stopped here with a message of its own; the disassembler refuses a stored division by 0 too.
	if (op == kAssignOpDiv && v == 0) {
		expected(std::string("a non-zero divisor after '/=' in ") + _layout->mnemonic);
	}
	word(op);
	word(v);
}

// Accepts the word glued to the operator or as the next token: "+=-1" and "+= -1" both give op 1
// and value -1.
void ScriptAssembler::takeOperatorAndWord(ScriptOperandKind kind, const char *const *names, int count, int &op, int &v) {
	const Token *t = peek();
	std::string rest;
	// An operator must not be followed by '=': "==" is not "=" and a stray "=".
	if (!t || !splitOperator(*t, names, count, op, rest) || (!rest.empty() && rest[0] == '=')) {
		expectedOperand(kind);
	}
	++_next;
	if (rest.empty()) {
		v = takeWord(kind);
	} else if (!parseWord(rest, v)) {
		// Back to the glued token, so that the message for "==x" quotes it whole.
		--_next;
		expectedOperand(kind);
	}
}

void ScriptAssembler::assemblePosition(ScriptOperandKind kind) {
	const Token *t = peek();
	if (!t || t->quoted) {
		expectedOperand(kind);
	}
	const std::string &text = t->text;
	// Without a slash the text is an offset only: "40" is stored as 0, 1, 40.
	int numerator = 0, divisor = 1, offset = 0;
	const size_t slash = text.find('/');
	bool ok;
	if (slash == std::string::npos) {
		ok = parseWord(text, offset);
	} else {
		// The divisor may carry its own sign, so the offset's sign is searched after it.
		size_t sign = text.find_first_of("+-", slash + 2);
		if (sign == std::string::npos) {
			sign = text.size();
		}
		// For "1/2-10" the slash is at 1 and the search from 3 finds the minus there, giving 1, 2
		// and -10. In "1/-2+5" the search starts past the minus, so the divisor is -2.
		ok = parseWord(text.substr(0, slash), numerator) && parseWord(text.substr(slash + 1, sign - slash - 1), divisor) &&
			(sign == text.size() || parseWord(text.substr(sign), offset));
	}
	if (!ok) {
		expectedOperand(kind);
	}
	if (divisor == 0) {
		expected("a non-zero divisor in position operand " + std::to_string(_operandIndex + 1) + " of " + _layout->mnemonic + ", found '" + text + "'");
	}
	++_next;
	word(numerator);
	word(divisor);
	word(offset);
}

// ---------------------------------------------------------------------------
// Disassembler

struct BlockError {
	// The place in the block, which the callers put in front of the reason.
	size_t offset;
	std::string why;
};

// Checks and decodes a block in one walk. Text and references are complete only when disassemble
// returns without throwing. The data is not copied, so it must outlive the object.
class ScriptDisassembler {
public:
	ScriptDisassembler(const uint8_t *data, size_t size, std::vector<ScriptOperandRef> *refs = nullptr)
		: _data(data), _size(size), _refs(refs) {}

	void disassemble();
	const std::string &text() const { return _text; }

private:
	void disassembleStatement(int statementNum);
	void disassembleOpcode(const ScriptOpcodeLayout *layout);
	void disassembleOperand(ScriptOperandKind kind);
	void disassembleObject();
	void disassembleTest();
	void disassembleAssignment();
	void disassemblePosition();

	[[noreturn]] void fail(size_t offset, const std::string &why) { throw BlockError{ offset, why }; }
	// Reads stay below _limit, the end of the statement being decoded, which
	// itself never lies beyond the block.
	int word(const char *what);
	int nonZeroWord(const char *what);
	std::string operandName() const;
	void countedText(const char *what);

	const uint8_t *_data;
	size_t _size;
	size_t _pos = 0;
	size_t _limit = 0;
	// Words for the message about a read past _limit; they change together with _limit.
	const char *_limitName = "the statement's end";
	std::string _text;
	// Null while no opcode's operands are being read, which makes operandName leave the operand
	// out of the message.
	const ScriptOpcodeLayout *_layout = 0;
	int _operandIndex = 0;
	// Goes into the references beside the opcode number, because conditions and operators are
	// looked up separately.
	bool _inConditions = false;
	std::vector<ScriptOperandRef> *_refs;

	// A text reference carries its text and a value of 0, any other its value and an empty text.
	// Without a list to fill, the call does nothing.
	void addRef(size_t offset, bool isText, int value, const std::string &text) {
		if (_refs) {
			_refs->push_back({ offset, _layout->num, _inConditions, _operandIndex, isText, value, text });
		}
	}
};

void ScriptDisassembler::disassemble() {
	if (_size > kMaxBlockSize) {
		fail(0, "a block of " + std::to_string(_size) + " bytes is longer than the " + std::to_string(kMaxBlockSize) + " bytes a script can address");
	}
	// Progress is certain: a statement's end must lie beyond its start, and the statement is read
	// exactly up to that end.
	for (int statementNum = 0; _pos < _size; ++statementNum) {
		disassembleStatement(statementNum);
	}
}

std::string ScriptDisassembler::operandName() const {
	if (!_layout) {
		return "";
	}
	return " in operand " + std::to_string(_operandIndex + 1) + " of " + _layout->mnemonic;
}

int ScriptDisassembler::word(const char *what) {
	// An end offset only one byte past the statement's start leaves _pos above _limit. The first
	// comparison catches that before the unsigned subtraction can wrap.
	if (_pos > _limit || _limit - _pos < 2) {
		fail(_pos, std::string(what) + operandName() + " runs past " + _limitName + " at offset " + std::to_string(_limit));
	}
	// The cast restores the sign: FF FF reads as -1.
	const int v = (int16)READ_LE_UINT16(_data + _pos);
	_pos += 2;
	return v;
}

void ScriptDisassembler::disassembleStatement(int statementNum) {
	const size_t start = _pos;
	// The limit still belongs to the statement before, so it is widened to the block until the new
	// end offset is known.
	_limit = _size;
	_limitName = "the block's end";
	_layout = 0;
	const int end = word("the statement's end offset");
	// This also stops negative offsets, before the conversion to size_t below would make them
	// huge.
	if (end <= (int)start) {
		fail(start, "statement end offset " + std::to_string(end) + " is not beyond the statement's start");
	}
	if ((size_t)end > _size) {
		fail(start, "statement end offset " + std::to_string(end) + " lies beyond the block's " + std::to_string(_size) + " bytes");
	}
	_limit = (size_t)end;
	_limitName = "the statement's end";
	if (!_text.empty()) {
		_text += "\n";
	}
	// The assembler takes the number as a label and the part after the semicolon as a comment.
	_text += "statement " + std::to_string(statementNum) + "  ; offset " + std::to_string(start) + "\n";
	for (;;) {
		_layout = 0;
		const size_t opOffset = _pos;
		const int num = word("the conditions' terminating 0");
		if (num == 0) {
			break;
		}
		const ScriptOpcodeLayout *layout = ScriptOpcodeLayouts::findCondition(num);
		if (!layout) {
			fail(opOffset, std::to_string(num) + " is not a condition opcode");
		}
		_text += "    if ";
		_inConditions = true;
		disassembleOpcode(layout);
	}
	// Operators have no terminator; the statement's end offset alone closes them.
	while (_pos < _limit) {
		_layout = 0;
		const size_t opOffset = _pos;
		const int num = word("an operator opcode");
		const ScriptOpcodeLayout *layout = ScriptOpcodeLayouts::findOperator(num);
		if (!layout) {
			fail(opOffset, std::to_string(num) + " is not an operator opcode");
		}
		_text += "    do ";
		_inConditions = false;
		disassembleOpcode(layout);
	}
}

void ScriptDisassembler::disassembleOpcode(const ScriptOpcodeLayout *layout) {
	_text += layout->mnemonic;
	_layout = layout;
	for (_operandIndex = 0; _operandIndex < layout->operandsCount; ++_operandIndex) {
		_text += ' ';
		disassembleOperand(layout->operands[_operandIndex]);
	}
	_text += '\n';
}

// Reads the length word, the text and its NUL, and appends the text in quotes. The length must
// leave room for the NUL, so 1 is an empty string and 0 is an error.
void ScriptDisassembler::countedText(const char *what) {
	const size_t at = _pos;
	const int n = word(what);
	if (n < 1) {
		fail(at, std::string(what) + " length " + std::to_string(n) + operandName() + " is below 1");
	}
	if (_limit - _pos < (size_t)n) {
		fail(at, std::string(what) + " of " + std::to_string(n) + " bytes" + operandName() + " runs past the statement's end at offset " + std::to_string(_limit));
	}
	// The callers build a string from the same bytes and read up to a NUL, so one must be there
	// before they do.
	if (_data[_pos + n - 1] != 0) {
		fail(at, std::string(what) + " of " + std::to_string(n) + " bytes" + operandName() + " does not end with a NUL byte");
	}
	_text += quoteBytes(_data + _pos, n - 1);
	_pos += n;
}

void ScriptDisassembler::disassembleOperand(ScriptOperandKind kind) {
	// Kept from before the read, so that references and errors point at the operand's first word.
	const size_t at = _pos;
	switch (kind) {
	case kOperandWord: {
		const int v = word("a word");
		_text += std::to_string(v);
		addRef(at, false, v, "");
		break;
	}
	case kOperandDivisor:
		_text += std::to_string(nonZeroWord("a divisor"));
		break;
	case kOperandUnused: {
		const int v = word("an ignored word");
		// A value other than 0 is printed, so that assembling the text gives the same word again.
		_text += v == 0 ? "_" : std::to_string(v);
		break;
	}
	case kOperandString:
		countedText("a string");
		// Two bytes further on, past the length word, the text begins.
		addRef(at, true, 0, std::string((const char *)_data + at + 2));
		break;
	case kOperandObject:
		disassembleObject();
		break;
	case kOperandTest:
		disassembleTest();
		break;
	case kOperandAssignment:
		disassembleAssignment();
		break;
	case kOperandXPos:
	case kOperandYPos:
		disassemblePosition();
		break;
	case kOperandMode: {
		const int mode = word("a mode");
		_text += std::to_string(mode);
		if (mode == 2) {
			_text += " " + std::to_string(word("a mode multiplier"));
		}
		break;
	}
	case kOperandNone:
		break;
	}
}

int ScriptDisassembler::nonZeroWord(const char *what) {
	const size_t at = _pos;
	const int v = word(what);
	if (v == 0) {
		fail(at, std::string(what) + " of 0" + operandName());
	}
	return v;
}

void ScriptDisassembler::disassembleObject() {
	const size_t at = _pos;
	const int n = word("an object reference");
	if (n == 0) {
		_text += "self";
		addRef(at, false, 0, "");
	} else if (n == -1) {
		_text += "test";
		addRef(at, false, -1, "");
	} else if (n < -1) {
		fail(at, "object reference length " + std::to_string(n) + operandName() + " is below -1");
	} else {
		// Goes back so that countedText reads the length word itself and checks it against the
		// limit.
		_pos = at;
		countedText("an object name");
		addRef(at, true, 0, std::string((const char *)_data + at + 2));
	}
}

void ScriptDisassembler::disassembleTest() {
	const size_t at = _pos;
	const int op = word("a test op");
	if (op >= 0 && op < (int)ARRAYSIZE(kTestOpNames)) {
		_text += std::string(kTestOpNames[op]) + " " + std::to_string(word("a test argument"));
		return;
	}
	if (op != kTestOpRangeList) {
		fail(at, "test op " + std::to_string(op) + operandName() + " is none of -1 to 5");
	}
	const int count = word("a range count");
	// Only negative counts need a check here. One that is too large fails in word() as soon as the
	// bounds run past the statement's end.
	if (count < 0) {
		fail(at + 2, "range count " + std::to_string(count) + operandName() + " is negative");
	}
	_text += "in [";
	for (int i = 0; i < count; ++i) {
		const size_t rangeAt = _pos;
		const int lo = word("a range's low bound");
		const int hi = word("a range's high bound");
		if (lo > hi) {
			fail(rangeAt, "range " + std::to_string(lo) + ".." + std::to_string(hi) + operandName() + " has its low bound above its high bound");
		}
		if (i != 0) {
			_text += ", ";
		}
		// Equal bounds are printed as one value, which the assembler turns back into the same
		// pair.
		_text += lo == hi ? std::to_string(lo) : std::to_string(lo) + ".." + std::to_string(hi);
	}
	_text += "]";
}

void ScriptDisassembler::disassembleAssignment() {
	const size_t at = _pos;
	const int op = word("an assignment op");
	const int arg = word("an assignment argument");
	if (op < 0 || op >= (int)ARRAYSIZE(kAssignOpNames)) {
		fail(at, "assignment op " + std::to_string(op) + operandName() + " is none of 0 to 4");
	}
	// The argument is the second word, so the error points two bytes further.
	if (op == kAssignOpDiv && arg == 0) {
		fail(at + 2, "division by 0" + operandName());
	}
	_text += std::string(kAssignOpNames[op]) + " " + std::to_string(arg);
}

// The shortest text that reads back to the same three words.
void ScriptDisassembler::disassemblePosition() {
	const int numerator = word("a position's numerator");
	const int divisor = nonZeroWord("a position's divisor");
	const int offset = word("a position's offset");
	// The assembler stores a bare offset with exactly these two values, so the fraction can be
	// left out.
	if (numerator == 0 && divisor == 1) {
		_text += std::to_string(offset);
		return;
	}
	_text += std::to_string(numerator) + "/" + std::to_string(divisor);
	if (offset > 0) {
		_text += "+" + std::to_string(offset);
	} else if (offset < 0) {
		// A negative number brings its own sign: 1, 2, -10 gives "1/2-10". An offset of 0 is left
		// out.
		_text += std::to_string(offset);
	}
}

} // namespace

// On failure only err is set; out and marks keep what they held. The line in the message is the
// last one the assembler began.
bool assembleScript(const std::string &source, const std::string &fileName, std::vector<uint8_t> &out, std::string &err,
	std::vector<ScriptLineMark> *marks, int firstLine) {
	ScriptAssembler assembler(firstLine);
	try {
		assembler.assemble(source);
	} catch (const SourceError &e) {
		err = fileName + ":" + std::to_string(assembler.line()) + ": " + e.what;
		return false;
	}
	out = assembler.bytes();
	if (marks) {
		*marks = assembler.marks();
	}
	return true;
}

int scriptLineOf(const std::vector<ScriptLineMark> &marks, size_t offset) {
	int line = 0;
	for (const ScriptLineMark &m : marks) {
		if (m.offset > offset) {
			break;
		}
		line = m.line;
	}
	return line;
}

bool scriptOperands(const uint8_t *data, size_t size, std::vector<ScriptOperandRef> &out, std::string &err) {
	// Collected aside and swapped in on success, so a damaged block leaves out as it was.
	std::vector<ScriptOperandRef> refs;
	ScriptDisassembler disassembler(data, size, &refs);
	try {
		disassembler.disassemble();
	} catch (const BlockError &e) {
		err = "offset " + std::to_string(e.offset) + ": " + e.why;
		return false;
	}
	out.swap(refs);
	return true;
}

// Decodes without a reference list. The text reaches out only when the whole block was readable.
bool disassembleScript(const uint8_t *data, size_t size, std::string &out, std::string &err) {
	ScriptDisassembler disassembler(data, size);
	try {
		disassembler.disassemble();
	} catch (const BlockError &e) {
		err = "offset " + std::to_string(e.offset) + ": " + e.why;
		return false;
	}
	out = disassembler.text();
	return true;
}

namespace {

// The flag is true for just those opcodes whose names here contain motion_frame.
const MotionOperator kMotionOperators[] = {
	{ 3400, true },  // set_motion_frame
	{ 3410, true },  // set_motion_frame_dx
	{ 3430, true },  // set_motion_frame_dxdy
	{ 3500, false }, // set_motion
	{ 3530, false }, // set_motion_dxdy
	{ 5400, true },  // set_start_motion_frame
	{ 5500, false }, // set_start_motion
};

} // namespace

// The result points into the constant table and stays valid for the whole run. Other opcodes give
// null, which callers must check for.
const MotionOperator *findMotionOperator(int opcode) {
	for (const MotionOperator &m : kMotionOperators) {
		if (m.opcode == opcode) {
			return &m;
		}
	}
	return nullptr;
}

} // namespace kit
