#include "script_fixtures.h"
#include "script/opcode_layout.h"

// The handler tables and the operand layout table that the kit's assembler
// and disassembler use describe the same opcodes in the same order.
TEST(OpcodeTables, StandEntryByEntryWithTheOperandLayouts) {
	ASSERT_EQ(Game::_conditionOpCount, (int)NUM_CONDITION_OPCODES);
	ASSERT_EQ(Game::_operatorOpCount, (int)NUM_OPERATOR_OPCODES);
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		EXPECT_EQ(Game::_conditionOpTable[i].num, ScriptOpcodeLayouts::_conditionLayoutTable[i].num) << i;
		EXPECT_NE(Game::_conditionOpTable[i].pf, nullptr) << i;
	}
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		EXPECT_EQ(Game::_operatorOpTable[i].num, ScriptOpcodeLayouts::_operatorLayoutTable[i].num) << i;
		EXPECT_NE(Game::_operatorOpTable[i].pf, nullptr) << i;
	}
}

TEST_F(ScriptTest, LookupsFindEveryEntryAndNothingElse) {
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		EXPECT_EQ(g->findConditionOpcode(Game::_conditionOpTable[i].num), &Game::_conditionOpTable[i]);
	}
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		EXPECT_EQ(g->findOperatorOpcode(Game::_operatorOpTable[i].num), &Game::_operatorOpTable[i]);
	}
	// The stop operator and the end of the conditions are the interpreter's own.
	EXPECT_EQ(g->findOperatorOpcode(kStopOperatorNum), nullptr);
	EXPECT_EQ(g->findConditionOpcode(0), nullptr);
	EXPECT_EQ(g->findConditionOpcode(3020), nullptr);
	EXPECT_EQ(g->findOperatorOpcode(10), nullptr);
}

namespace {

// Operands of the layout's kinds that every operator can act on in the test scene.
std::string operandsOf(const ScriptOpcodeLayout &l, const std::string &object) {
	std::string text;
	int positions = 0;
	for (int k = 0; k < l.operandsCount; ++k) {
		text += ' ';
		switch (l.operands[k]) {
		case kOperandWord:
		case kOperandDivisor:
			text += "1";
			break;
		case kOperandUnused:
			text += "_";
			break;
		case kOperandString:
			text += "\"A\"";
			break;
		case kOperandObject:
			text += object;
			break;
		case kOperandTest:
			text += "== 1";
			break;
		case kOperandAssignment:
			text += "+= 0";
			break;
		case kOperandXPos:
		case kOperandYPos:
			// Two positions in a row span the whole frame.
			text += (positions++ % 2) ? "1/1-1" : "0/1+0";
			break;
		case kOperandMode:
			// The mode that takes a multiplier.
			text += "2 3";
			break;
		case kOperandNone:
			break;
		}
	}
	return text;
}

} // namespace

TEST_F(ScriptTest, EveryOperatorReadsExactlyItsLayoutsOperands) {
	for (int b = 0; b < 2; ++b) {
		Box &box = g->_boxesTable[0][b];
		box.x1 = box.y1 = 0;
		box.x2 = box.y2 = 100;
		box.state = 1;
	}
	g->_boxesCountTable[0] = 2;
	const char *objects[] = { "self", "\"OBJ1\"", "test", "\"NOBODY\"" };
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		const ScriptOpcodeLayout &l = ScriptOpcodeLayouts::_operatorLayoutTable[i];
		for (const char *object : objects) {
			const std::string op = std::to_string(l.num) + operandsOf(l, object);
			SCOPED_TRACE(op);
			// A missing sound file is reported; that is not the point here.
			testing::internal::CaptureStderr();
			HandlerRun run = { true, -1, -1 };
			EXPECT_NO_THROW(run = runOperator(op));
			testing::internal::GetCapturedStderr();
			EXPECT_EQ(run.consumed, run.operandSize);
		}
	}
}
