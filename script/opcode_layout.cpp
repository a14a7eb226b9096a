/*
 * Describes how object-script opcodes are laid out in the script data: a number, a mnemonic and
 * the operand kinds in the order they are read. Conditions and operators have separate constant
 * tables, searched from the top by number or by mnemonic, with the stop operator held apart.
 * Game::runObjectScript looks opcodes up here only to name them in its trace and takes handlers
 * from other tables, so a row and its handler must be kept in step by hand.
 */
#include "script/opcode_layout.h"

#include <cstring>

namespace {

const ScriptOperandKind W = kOperandWord;
// One word like W, but used as a modulus: for y_offset_mod a value of 0 gives the remainder 0
// instead of dividing.
const ScriptOperandKind D = kOperandDivisor;
// Still takes its two bytes, so in self_x the assignment begins 6 bytes after the opcode.
const ScriptOperandKind U = kOperandUnused;
const ScriptOperandKind S = kOperandString;
const ScriptOperandKind O = kOperandObject;
const ScriptOperandKind T = kOperandTest;
const ScriptOperandKind A = kOperandAssignment;
const ScriptOperandKind X = kOperandXPos;
const ScriptOperandKind Y = kOperandYPos;
const ScriptOperandKind M = kOperandMode;

// Gives null for an unknown number, which traceOpcode accepts: the interpreter traces an opcode
// before it checks that a handler exists.
const ScriptOpcodeLayout *findByNum(const ScriptOpcodeLayout *table, int count, int num) {
	for (int i = 0; i < count; ++i) {
		if (table[i].num == num) {
			return &table[i];
		}
	}
	return 0;
}

// The match is exact and case-sensitive, and mnemonic must not be null.
const ScriptOpcodeLayout *findByMnemonic(const ScriptOpcodeLayout *table, int count, const char *mnemonic) {
	for (int i = 0; i < count; ++i) {
		if (strcmp(table[i].mnemonic, mnemonic) == 0) {
			return &table[i];
		}
	}
	return 0;
}

} // namespace

// Kinds follow the handler's fetch order, so object_var has its variable index before the object.
// In the span tests, X, X, W after the object take 6 + 6 + 2 = 14 bytes, the amount testObjectSpan
// skips for an inactive object. Rows missing against the declared size would be zero-filled and
// still searched.
const ScriptOpcodeLayout ScriptOpcodeLayouts::_conditionLayoutTable[NUM_CONDITION_OPCODES] = {
	{ 10, "true", 0, {} },
	{ 100, "random_one_in", 1, { W } },
	{ 500, "key_held", 1, { W } },
	{ 510, "key_not_held", 1, { W } },
	{ 1100, "mouse_click", 1, { W } },
	{ 2500, "self_is", 1, { O } },
	{ 3000, "state_was", 2, { O, W } },
	{ 3010, "state_is", 2, { O, W } },
	{ 3050, "in_rect", 5, { O, W, W, W, W } },
	// The two positions bound a span of the frame; the word is the coordinate tested.
	{ 3100, "prev_x_span_contains", 4, { O, X, X, W } },
	{ 3105, "x_span_contains", 4, { O, X, X, W } },
	{ 3110, "prev_y_span_contains", 4, { O, Y, Y, W } },
	{ 3150, "y_span_contains", 4, { O, Y, Y, W } },
	{ 3300, "flip_was", 2, { O, W } },
	{ 3310, "flip_is", 2, { O, W } },
	{ 3400, "frame_was", 2, { O, T } },
	{ 3410, "frame_is", 2, { O, T } },
	{ 3500, "motion_was", 2, { O, T } },
	{ 3510, "motion_is", 2, { O, T } },
	{ 3600, "object_var", 3, { W, O, T } },
	{ 3700, "x_overlap", 6, { O, X, X, O, X, X } },
	{ 3710, "y_overlap", 6, { O, Y, Y, O, Y, Y } },
	{ 4110, "y_offset_mod", 3, { O, D, W } },
	{ 6000, "var", 2, { W, T } },
	{ 6500, "bag_action_is", 1, { W } },
	{ 7000, "in_box", 6, { W, O, X, X, Y, Y } },
	{ 7500, "not_in_box", 6, { W, O, X, X, Y, Y } },
	{ 8500, "line_clear", 7, { W, O, X, Y, O, X, Y } },
	{ 10000, "bag_object_is", 1, { S } },
	{ 20000, "life_bar_shown", 0, {} },
	{ 20010, "life_bar_hidden", 0, {} },
	{ 25000, "dialogue_ended", 1, { T } },
	{ 30000, "has_exit", 1, { W } }
};

// The placement operators (34x0, 35x0) read an x range of two positions, a y
// range when their y is wrapped, the motion, the frame when they take one, and
// a two-word point whose first word is ignored when they set y outright.
const ScriptOpcodeLayout ScriptOpcodeLayouts::_operatorLayoutTable[NUM_OPERATOR_OPCODES] = {
	{ 3000, "activate", 2, { O, W } },
	{ 3100, "self_x", 4, { U, U, U, A } },
	{ 3110, "self_y", 4, { U, U, U, A } },
	{ 3120, "x", 2, { O, A } },
	{ 3130, "y", 2, { O, A } },
	{ 3200, "z", 2, { O, A } },
	{ 3300, "set_flip", 2, { O, W } },
	{ 3400, "set_motion_frame", 3, { O, W, W } },
	{ 3410, "set_motion_frame_dx", 5, { O, W, W, W, U } },
	{ 3430, "set_motion_frame_dxdy", 5, { O, W, W, W, W } },
	{ 3440, "place_motion_frame", 5, { O, X, X, W, W } },
	{ 3460, "place_motion_frame_yrange", 7, { O, X, X, Y, Y, W, W } },
	{ 3480, "place_motion_frame_y", 7, { O, X, X, W, W, U, W } },
	{ 3500, "set_motion", 2, { O, W } },
	{ 3530, "set_motion_dxdy", 4, { O, W, W, W } },
	{ 3540, "place_motion", 4, { O, X, X, W } },
	{ 3560, "place_motion_yrange", 6, { O, X, X, Y, Y, W } },
	{ 3580, "place_motion_y", 6, { O, X, X, W, U, W } },
	{ 4000, "object_var", 3, { W, O, A } },
	{ 4100, "snap_x", 5, { O, W, D, W, W } },
	{ 4200, "snap_y", 5, { O, W, D, W, W } },
	{ 5000, "set_mode", 2, { O, M } },
	{ 5100, "set_init_pos", 3, { O, W, W } },
	{ 5110, "set_init_pos_from_self", 3, { O, X, Y } },
	{ 5112, "x_init", 2, { O, A } },
	{ 5114, "y_init", 2, { O, A } },
	{ 5200, "z_init", 2, { O, A } },
	{ 5300, "set_flip_init", 2, { O, W } },
	{ 5400, "set_start_motion_frame", 3, { O, W, W } },
	{ 5500, "set_start_motion", 2, { O, W } },
	{ 6000, "var", 2, { W, A } },
	{ 6100, "store_scene_number", 1, { W } },
	{ 7000, "disable_box", 2, { W, W } },
	{ 7010, "enable_box", 2, { W, W } },
	{ 7100, "boxes_x", 1, { A } },
	{ 7110, "boxes_y", 1, { A } },
	{ 7200, "box_to_object", 7, { W, W, O, X, X, Y, Y } },
	{ 7300, "clip_boxes", 4, { W, W, W, W } },
	{ 8000, "save_status", 1, { W } },
	{ 10000, "bag_add", 1, { O } },
	{ 11000, "bag_remove", 1, { S } },
	{ 20000, "play_sound", 2, { W, W } },
	{ 20010, "play_sound_strict", 2, { W, W } },
	{ 25000, "dialogue", 4, { S, S, S, S } },
	{ 30000, "goto_scene", 1, { W } },
	{ 30010, "goto_scene_keep_boxes", 1, { W } }
};

// Has no operands and no table row; the interpreter handles it itself, ending the object's whole
// script for the tick, not just the statement.
const ScriptOpcodeLayout ScriptOpcodeLayouts::_stopOperatorLayout = { kStopOperatorNum, "stop", 0, {} };

// Number 0 needs no row, since it ends a statement's condition list before any lookup.
const ScriptOpcodeLayout *ScriptOpcodeLayouts::findCondition(int num) {
	return findByNum(_conditionLayoutTable, NUM_CONDITION_OPCODES, num);
}

const ScriptOpcodeLayout *ScriptOpcodeLayouts::findOperator(int num) {
	if (num == kStopOperatorNum) {
		return &_stopOperatorLayout;
	}
	return findByNum(_operatorLayoutTable, NUM_OPERATOR_OPCODES, num);
}

// Kept apart from the operator search because names repeat: object_var is condition 3600 but
// operator 4000.
const ScriptOpcodeLayout *ScriptOpcodeLayouts::findConditionByMnemonic(const char *mnemonic) {
	return findByMnemonic(_conditionLayoutTable, NUM_CONDITION_OPCODES, mnemonic);
}

// Stop is compared first because the table search cannot find it.
const ScriptOpcodeLayout *ScriptOpcodeLayouts::findOperatorByMnemonic(const char *mnemonic) {
	if (strcmp(mnemonic, _stopOperatorLayout.mnemonic) == 0) {
		return &_stopOperatorLayout;
	}
	return findByMnemonic(_operatorLayoutTable, NUM_OPERATOR_OPCODES, mnemonic);
}

// Size in bytes of an operand whose length does not depend on its data, otherwise -1.
int ScriptOpcodeLayouts::fixedOperandSize(ScriptOperandKind kind) {
	switch (kind) {
	case kOperandWord:
	case kOperandDivisor:
	case kOperandUnused:
		return 2;
	case kOperandAssignment:
		// The operation word and its argument word, as evalExpr reads them.
		return 4;
	case kOperandXPos:
	case kOperandYPos:
		return 6;
	case kOperandNone:
	case kOperandString:
	case kOperandObject:
	// A plain comparison takes 4 bytes, but a range list of 3 pairs takes 2 + 2 + 3 * 4 = 16.
	case kOperandTest:
	case kOperandMode:
		break;
	}
	// Callers must check for this before adding the result to an offset.
	return -1;
}
