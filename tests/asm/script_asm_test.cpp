/*
 * Checks the script assembler and disassembler against each other and against bytes written out by
 * hand. Source text generated from the opcode layout tables goes through assembleOrFail to a
 * block, through disassembleExact back to text, and through the assembler again, and both trips
 * must agree. Fixed tables then pin what a round trip cannot show: the exact bytes, the error
 * messages with their line or offset, and the size limit. The last tests damage valid blocks by
 * cutting or changing bytes, and assemble the examples of the format document.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/script_asm.h"
#include "script/opcode_layout.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Assembles source that is expected to be valid. EXPECT_TRUE does not stop the test, so on failure
// the caller goes on with whatever the assembler left in the result; the error and the whole
// source are in the failure message.
Bytes assembleOrFail(const std::string &source) {
	Bytes out;
	std::string err;
	EXPECT_TRUE(kit::assembleScript(source, "test.qxs", out, err)) << err << "\n" << source;
	return out;
}

// The disassembler sees a heap buffer of exactly the block's size, so that
// the address sanitizer catches any read past it.
bool disassembleExact(const Bytes &block, std::string &text, std::string &err) {
	std::unique_ptr<uint8_t[]> copy(new uint8_t[block.size()]);
	// data() of an empty vector may be null, and memcpy must not be given a null pointer even for
	// 0 bytes. The zero-length array allocated above is still a valid non-null pointer to pass on.
	if (!block.empty()) {
		memcpy(copy.get(), block.data(), block.size());
	}
	return kit::disassembleScript(copy.get(), block.size(), text, err);
}

// Sample operands that vary with n, so that together they write every form
// of every kind.
std::string sampleOperand(ScriptOperandKind kind, int n) {
	// These lists mix the spellings the assembler must accept: quoted names with escaped quotes
	// and hex bytes, the empty name, and bare words. The lists below likewise vary the spacing
	// ("<7" and "== 3"), decimal and hex numbers, and the comma or space between ranges.
	static const char *const objects[] = { "self", "test", "\"HERO\"", "current", "\"A \\\"B\\\" \\x01\\xE9\"", "tested", "\"\"" };
	static const char *const tests[] = { "== 3", "!= -1", "<7", "> 32767", "<= -32768", ">=0", "in []", "in [1..3, 5]", "in [-9..-2 0x10]" };
	static const char *const assignments[] = { "= 5", "+= -1", "-=2", "*= 3", "/= -2" };
	static const char *const positions[] = { "1/2", "0/1+12", "-1/3-4", "7", "1/1-1", "3/-4+32767" };
	static const char *const strings[] = { "\"\"", "\"DLG\\\\A.DLG\"", "\"tab\\there\\nnew\"", "\"x\"" };
	switch (kind) {
	case kOperandWord:
		// Spreads the values over the whole signed word: n = 0 gives -32768 and n = 1 gives
		// -24849. For n from 0 up the remainder is at most 65535, so the result never passes
		// 32767.
		return std::to_string((n * 7919) % 65536 - 32768);
	case kOperandDivisor:
		// Odd n stands as it is and even n becomes -n - 1, so 0 gives -1 and 2 gives -3. The
		// result is never 0, which the assembler refuses as a divisor.
		return std::to_string(n % 2 ? n : -n - 1);
	case kOperandUnused:
		return n % 2 ? "_" : std::to_string(n);
	case kOperandString:
		return strings[n % 4];
	case kOperandObject:
		return objects[n % 7];
	case kOperandTest:
		return tests[n % 9];
	case kOperandAssignment:
		return assignments[n % 5];
	case kOperandXPos:
	case kOperandYPos:
		return positions[n % 6];
	case kOperandMode:
		// Mode 2 is written with a second number, its multiplier; modes 0 and 3 stand alone. n =
		// 0, 1, 2, 3 give "0", "2 1", "3", "2 3", so the operand's length in the block varies too.
		return n % 2 ? "2 " + std::to_string(n) : (n % 4 ? "3" : "0");
	case kOperandNone:
		break;
	}
	return "";
}

// Writes one indented source line for an opcode, with its operands in the order of the layout
// table. n is taken by reference and advances once per operand, so neighbouring operands, and the
// lines that follow, draw different samples.
std::string sampleLine(const char *prefix, const ScriptOpcodeLayout &l, int &n, bool byNumber) {
	std::string line = std::string("    ") + prefix + " " + (byNumber ? std::to_string(l.num) : l.mnemonic);
	for (int k = 0; k < l.operandsCount; ++k) {
		line += " " + sampleOperand(l.operands[k], n++);
	}
	return line + "\n";
}

// Every condition and every operator, some written by number, spread over
// statements of a few opcodes each, with comments and blank lines between.
std::string everyOpcodeSource(int variant) {
	// variant is the starting value of n and changes nothing else: the opcodes and their order are
	// the same for each variant, and only the sample operands shift.
	std::string source = "; every opcode\n\n";
	int n = variant;
	int line = 0;
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		if (i % 4 == 0) {
			source += "statement c" + std::to_string(i) + "  # conditions\n";
		}
		// Each fifth table line names its opcode by number instead of mnemonic. The counter runs
		// on into the operator loop below, while the extra operators inside the condition
		// statements are not counted.
		source += sampleLine("if", ScriptOpcodeLayouts::_conditionLayoutTable[i], n, ++line % 5 == 0);
		if (i % 4 == 3) {
			// The operator comes after the fourth condition, just before the next statement line,
			// because a condition after an operator in the same statement is refused. The
			// remainder keeps the index inside the operator table if there are more conditions
			// than operators.
			source += sampleLine("do", ScriptOpcodeLayouts::_operatorLayoutTable[i % NUM_OPERATOR_OPCODES], n, false);
		}
	}
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		if (i % 5 == 0) {
			source += "\nstatement\n";
		}
		source += sampleLine("do", ScriptOpcodeLayouts::_operatorLayoutTable[i], n, ++line % 5 == 0);
	}
	// Writes the operator 100 once by mnemonic and once by number; the mnemonic test below counts
	// on these two lines.
	source += "statement last\n    do stop\n    do 100\n    do var 309 = 0\n";
	return source;
}

TEST(ScriptAsm, EveryOpcodeRoundTripsThroughTheDisassembler) {
	// Each operand position meets 12 consecutive values of n. The longest sample list has 9
	// entries, so each position goes through its whole list, whatever value it starts from.
	for (int variant = 0; variant < 12; ++variant) {
		SCOPED_TRACE(variant);
		const Bytes first = assembleOrFail(everyOpcodeSource(variant));
		// Two empty blocks would compare equal further down, so an assembler that produced nothing
		// has to be caught here.
		ASSERT_FALSE(first.empty());
		std::string text, err;
		ASSERT_TRUE(disassembleExact(first, text, err)) << err;
		const Bytes second = assembleOrFail(text);
		// Comparing the bytes shows that the text kept everything the block holds; comparing the
		// two texts below shows that the disassembler's own spelling is stable once it has been
		// assembled again.
		EXPECT_EQ(first, second) << text;
		std::string again;
		ASSERT_TRUE(disassembleExact(second, again, err)) << err;
		EXPECT_EQ(text, again);
	}
}

TEST(ScriptAsm, DisassemblyNamesEveryOpcodeByItsMnemonic) {
	std::string text, err;
	ASSERT_TRUE(disassembleExact(assembleOrFail(everyOpcodeSource(0)), text, err)) << err;
	std::istringstream lines(text);
	std::vector<std::string> conditions, operators;
	std::string prefix, mnemonic;
	for (std::string line; std::getline(lines, line);) {
		std::istringstream words(line);
		words >> prefix >> mnemonic;
		if (prefix == "if") {
			conditions.push_back(mnemonic);
		} else if (prefix == "do") {
			operators.push_back(mnemonic);
		}
	}
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		// Conditions are written once each and in table order, so they can be compared by
		// position. at() throws if the disassembly lists too few of them, instead of reading past
		// the vector.
		EXPECT_EQ(ScriptOpcodeLayouts::_conditionLayoutTable[i].mnemonic, conditions.at(i));
	}
	int listed = 0;
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		const std::string m = ScriptOpcodeLayouts::_operatorLayoutTable[i].mnemonic;
		// Operators also appear between the conditions, so their position and count do not match
		// the table. Each table entry adds at most 1 here, however often its mnemonic was found.
		listed += std::count(operators.begin(), operators.end(), m) > 0;
	}
	EXPECT_EQ(NUM_OPERATOR_OPCODES, listed);
	// Both come from the closing statement, "do stop" and "do 100". A row for stop in the operator
	// table would raise the count above 2.
	EXPECT_EQ(2, std::count(operators.begin(), operators.end(), std::string("stop")));
}

// A source and the exact block it must become. A round trip cannot find a mistake that the
// assembler and disassembler share, but literal bytes can.
struct BytesCase {
	const char *source;
	Bytes bytes;
};

// Written out from the block layout: a word end offset, the conditions, a
// word 0, the operators; all words little-endian.
TEST(ScriptAsm, StatementsAssembleToTheBlockLayout) {
	// In the second case the block is 21 bytes: 2 for the end offset, 2 for the opcode 0x09C4, 2
	// for the length 5, 5 for HERO and its NUL, 2 for the terminating 0, and 8 for the operator:
	// opcode, object length 0 for self, assignment op 1 for += and the word 4. The object test is
	// length -1. A single value in a range list is stored as a pair, so [1..3, 5] becomes count 2,
	// then 1, 3, 5, 5. End offsets count from the start of the block, as the 14 of "statement two"
	// shows.
	const BytesCase cases[] = {
		{ "statement", { 0x04, 0x00, 0x00, 0x00 } },
		{ "statement\n  if self_is \"HERO\"\n  do x self += 4\n",
			{ 21, 0, 0xC4, 0x09, 5, 0, 'H', 'E', 'R', 'O', 0, 0, 0, 0x30, 0x0C, 0, 0, 1, 0, 4, 0 } },
		{ "statement\n  if var 12 in [1..3, 5]\n  if frame_is test >= -2\n",
			{ 28, 0, 0x70, 0x17, 12, 0, 0xFF, 0xFF, 2, 0, 1, 0, 3, 0, 5, 0, 5, 0,
			  0x52, 0x0D, 0xFF, 0xFF, 5, 0, 0xFE, 0xFF, 0, 0 } },
		{ "statement\n  do set_mode test 2 100\n  do set_mode self 1\n  do stop\n",
			{ 20, 0, 0, 0, 0x88, 0x13, 0xFF, 0xFF, 2, 0, 100, 0, 0x88, 0x13, 0, 0, 1, 0, 100, 0 } },
		{ "statement\n  do place_motion_frame_y self 1/2 1/1-1 3 1 _ 200\n",
			{ 28, 0, 0, 0, 0x98, 0x0D, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0xFF, 0xFF, 3, 0, 1, 0, 0, 0, 200, 0 } },
		{ "statement\n  do self_x _ 1 _ /= -3\n  do dialogue \"a\" \"\" \"b\\x00\" \"c\"\n",
			{ 34, 0, 0, 0, 0x1C, 0x0C, 0, 0, 1, 0, 0, 0, 4, 0, 0xFD, 0xFF,
			  0xA8, 0x61, 2, 0, 'a', 0, 1, 0, 0, 3, 0, 'b', 0, 0, 2, 0, 'c', 0 } },
		{ "statement one\n  if true\nstatement two\n  do goto_scene_keep_boxes 0x7FFF\n",
			{ 6, 0, 10, 0, 0, 0, 14, 0, 0, 0, 0x3A, 0x75, 0xFF, 0x7F } },
		{ "statement\n  if 3105 \"B\" 0/1+12 2/3 -5\n",
			{ 24, 0, 0x21, 0x0C, 2, 0, 'B', 0, 0, 0, 1, 0, 12, 0, 2, 0, 3, 0, 0, 0, 0xFB, 0xFF, 0, 0 } },
	};
	for (const BytesCase &c : cases) {
		EXPECT_EQ(c.bytes, assembleOrFail(c.source)) << c.source;
	}
}

TEST(ScriptAsm, EmptySourceGivesAnEmptyBlock) {
	EXPECT_EQ(Bytes(), assembleOrFail("; nothing here\n\n   # nor here\n"));
	// The text starts out non-empty so that a disassembler which leaves its output untouched fails
	// the comparison below.
	std::string text = "x", err;
	EXPECT_TRUE(disassembleExact(Bytes(), text, err)) << err;
	EXPECT_EQ("", text);
}

// A source that must be refused and a part of the message it must give.
struct RefusalCase {
	const char *source;
	const char *error;
};

TEST(ScriptAsm, BadSourcesAreRefusedWithTheirLine) {
	const RefusalCase cases[] = {
		{ "if true\n", "f.qxs:1: expected a 'statement' line before the first condition or operator" },
		{ "statement\n\n  jump 3\n", "f.qxs:3: expected 'statement', 'if' or 'do' at the start of the line, found 'jump'" },
		{ "statement a b\n", "f.qxs:1: expected at most one label word after 'statement'" },
		{ "statement\n do x self = 1\n if true\n", "f.qxs:3: expected every condition ('if') of a statement before its first operator ('do')" },
		{ "statement\n if\n", "f.qxs:2: expected a condition mnemonic or number after 'if'" },
		{ "statement\n if fly 3\n", "f.qxs:2: expected a condition mnemonic or number, found 'fly'" },
		{ "statement\n if 3120 self = 1\n", "f.qxs:2: expected a condition mnemonic or number, found '3120'" },
		{ "statement\n do 0\n", "f.qxs:2: expected an operator mnemonic or number, found '0'" },
		{ "statement\n if stop\n", "f.qxs:2: expected a condition mnemonic or number, found 'stop'" },
		{ "statement\n if key_held\n", "f.qxs:2: expected a word (-32768 to 32767) as operand 1 of key_held, found the end of the line" },
		{ "statement\n if key_held 32768\n", "f.qxs:2: expected a word (-32768 to 32767) as operand 1 of key_held, found '32768'" },
		{ "statement\n if key_held 12abc\n", "found '12abc'" },
		{ "statement\n if key_held \"13\"\n", "as operand 1 of key_held, found \"13\"" },
		{ "statement\n if key_held 13 14\n", "f.qxs:2: expected the end of the line after key_held (it takes 1 operand), found '14'" },
		{ "statement\n if true ; fine\n if self_is HERO\n", "f.qxs:3: expected an object (\"NAME\", self or test) as operand 1 of self_is, found 'HERO'" },
		{ "statement\n if bag_object_is KEY\n", "f.qxs:2: expected a quoted string as operand 1 of bag_object_is" },
		{ "statement\n if bag_object_is \"KEY\n", "f.qxs:2: expected a closing '\"' before the end of the line" },
		{ "statement\n if bag_object_is \"K\\q\"\n", "f.qxs:2: expected an escape" },
		{ "statement\n if bag_object_is \"K\\x4\"\n", "f.qxs:2: expected an escape" },
		{ "statement\n if var 3 = 1\n", "f.qxs:2: expected a test (== != < > <= >= and a word, or in [lo..hi ...]) as operand 2 of var, found '='" },
		{ "statement\n if var 3 ==\n", "as operand 2 of var, found the end of the line" },
		{ "statement\n if var 3 ==x\n", "as operand 2 of var, found '==x'" },
		{ "statement\n if var 3 in 1..2\n", "f.qxs:2: expected '[' after 'in' in operand 2 of var" },
		{ "statement\n if var 3 in [1..2\n", "f.qxs:2: expected ']' to close the range list of var" },
		{ "statement\n if var 3 in [5..4]\n", "f.qxs:2: expected a range whose low bound is not above its high bound, found '5..4'" },
		{ "statement\n if var 3 in [1...4]\n", "f.qxs:2: expected a value or range lo..hi in the range list of var, found '1...4'" },
		{ "statement\n do var 3 == 1\n", "f.qxs:2: expected an assignment (= += -= *= /= and a word) as operand 2 of var, found '=='" },
		{ "statement\n do var 3 ==1\n", "as operand 2 of var, found '==1'" },
		{ "statement\n do var 3 /= 0\n", "f.qxs:2: expected a non-zero divisor after '/=' in var" },
		{ "statement\n do var 3 %= 2\n", "as operand 2 of var, found '%='" },
		{ "statement\n if in_box 0 self 1/0 1 2 3\n", "f.qxs:2: expected a non-zero divisor in position operand 3 of in_box, found '1/0'" },
		{ "statement\n if in_box 0 self 1/2* 1 2 3\n", "f.qxs:2: expected an x position (numerator/divisor+offset, or an offset) as operand 3 of in_box, found '1/2*'" },
		{ "statement\n if in_box 0 self 1 2 1/ 3\n", "f.qxs:2: expected a y position (numerator/divisor+offset, or an offset) as operand 5 of in_box, found '1/'" },
		{ "statement\n if y_offset_mod self 0 1\n", "f.qxs:2: expected a non-zero word as operand 2 of y_offset_mod, found '0'" },
		{ "statement\n do set_mode self 2\n", "f.qxs:2: expected a word (-32768 to 32767) as operand 2 of set_mode, found the end of the line" },
		{ "statement\n do self_x x 0 0 = 1\n", "f.qxs:2: expected an ignored word (_ or a number) as operand 1 of self_x, found 'x'" },
		{ "statement\n do stop now\n", "f.qxs:2: expected the end of the line after stop (it takes 0 operands), found 'now'" },
	};
	for (const RefusalCase &c : cases) {
		// The assembler is called directly, since assembleOrFail would report the expected refusal
		// as a failure.
		Bytes out;
		std::string err;
		EXPECT_FALSE(kit::assembleScript(c.source, "f.qxs", out, err)) << c.source;
		// A substring search, because some cases give only the part of the message that matters to
		// them. The error is printed with its source, as several cases differ by one character.
		EXPECT_NE(std::string::npos, err.find(c.error)) << "source:\n" << c.source << "\nerror: " << err;
	}
}

TEST(ScriptAsm, BlocksBeyondTheAddressableSizeAreRefused) {
	// A statement removing a bag object of a 32754-byte name takes 32763
	// bytes; an empty statement after it brings the block to 32767.
	std::string source = "statement\n  do bag_remove \"" + std::string(32754, 'a') + "\"\n";
	// The name is stored with a length word and a NUL, so the first statement takes 2 + 2 + 2 + 2
	// + 32755 = 32763 bytes. The 4 bytes of an empty statement then reach 32767, the largest
	// offset a signed word can hold.
	const Bytes fits = assembleOrFail(source + "statement\n");
	EXPECT_EQ(32767u, fits.size());
	Bytes out;
	std::string err;
	EXPECT_FALSE(kit::assembleScript(source + "statement\n  if true\n", "big.qxs", out, err));
	EXPECT_EQ("big.qxs:4: expected the block to stay within 32767 bytes (it reaches 32769)", err);
}

// A malformed block, a name for the failure message, and a part of the error it must give.
struct BlockCase {
	const char *what;
	Bytes block;
	const char *error;
};

TEST(ScriptAsm, InvalidBlocksAreRefusedWithTheirOffset) {
	// The offset in a message is that of the item that failed to decode, not of its statement.
	// Reads are bounded by the statement's end offset and not by the block: { 6, 0, 0, 0, 0x40,
	// 0x1F, 3, 0 } holds all of its operand's bytes, but the statement ends at 6, so the operand
	// at 6 is refused.
	const BlockCase cases[] = {
		{ "one byte", { 4 }, "offset 0: the statement's end offset runs past the block's end at offset 1" },
		{ "end offset 0", { 0, 0, 0, 0 }, "offset 0: statement end offset 0 is not beyond the statement's start" },
		{ "end offset backwards", { 4, 0, 0, 0, 2, 0, 0, 0 }, "offset 4: statement end offset 2 is not beyond the statement's start" },
		{ "negative end offset", { 0xFF, 0xFF, 0, 0 }, "offset 0: statement end offset -1 is not beyond" },
		{ "end offset past the block", { 6, 0, 0, 0 }, "offset 0: statement end offset 6 lies beyond the block's 4 bytes" },
		{ "end offset inside the end word", { 1, 0, 0, 0 }, "offset 2: the conditions' terminating 0 runs past the statement's end at offset 1" },
		{ "no terminating 0", { 4, 0, 10, 0 }, "offset 4: the conditions' terminating 0 runs past the statement's end at offset 4" },
		{ "unknown condition", { 6, 0, 0x92, 0x10, 0, 0 }, "offset 2: 4242 is not a condition opcode" },
		{ "unknown operator", { 6, 0, 0, 0, 0x0A, 0, }, "offset 4: 10 is not an operator opcode" },
		{ "operator cut off", { 5, 0, 0, 0, 100 }, "offset 4: an operator opcode runs past the statement's end at offset 5" },
		{ "operand cut off", { 7, 0, 0, 0, 0x40, 0x1F, 3 }, "offset 6: a word in operand 1 of save_status runs past the statement's end at offset 7" },
		{ "operand beyond the end offset", { 6, 0, 0, 0, 0x40, 0x1F, 3, 0 }, "offset 6: a word in operand 1 of save_status runs past the statement's end at offset 6" },
		{ "string of length 0", { 8, 0, 0x10, 0x27, 0, 0, 0, 0 }, "offset 4: a string length 0 in operand 1 of bag_object_is is below 1" },
		{ "string past the end", { 9, 0, 0x10, 0x27, 4, 0, 'a', 0, 0 }, "offset 4: a string of 4 bytes in operand 1 of bag_object_is runs past the statement's end at offset 9" },
		{ "string without NUL", { 10, 0, 0x10, 0x27, 2, 0, 'a', 'b', 0, 0 }, "offset 4: a string of 2 bytes in operand 1 of bag_object_is does not end with a NUL byte" },
		{ "name without NUL", { 10, 0, 0xC4, 0x09, 2, 0, 'a', 'b', 0, 0 }, "offset 4: an object name of 2 bytes in operand 1 of self_is does not end with a NUL byte" },
		{ "object length -2", { 8, 0, 0xC4, 0x09, 0xFE, 0xFF, 0, 0 }, "offset 4: object reference length -2 in operand 1 of self_is is below -1" },
		{ "test op 6", { 10, 0, 0xA8, 0x61, 6, 0, 1, 0, 0, 0 }, "offset 4: test op 6 in operand 1 of dialogue_ended is none of -1 to 5" },
		{ "test op -2", { 10, 0, 0xA8, 0x61, 0xFE, 0xFF, 1, 0, 0, 0 }, "offset 4: test op -2 in operand 1 of dialogue_ended is none of -1 to 5" },
		{ "negative range count", { 10, 0, 0xA8, 0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0 }, "offset 6: range count -1 in operand 1 of dialogue_ended is negative" },
		{ "range upside down", { 14, 0, 0xA8, 0x61, 0xFF, 0xFF, 1, 0, 3, 0, 2, 0, 0, 0 }, "offset 8: range 3..2 in operand 1 of dialogue_ended has its low bound above its high bound" },
		{ "range list cut off", { 12, 0, 0xA8, 0x61, 0xFF, 0xFF, 2, 0, 1, 0, 1, 0 }, "offset 12: a range's low bound in operand 1 of dialogue_ended runs past the statement's end at offset 12" },
		{ "assignment op 5", { 12, 0, 0, 0, 0x70, 0x17, 1, 0, 5, 0, 0, 0 }, "offset 8: assignment op 5 in operand 2 of var is none of 0 to 4" },
		{ "division by 0", { 12, 0, 0, 0, 0x70, 0x17, 1, 0, 4, 0, 0, 0 }, "offset 10: division by 0 in operand 2 of var" },
		{ "position divisor 0", { 20, 0, 0, 0, 0xF6, 0x13, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 }, "offset 10: a position's divisor of 0 in operand 2 of set_init_pos_from_self" },
		{ "grid divisor 0", { 16, 0, 0, 0, 0x04, 0x10, 0, 0, 1, 0, 0, 0, 2, 0, 3, 0 }, "offset 10: a divisor of 0 in operand 3 of snap_x" },
		{ "mode multiplier cut off", { 10, 0, 0, 0, 0x88, 0x13, 0, 0, 2, 0 }, "offset 10: a mode multiplier in operand 2 of set_mode runs past the statement's end at offset 10" },
		{ "second statement bad", { 4, 0, 0, 0, 12, 0, 0x0A, 0, 0x0B, 0, 0, 0 }, "offset 8: 11 is not a condition opcode" },
	};
	for (const BlockCase &c : cases) {
		std::string text, err;
		EXPECT_FALSE(disassembleExact(c.block, text, err)) << c.what;
		EXPECT_NE(std::string::npos, err.find(c.error)) << c.what << ": " << err;
	}
	// Its first word is an end offset of 0, which would be refused as well; the exact message
	// below shows that the length of the block is checked before any statement is read.
	const Bytes tooLong(32768, 0);
	std::string text, err;
	EXPECT_FALSE(disassembleExact(tooLong, text, err));
	EXPECT_EQ("offset 0: a block of 32768 bytes is longer than the 32767 bytes a script can address", err);
}

// A statement of one opcode whose end offset, and the block with it, is cut
// short by 1 byte or more: every cut is refused without reading past the block.
TEST(ScriptAsm, StatementsCutShortAreRefused) {
	std::vector<std::string> sources;
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		// A different start for each opcode varies the samples. n is a variable because sampleLine
		// advances it, and its value after the call is not used.
		int n = 3 * i;
		sources.push_back("statement\n" + sampleLine("if", ScriptOpcodeLayouts::_conditionLayoutTable[i], n, false));
	}
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		int n = 3 * i;
		sources.push_back("statement\n" + sampleLine("do", ScriptOpcodeLayouts::_operatorLayoutTable[i], n, false));
	}
	for (const std::string &source : sources) {
		const Bytes full = assembleOrFail(source);
		// An empty statement takes 4 bytes and is valid, so an operator's block is cut down to 5
		// bytes and no further. A condition's block can be cut to its 2-byte end offset, because
		// what is left then lacks the terminating 0.
		const bool isOperator = source.find(" do ") != std::string::npos;
		// Cutting a whole operator away leaves a valid empty statement.
		const size_t lastCut = full.size() - (isOperator ? 5 : 2);
		for (size_t cut = 1; cut <= lastCut; ++cut) {
			Bytes block(full.begin(), full.end() - cut);
			// The end offset is rewritten, low byte first, to match the shortened block: 300 bytes
			// give 0x2C, 0x01. With the old value, each cut would be refused at once for an end
			// offset beyond the block, and the checks on operands would not be reached.
			block[0] = (uint8_t)block.size();
			block[1] = (uint8_t)(block.size() >> 8);
			std::string text, err;
			EXPECT_FALSE(disassembleExact(block, text, err)) << source << "cut " << cut << ":\n" << text;
		}
	}
}

// Whatever a byte of a valid block is changed to, the disassembler either
// refuses the block or writes text that assembles to the changed bytes.
TEST(ScriptAsm, ChangedBytesAreRefusedOrRoundTrip) {
	const Bytes original = assembleOrFail(everyOpcodeSource(5));
	int accepted = 0;
	for (size_t i = 0; i < original.size(); ++i) {
		// Three fixed values and the original with its top bit flipped, which turns the sign of a
		// word when it hits the high byte. A value equal to the original is skipped below, since
		// it changes nothing.
		const uint8_t values[] = { 0x00, 0x01, 0xFF, (uint8_t)(original[i] ^ 0x80) };
		for (uint8_t v : values) {
			Bytes block = original;
			if (block[i] == v) {
				continue;
			}
			block[i] = v;
			std::string text, err;
			if (!disassembleExact(block, text, err)) {
				// find must return 0, so the message has to begin with the offset; merely
				// containing the word is not enough.
				EXPECT_EQ(0u, err.find("offset ")) << err;
				continue;
			}
			++accepted;
			Bytes back;
			// ASSERT ends the test at the first block that does not come back, with the text that
			// failed.
			ASSERT_TRUE(kit::assembleScript(text, "changed.qxs", back, err)) << err << "\n" << text;
			ASSERT_EQ(block, back) << "byte " << i << " = " << (int)v;
		}
	}
	// If each change were refused, the round trip above would never have run and the test would
	// pass without checking it.
	EXPECT_GT(accepted, 0);
}

// The format document's examples are sources a game author would copy.
TEST(ScriptAsm, TheFormatDocumentExamplesAssemble) {
	std::ifstream doc(QX_SOURCE_DIR "/tools/kit/SCRIPT_FORMAT.md");
	ASSERT_TRUE(doc.good());
	std::string line, example;
	bool inExample = false;
	int examples = 0;
	while (std::getline(doc, line)) {
		// The fence lines are compared whole, so only blocks marked exactly qxs are collected;
		// code blocks of another kind in the document are passed over.
		if (line == "```qxs") {
			inExample = true;
			example.clear();
		} else if (inExample && line == "```") {
			inExample = false;
			++examples;
			const Bytes block = assembleOrFail(example);
			std::string text, err;
			ASSERT_TRUE(disassembleExact(block, text, err)) << err;
			EXPECT_EQ(block, assembleOrFail(text));
		} else if (inExample) {
			example += line + "\n";
		}
	}
	// A document whose fences were renamed would yield no example and pass unnoticed without this
	// check.
	EXPECT_GE(examples, 1);
}

} // namespace
