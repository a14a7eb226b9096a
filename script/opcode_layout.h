// The operand layout of every object-script opcode: the one table that the
// interpreter, the assembler and the disassembler walk a statement with.
#ifndef QX_OPCODE_LAYOUT_H
#define QX_OPCODE_LAYOUT_H

#include "startup/intern.h"

enum ScriptOperandKind {
	// Fills the operand slots after the last operand.
	kOperandNone,
	// A signed 16-bit word.
	kOperandWord,
	// A word the engine divides by; 0 is invalid data.
	kOperandDivisor,
	// A word the handler reads past without using it.
	kOperandUnused,
	// A word n >= 1, then n bytes of text whose last byte is NUL.
	kOperandString,
	// A word n: 0 the current object, -1 the test object, n > 0 a NUL-terminated
	// name of n bytes.
	kOperandObject,
	// A word op; for op -1 a word k and k pairs of words lo <= hi; otherwise a
	// word argument (op 0 to 5).
	kOperandTest,
	// A word op (0 to 4), a word argument.
	kOperandAssignment,
	// Three words: numerator, divisor, offset of a point of the frame width.
	kOperandXPos,
	// The same of the frame height.
	kOperandYPos,
	// A word mode; mode 2 is followed by a word multiplier.
	kOperandMode
};

enum {
	NUM_CONDITION_OPCODES = 33,
	NUM_OPERATOR_OPCODES = 46,
	MAX_OPCODE_OPERANDS = 7
};

// Ends the running object's script for the tick; the interpreter handles it
// itself, so it has no handler and stands outside the operator table.
enum {
	kStopOperatorNum = 100
};

enum {
	kTestOpEqual = 0,
	kTestOpNotEqual = 1,
	kTestOpLess = 2,
	kTestOpGreater = 3,
	kTestOpLessEqual = 4,
	kTestOpGreaterEqual = 5,
	kTestOpRangeList = -1
};

enum {
	kAssignOpSet = 0,
	kAssignOpAdd = 1,
	kAssignOpSub = 2,
	kAssignOpMul = 3,
	kAssignOpDiv = 4
};

struct ScriptOpcodeLayout {
	int num;
	// The assembler's name of the opcode; unique within its table.
	const char *mnemonic;
	int operandsCount;
	ScriptOperandKind operands[MAX_OPCODE_OPERANDS];
};

struct ScriptOpcodeLayouts {
	// Entry i describes entry i of the condition handler table: same order,
	// increasing num.
	static const ScriptOpcodeLayout _conditionLayoutTable[NUM_CONDITION_OPCODES];
	// Entry i describes entry i of the operator handler table.
	static const ScriptOpcodeLayout _operatorLayoutTable[NUM_OPERATOR_OPCODES];
	static const ScriptOpcodeLayout _stopOperatorLayout;

	// Null when num is not a condition.
	static const ScriptOpcodeLayout *findCondition(int num);
	// Null when num is neither an operator nor the stop operator.
	static const ScriptOpcodeLayout *findOperator(int num);
	static const ScriptOpcodeLayout *findConditionByMnemonic(const char *mnemonic);
	static const ScriptOpcodeLayout *findOperatorByMnemonic(const char *mnemonic);

	// Size in bytes of an operand whose size does not depend on its contents
	// (every kind but none, string, object, test and mode), else -1.
	static int fixedOperandSize(ScriptOperandKind kind);
};

#endif // QX_OPCODE_LAYOUT_H
