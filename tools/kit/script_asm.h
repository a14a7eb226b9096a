// The object-script assembler and disassembler: a readable text form of the
// bytecode that animation files carry. tools/kit/SCRIPT_FORMAT.md describes
// the text form for script authors, with every mnemonic; in short:
//
//   ; one statement per "statement" line, conditions ("if") before operators ("do")
//   statement hero_walks_right
//       if self_is "HERO"
//       if key_held 39
//       if frame_is self in [1..4 6]
//       do x self += 4
//       do var 12 = 1
//       do goto_scene 3
//
// Operands: words (-12, 0x1F), strings ("text", with \" \\ \n \t \xHH),
// objects ("NAME", self or current, test or tested), tests (== != < > <= >=
// followed by a word, or in [lo..hi v ...]), assignments (= += -= *= /=
// followed by a word), x and y positions (numerator/divisor+offset, for
// example 1/2+0 or 1/1-1), and _ for a word the engine ignores (written 0).
// A number may stand for a mnemonic: "if 3010 self 1" is "if state_is self 1".
// ';' or '#' comments run to the end of the line.
#ifndef KIT_SCRIPT_ASM_H
#define KIT_SCRIPT_ASM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Where the bytes of one source line begin in a block.
struct ScriptLineMark {
	size_t offset;
	int line; // counted from 1, plus the firstLine given to assembleScript
};

// Builds a script block. On failure returns false, leaves out untouched, and err
// holds "<fileName>:<line>: <what was expected>". Lines count from firstLine + 1,
// for a script that begins inside a larger file. marks, when given, receives
// a mark for every line that writes bytes, in block order: the line of any
// offset is the one of the last mark at or before it.
bool assembleScript(const std::string &source, const std::string &fileName, std::vector<uint8_t> &out, std::string &err,
	std::vector<ScriptLineMark> *marks = nullptr, int firstLine = 0);

// The source line of a block offset by those marks; 0 when none is known.
int scriptLineOf(const std::vector<ScriptLineMark> &marks, size_t offset);

// Writes a block as text that assembleScript turns back into the same bytes.
// On invalid bytes returns false, leaves out untouched, and err holds
// "offset <n>: <the fault>"; it never reads outside [data, data + size).
bool disassembleScript(const uint8_t *data, size_t size, std::string &out, std::string &err);

// One word, string or object operand of a block, where the block holds it.
struct ScriptOperandRef {
	size_t offset;
	int opcode;
	bool condition;
	// Counted from 0 within the opcode's operands.
	int operandIndex;
	bool isText;
	// Words; for objects 0 is self, -1 the test object.
	int value;
	// Strings and object names.
	std::string text;
};

// Every word, string and object operand of a block, in block order; false
// (err as disassembleScript's) for a block that does not decode.
bool scriptOperands(const uint8_t *data, size_t size, std::vector<ScriptOperandRef> &out, std::string &err);

// An operator whose operands after the object are a motion (operand 1),
// counted from 1 in the sprite set of the object it names, and for some a
// frame of that motion (operand 2).
struct MotionOperator {
	int opcode;
	bool hasFrame;
};

// The motion operator of that number; null for any other opcode.
const MotionOperator *findMotionOperator(int opcode);

} // namespace kit

#endif // KIT_SCRIPT_ASM_H
