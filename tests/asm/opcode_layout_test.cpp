/*
 * Checks the script opcode layout tables against numbers and byte sizes written out here, so
 * adding, removing or renumbering an opcode has to be matched in these lists. Some tests compare
 * the tables' contents and order, one sends the entries back through the lookups, and the last two
 * add up operand sizes behind the object. The helpers walk a table with the entry count they are
 * given and share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/opcode_layout.h"

namespace {

// Keeps table order, so comparing the result checks order as well as content.
std::vector<int> numbersOf(const ScriptOpcodeLayout *table, int count) {
	std::vector<int> nums;
	for (int i = 0; i < count; ++i) {
		nums.push_back(table[i].num);
	}
	return nums;
}

// A failed ASSERT returns from this helper only; the calling test goes on with its next table.
void expectWellFormed(const ScriptOpcodeLayout *table, int count) {
	std::set<std::string> mnemonics;
	for (int i = 0; i < count; ++i) {
		const ScriptOpcodeLayout &l = table[i];
		SCOPED_TRACE(l.num);
		ASSERT_GE(l.operandsCount, 0);
		ASSERT_LE(l.operandsCount, (int)MAX_OPCODE_OPERANDS);
		for (int k = 0; k < MAX_OPCODE_OPERANDS; ++k) {
			// One comparison covers both directions: with two operands, slots 0 and 1 must be
			// filled and every later slot must be kOperandNone.
			EXPECT_EQ(k >= l.operandsCount, l.operands[k] == kOperandNone) << "operand slot " << k;
		}
		EXPECT_TRUE(mnemonics.insert(l.mnemonic).second) << l.mnemonic;
		// Strict order also rules out duplicate numbers.
		if (i > 0) {
			EXPECT_LT(table[i - 1].num, l.num);
		}
	}
}

} // namespace

TEST(OpcodeLayout, TablesHoldExactlyTheConditionAndOperatorNumbers) {
	const std::vector<int> conditions = {
		10, 100, 500, 510, 1100, 2500, 3000, 3010, 3050, 3100, 3105, 3110, 3150, 3300, 3310, 3400, 3410,
		3500, 3510, 3600, 3700, 3710, 4110, 6000, 6500, 7000, 7500, 8500, 10000, 20000, 20010, 25000, 30000
	};
	const std::vector<int> operators = {
		3000, 3100, 3110, 3120, 3130, 3200, 3300, 3400, 3410, 3430, 3440, 3460, 3480, 3500, 3530, 3540,
		3560, 3580, 4000, 4100, 4200, 5000, 5100, 5110, 5112, 5114, 5200, 5300, 5400, 5500, 6000, 6100,
		7000, 7010, 7100, 7110, 7200, 7300, 8000, 10000, 11000, 20000, 20010, 25000, 30000, 30010
	};
	ASSERT_EQ(33u, conditions.size());
	ASSERT_EQ(46u, operators.size());
	EXPECT_EQ(conditions, numbersOf(ScriptOpcodeLayouts::_conditionLayoutTable, NUM_CONDITION_OPCODES));
	EXPECT_EQ(operators, numbersOf(ScriptOpcodeLayouts::_operatorLayoutTable, NUM_OPERATOR_OPCODES));
	// The stop entry lies outside the operator table, so loops over that table never reach it.
	EXPECT_EQ(100, ScriptOpcodeLayouts::_stopOperatorLayout.num);
	EXPECT_EQ(0, ScriptOpcodeLayouts::_stopOperatorLayout.operandsCount);
}

TEST(OpcodeLayout, EntriesAreOrderedWithUniqueMnemonicsAndFilledSlots) {
	expectWellFormed(ScriptOpcodeLayouts::_conditionLayoutTable, NUM_CONDITION_OPCODES);
	expectWellFormed(ScriptOpcodeLayouts::_operatorLayoutTable, NUM_OPERATOR_OPCODES);
	// The operator lookup by mnemonic finds stop as well, so no operator may share its name.
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		EXPECT_STRNE(ScriptOpcodeLayouts::_stopOperatorLayout.mnemonic, ScriptOpcodeLayouts::_operatorLayoutTable[i].mnemonic);
	}
}

TEST(OpcodeLayout, LookupsFindEveryEntryAndNothingElse) {
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		const ScriptOpcodeLayout *l = &ScriptOpcodeLayouts::_conditionLayoutTable[i];
		EXPECT_EQ(l, ScriptOpcodeLayouts::findCondition(l->num));
		EXPECT_EQ(l, ScriptOpcodeLayouts::findConditionByMnemonic(l->mnemonic));
	}
	for (int i = 0; i < NUM_OPERATOR_OPCODES; ++i) {
		const ScriptOpcodeLayout *l = &ScriptOpcodeLayouts::_operatorLayoutTable[i];
		EXPECT_EQ(l, ScriptOpcodeLayouts::findOperator(l->num));
		EXPECT_EQ(l, ScriptOpcodeLayouts::findOperatorByMnemonic(l->mnemonic));
	}
	EXPECT_EQ(&ScriptOpcodeLayouts::_stopOperatorLayout, ScriptOpcodeLayouts::findOperator(100));
	EXPECT_EQ(&ScriptOpcodeLayouts::_stopOperatorLayout, ScriptOpcodeLayouts::findOperatorByMnemonic("stop"));
	// Condition and operator numbers are separate sets: 30010 is an operator only and 10 a
	// condition only, while 101 lies just behind the valid 100.
	EXPECT_EQ(nullptr, ScriptOpcodeLayouts::findCondition(0));
	EXPECT_EQ(nullptr, ScriptOpcodeLayouts::findCondition(101));
	EXPECT_EQ(nullptr, ScriptOpcodeLayouts::findCondition(30010));
	EXPECT_EQ(nullptr, ScriptOpcodeLayouts::findOperator(10));
	EXPECT_EQ(nullptr, ScriptOpcodeLayouts::findOperator(0));
	EXPECT_EQ(nullptr, ScriptOpcodeLayouts::findConditionByMnemonic("stop"));
}

namespace {

// Bytes after the one object operand, for the entries whose operands after
// the object have a fixed size.
std::map<int, int> bytesAfterTheObject(const ScriptOpcodeLayout *table, int count) {
	std::map<int, int> sizes;
	for (int i = 0; i < count; ++i) {
		const ScriptOpcodeLayout &l = table[i];
		int objects = 0;
		int after = 0;
		for (int k = 0; k < l.operandsCount; ++k) {
			const int size = ScriptOpcodeLayouts::fixedOperandSize(l.operands[k]);
			// Tested before objects is raised, so the object's own size is left out. Once a size
			// is negative, after stays -1: object, 4, 4 gives 8, while object, 4, -1, 2 gives -1
			// and no map entry.
			if (objects > 0) {
				after = (size < 0 || after < 0) ? -1 : after + size;
			}
			if (l.operands[k] == kOperandObject) {
				++objects;
			}
		}
		// With two objects the bytes behind the first include the second, so such entries are left
		// out, as are those without an object.
		if (objects == 1 && after >= 0) {
			sizes[l.num] = after;
		}
	}
	return sizes;
}

} // namespace

// An operator whose object is missing skips the bytes after it, so those must
// be what the layout puts there; 5000 reads its mode first and is not among them.
TEST(OpcodeLayout, OperandsAfterTheObjectMatchTheBytesAnOperatorSkips) {
	const std::map<int, int> rest = {
		{ 3000, 2 }, { 3120, 4 }, { 3130, 4 }, { 3200, 4 }, { 3300, 2 }, { 3400, 4 }, { 3410, 8 },
		{ 3430, 8 }, { 3440, 16 }, { 3460, 28 }, { 3480, 20 }, { 3500, 2 }, { 3530, 6 }, { 3540, 14 },
		{ 3560, 26 }, { 3580, 18 }, { 4000, 4 }, { 4100, 8 }, { 4200, 8 }, { 5100, 4 }, { 5110, 12 },
		{ 5112, 4 }, { 5114, 4 }, { 5200, 4 }, { 5300, 2 }, { 5400, 4 }, { 5500, 2 }, { 7200, 24 },
		{ 10000, 0 }
	};
	// Map equality works both ways: an operator absent from the list fails just as a wrong size
	// does.
	EXPECT_EQ(rest, bytesAfterTheObject(ScriptOpcodeLayouts::_operatorLayoutTable, NUM_OPERATOR_OPCODES));
}

TEST(OpcodeLayout, PositionConditionsReadFourteenBytesAfterTheObject) {
	const std::map<int, int> sizes = bytesAfterTheObject(ScriptOpcodeLayouts::_conditionLayoutTable, NUM_CONDITION_OPCODES);
	for (int num : { 3100, 3105, 3110, 3150 }) {
		// Stops before at(), which would throw for an absent number.
		ASSERT_TRUE(sizes.count(num)) << num;
		EXPECT_EQ(14, sizes.at(num)) << num;
	}
	EXPECT_EQ(8, sizes.at(3050));
	EXPECT_EQ(4, sizes.at(4110));
	EXPECT_EQ(24, sizes.at(7000));
}
