/*
 * Runs the object-script interpreter on small scripts and checks what a pass leaves in the game's
 * tables and on stderr. Most tests assemble source text into an animation's script block with
 * setScript, call runObjectsScript once or more, and read variables, object fields and scene
 * flags; as the objects share one animation, a script runs once per object unless self_is narrows
 * it. The damaged-block tests write the words by hand instead and compare the exact error text.
 * The last tests skip the pass: they set the script cursor directly and call the expression,
 * object lookup and string readers, then check where the cursor stopped. State carries over
 * between passes within a test, so flags are reset by hand where a second pass has to prove
 * something.
 */
#include <cstring>
#include "script_fixtures.h"
#include "script/opcode_layout.h"

namespace {

// Captures only stderr and only for one pass, so the returned text can be compared whole: an empty
// string means that no object reported a fault.
std::string captureRun(Game *g) {
	testing::internal::CaptureStderr();
	g->runObjectsScript();
	return testing::internal::GetCapturedStderr();
}

} // namespace

TEST_F(ScriptTest, StatementWithoutConditionsRunsItsOperatorsOnEveryPass) {
	setScript("statement\n do var 1 += 1\n");
	g->runObjectsScript();
	g->runObjectsScript();
	// Two passes over eight objects give 16.
	EXPECT_EQ(var(1), 2 * kObjects);
}

TEST_F(ScriptTest, FirstFalseConditionEndsTheStatement) {
	// The random draw of the second condition would move the generator.
	setScript(
		"statement\n if var 0 == 1\n if random_one_in 1\n do var 1 = 1\n"
		"statement\n do var 2 += 1\n");
	// A matching seed after the pass proves that the second condition was never evaluated, which
	// the variables alone could not show.
	const uint32 seed = g->_rnd._randomSeed;
	g->runObjectsScript();
	EXPECT_EQ(g->_rnd._randomSeed, seed);
	EXPECT_EQ(var(1), 0);
	// The failed statement does not end the script: all eight objects go on to the second
	// statement.
	EXPECT_EQ(var(2), kObjects);
}

TEST_F(ScriptTest, AllConditionsHoldingRunTheOperatorsInOrder) {
	// Only OBJ2 passes the first condition, so the operators run once: 3, then 3 * 5 = 15. In the
	// opposite order the result would be 3.
	setScript("statement\n if self_is \"OBJ2\"\n if var 0 == 0\n do var 1 = 3\n do var 1 *= 5\n");
	g->runObjectsScript();
	EXPECT_EQ(var(1), 15);
}

TEST_F(ScriptTest, StopOperatorEndsOnlyTheRunningObjectsScript) {
	// For OBJ3 the stop has to cut off both the operator after it and the whole next statement.
	// Its neighbours 2 and 4, one running before it and one after, show that the pass itself goes
	// on.
	setScript(
		"statement\n if self_is \"OBJ3\"\n do var 1 = 1\n do stop\n do var 2 = 1\n"
		"statement\n do object_var 0 self += 1\n");
	g->runObjectsScript();
	EXPECT_EQ(var(1), 1);
	EXPECT_EQ(var(2), 0);
	EXPECT_EQ(object(3).varsTable[0], 0);
	EXPECT_EQ(object(2).varsTable[0], 1);
	EXPECT_EQ(object(4).varsTable[0], 1);
}

TEST_F(ScriptTest, EmptyScriptBlockDoesNothingAndTheNextObjectStillRuns) {
	// Seven objects stay on animation 0 with its block of no bytes; object 5 alone moves to the
	// other animation, so var 1 ends at 1.
	setScriptBytes({}, 0);
	setScript("statement\n do var 1 += 1\n", kOtherAnimation);
	object(5).motionNum1 = object(5).motionNum2 = kOtherAnimationMotion;
	// Frame 6 is the frame of the other animation's motion, so motion and frame are changed
	// together.
	object(5).frameNum = object(5).frameNumPrev = 6;
	EXPECT_EQ(captureRun(g), "");
	EXPECT_EQ(var(1), 1);
}

TEST_F(ScriptTest, ObjectRunsTheScriptOfTheAnimationOwningItsTickStartMotion) {
	setScript("statement\n do var 1 += 1\n", 0);
	setScript("statement\n do var 2 += 1\n", kOtherAnimation);
	// The current motion is not the one that counts.
	object(0).motionNum2 = kOtherAnimationMotion;
	object(0).frameNum = 6;
	// motionNum1 and frameNumPrev hold the tick-start pair, and they select the script. Object 0
	// changed only the current pair and still counts in var 1, which gives 7 there and 1 in var 2.
	object(1).motionNum1 = kOtherAnimationMotion;
	object(1).frameNumPrev = 6;
	g->runObjectsScript();
	EXPECT_EQ(var(1), kObjects - 1);
	EXPECT_EQ(var(2), 1);
}

TEST_F(ScriptTest, PassTestsTheTickStartStateNotTheCurrentOne) {
	// OBJ1 is removed during the pass and OBJ2 activated: both still run.
	// OBJ3 became active after the tick started, OBJ4 is being removed: neither runs.
	object(2).state = object(2).statePrev = 0;
	object(2).mode = 0;
	object(3).statePrev = 0;
	object(4).statePrev = -1;
	setScript(
		"statement\n if self_is \"OBJ0\"\n do activate \"OBJ1\" 0\n do activate \"OBJ2\" 1\n"
		"statement\n do object_var 0 self += 1\n");
	g->runObjectsScript();
	EXPECT_EQ(object(1).varsTable[0], 1);
	// OBJ2 entered the pass with statePrev 0, like OBJ3, yet it runs: an activation by an earlier
	// object's script reaches an object whose turn is still to come. Being active in state alone,
	// as OBJ3 is, does not suffice.
	EXPECT_EQ(object(2).varsTable[0], 1);
	EXPECT_EQ(object(3).varsTable[0], 0);
	EXPECT_EQ(object(4).varsTable[0], 0);
}

TEST_F(ScriptTest, FlySceneFlagSkipsObjectZeroForOnePass) {
	setScript("statement\n do object_var 0 self += 1\n");
	g->_workaroundRaftFlySceneBug = true;
	g->runObjectsScript();
	// The pass that honours the flag also clears it, so object 0 lags behind object 1 by exactly
	// one run: 0 against 1, then 1 against 2.
	EXPECT_FALSE(g->_workaroundRaftFlySceneBug);
	EXPECT_EQ(object(0).varsTable[0], 0);
	EXPECT_EQ(object(1).varsTable[0], 1);
	g->runObjectsScript();
	EXPECT_EQ(object(0).varsTable[0], 1);
	EXPECT_EQ(object(1).varsTable[0], 2);
}

TEST_F(ScriptTest, Variable309HidesEveryKeyFromTheTicksScripts) {
	setScript("statement\n if self_is self\n if key_held 39\n do var 1 += 1\n");
	g->_keysPressed[39] = 1;
	g->runObjectsScript();
	EXPECT_EQ(var(1), kObjects);
	// Key 39 is still down from the first pass, in which all eight objects saw it. With the
	// variable set, the keys have to be cleared before the first script of the pass reads them, or
	// var 1 would rise above 8.
	var(309) = 1;
	g->runObjectsScript();
	EXPECT_EQ(var(1), kObjects);
	for (int k = 0; k < 128; ++k) {
		EXPECT_EQ(g->_keysPressed[k], 0) << k;
	}
}

// Objects run in index order, so OBJ2's request replaces OBJ0's. Both orders of the two scenes are
// tried, so that neither a rule of first request nor one of lowest or highest number could pass.
TEST_F(ScriptTest, LastSceneSwitchOfTheTickDecidesAfterAllObjectsRan) {
	struct Case {
		int first, second;
		const char *scene;
	};
	const Case cases[] = { { 1, 2, "TWO.SCN" }, { 2, 1, "ONE.SCN" } };
	for (const Case &c : cases) {
		setScript(
			"statement\n if self_is \"OBJ0\"\n do goto_scene " + std::to_string(c.first) + "\n"
			"statement\n if self_is \"OBJ2\"\n do goto_scene " + std::to_string(c.second) + "\n"
			"statement\n do object_var 0 self = 7\n");
		// The flag stays set after a case, so it is cleared to make the next case raise it itself.
		g->_switchScene = false;
		g->runObjectsScript();
		EXPECT_TRUE(g->_switchScene);
		EXPECT_STREQ(g->_tempTextBuffer, c.scene);
		// The last object's variable shows that a requested switch does not cut the pass short.
		EXPECT_EQ(object(kObjects - 1).varsTable[0], 7);
	}
}

TEST_F(ScriptTest, NextSceneIsForgottenAtTheStartOfEveryTick) {
	// The first object to run sets var 1, which blocks the request for the other objects and for
	// the second pass.
	setScript("statement\n if var 1 == 0\n do goto_scene 1\n do var 1 = 1\n");
	g->runObjectsScript();
	EXPECT_TRUE(g->_switchScene);
	// With the flag lowered, a request left over from the first pass would raise it again in the
	// second.
	g->_switchScene = false;
	strcpy(g->_tempTextBuffer, "");
	g->runObjectsScript();
	EXPECT_FALSE(g->_switchScene);
	// -1 stands for no requested scene.
	EXPECT_EQ(g->_objectScript.nextScene, -1);
}

TEST_F(ScriptTest, ExitOutsideTheScenesEntriesSwitchesNothing) {
	setScript("statement\n do goto_scene 2\n");
	g->runObjectsScript();
	// The script's exit 2 is stored as index 1. With the count then lowered to 1, index 0 is the
	// only valid entry and the same request falls outside.
	ASSERT_EQ(g->_objectScript.nextScene, 1);
	g->_sceneConditionsCount = 1;
	g->_switchScene = false;
	g->runObjectsScript();
	EXPECT_FALSE(g->_switchScene);
}

TEST_F(ScriptTest, DialogueEndIsSeenByOnePassOnly) {
	// Limiting the statement to OBJ0 makes var 1 count passes rather than objects.
	setScript("statement\n if self_is \"OBJ0\"\n if dialogue_ended == 3\n do var 1 += 1\n");
	g->_lastDialogueEndedId = 3;
	g->_dialogueEndedFlag = 1;
	g->runObjectsScript();
	g->runObjectsScript();
	EXPECT_EQ(var(1), 1);
	EXPECT_EQ(g->_dialogueEndedFlag, 0);
}

TEST_F(ScriptTest, GameOverMusicIsRequestedOnce) {
	// The value 12 in var 0 is what makes the pass set _gameOver and name the music.
	var(0) = 12;
	g->runObjectsScript();
	EXPECT_TRUE(g->_gameOver);
	EXPECT_STREQ(g->_musicName, "..\\midi\\gameover.mid");
	// Overwriting the name makes a repeated request visible, as var 0 still holds 12 in the second
	// pass.
	strcpy(g->_musicName, "other");
	g->runObjectsScript();
	EXPECT_STREQ(g->_musicName, "other");
}

TEST_F(ScriptTest, RemovedObjectWithAModeIsReactivatedAtTheEndOfThePass) {
	setScript("statement\n if self_is \"OBJ0\"\n do activate \"OBJ1\" 0\n do activate \"OBJ2\" 0\n");
	// Both objects are removed by OBJ0's script and differ only in mode. The one with mode 0 stays
	// removed, while the other is back at state 1 when the pass returns.
	object(2).mode = 0;
	g->runObjectsScript();
	EXPECT_EQ(object(1).state, 1);
	EXPECT_EQ(object(2).state, 0);
}

TEST_F(ScriptTest, FinalSequenceRunsEvenWithoutSceneData) {
	g->_loadDataState = 0;
	var(241) = 1;
	g->runObjectsScript();
	// The sequence moves var 241 from 1 to 2, so the variable serves as both trigger and progress
	// mark.
	EXPECT_EQ(var(241), 2);
	EXPECT_STREQ(g->_tempTextBuffer, "END.SCN");
	EXPECT_TRUE(g->_switchScene);
	// Starting the sequence also unloads the animations, and their script blocks with them.
	EXPECT_EQ(g->_animationsCount, 0);
}

// The request's texts lie in the script block that the final sequence frees.
TEST_F(ScriptTest, ADialogueRequestedInTheTickTheFinalSequenceStartsIsDropped) {
	// The variable is set before the dialogue is requested, and both happen inside OBJ0's script.
	// The sequence acts on the variable within the same pass, after the request has been stored.
	setScript("statement\n if self_is \"OBJ0\"\n do var 241 = 1\n do dialogue \"intro\" \"talk.dlg\" \"a.spr\" \"b.spr\"\n");
	testing::internal::CaptureStderr();
	g->runObjectsScript();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(var(241), 2);
	EXPECT_EQ(err, "WARNING: Dialogue 'intro' dropped: the final sequence starts in the same tick!\n");
	// What the main loop does after the tick.
	if (g->_startDialogue) {
		g->handleDialogue();
	}
	EXPECT_FALSE(g->_startDialogue);
	// Lowering the flag is not enough: the four pointers would still refer to the freed block, so
	// they have to be null as well.
	EXPECT_EQ(g->_scriptDialogId, nullptr);
	EXPECT_EQ(g->_scriptDialogFileName, nullptr);
	EXPECT_EQ(g->_scriptDialogSprite1, nullptr);
	EXPECT_EQ(g->_scriptDialogSprite2, nullptr);
	EXPECT_STREQ(g->_tempTextBuffer, "END.SCN");
}

TEST_F(ScriptTest, ScriptsRunOnlyWithAnimationsLoaded) {
	setScript("statement\n do var 1 += 1\n");
	g->_loadDataState = 1;
	g->runObjectsScript();
	EXPECT_EQ(var(1), 0);
}

TEST_F(ScriptTest, LoadDataState3IsRefused) {
	g->_loadDataState = 3;
	testing::internal::CaptureStderr();
	// This check throws out of the whole pass, unlike faults in script data, which end one
	// object's script and let the pass continue.
	EXPECT_THROW(g->runObjectsScript(), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: _loadDataState != 3!\n");
}

TEST_F(ScriptTest, TracesEveryOpcodeWithStatementAndObject) {
	setScript("statement\n if self_is \"OBJ1\"\n do var 1 = 1\nstatement\n do var 2 = 1\n");
	g->_sceneObjectsCount = 2;
	DebugMaskScope mask(DBG_OPCODES);
	testing::internal::CaptureStdout();
	g->runObjectScript(1);
	const std::string out = testing::internal::GetCapturedStdout();
	// The number after the word condition or operator is the running object, not a count: the
	// closing op 0 of the same list is traced with 1 too. Statements are numbered from 0.
	EXPECT_NE(out.find("statement 0 condition 1 op 2500\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Game::cop_isObjectInScene\n"), std::string::npos) << out;
	EXPECT_NE(out.find("statement 0 condition 1 op 0\n"), std::string::npos) << out;
	EXPECT_NE(out.find("statement 0 operator 1 op 6000\n"), std::string::npos) << out;
	EXPECT_NE(out.find("statement 1 operator 1 op 6000\n"), std::string::npos) << out;
	EXPECT_EQ(g->_objectScript.statementNum, 1);
}

// Invalid data: the fault is reported with the running object and its
// statement, the object's script ends for the tick, and the next object runs.
struct InvalidBlock {
	const char *name;
	// The first word of a statement is its end, as a byte offset from the block's start.
	// Conditions follow up to a 0 word, then the operators. In 8, 0, 4242, 0 the statement ends at
	// byte 8, has no conditions, and its operator stands at byte 4.
	std::vector<int16> words;
	// The text between "ERROR: " and the closing exclamation mark.
	const char *report;
	// Counted from 0, as in the trace.
	int statement;
	const char *detail;
};

// These texts repeat the failing check's expression as it is printed, so renaming a variable in
// such a check changes the expected report.
const char *const kEnd = "endOfStatementDataOffset > statementStart && endOfStatementDataOffset <= endOfDataOffset";
const char *const kWord = "dataOffset >= 0 && dataOffset + 2 <= dataEnd";
const char *const kName = "len >= 1 && dataOffset >= 0 && dataOffset + len <= dataEnd";

class InvalidScriptTest : public ScriptTest, public testing::WithParamInterface<InvalidBlock> {
};

TEST_P(InvalidScriptTest, IsReportedWithTheObjectAndStatementAndAbandonsOnlyThatObjectsScript) {
	const InvalidBlock &b = GetParam();
	std::vector<uint8> block(b.words.size() * 2);
	for (size_t i = 0; i < b.words.size(); ++i) {
		// Script words are little-endian whatever the host's byte order.
		WRITE_LE_UINT16(&block[2 * i], (uint16)b.words[i]);
	}
	// An odd size leaves half a word at the end.
	if (std::string(b.name) == "half_word_at_the_end") {
		block.pop_back();
	}
	setScriptBytes(block, 0);
	setScript("statement\n do var 1 += 1\n", kOtherAnimation);
	object(5).motionNum1 = kOtherAnimationMotion;
	object(5).frameNumPrev = 6;
	// Every object but 5 runs the broken block and is reported on its own.
	std::string expected;
	for (int i = 0; i < kObjects; ++i) {
		if (i != 5) {
			expected += std::string("ERROR: ") + b.report + "!\nanim0.mov: object 'OBJ" + std::to_string(i) + "' statement " +
				std::to_string(b.statement) + ": " + b.detail + "\n";
		}
	}
	// Comparing the whole text also rules out follow-up errors: seven objects give seven reports
	// in index order, each for the first fault only.
	EXPECT_EQ(captureRun(g), expected);
	EXPECT_EQ(var(1), 1);
}

// Reads are bounded by the statement's end, not just the block's. In 8, 0, 6000, 1, 0, 5 the block
// has 12 bytes, but operator 6000 at byte 4 takes its variable number at byte 6 and fails on the
// next word at byte 8. In the half-word case the first statement ends at byte 4, and the fifth
// byte alone cannot hold the second one's end word, hence statement 1. A name length of -2 is
// refused since -1 is the lowest length with a meaning.
INSTANTIATE_TEST_SUITE_P(Blocks, InvalidScriptTest, testing::Values(
	InvalidBlock{ "unknown_condition", { 8, 9999, 0, 0 }, "Invalid condition 9999", 0,
		"9999 is no condition of the engine; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "unknown_operator", { 8, 0, 4242, 0 }, "Invalid operator 4242", 0,
		"4242 is no operator of the engine; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "end_before_start", { 0, 0 }, kEnd, 0,
		"the statement at byte 0 gives its end as byte 0: a statement ends after its start and at most at the script's end, byte 4; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "end_beyond_the_block", { 40, 0 }, kEnd, 0,
		"the statement at byte 0 gives its end as byte 40: a statement ends after its start and at most at the script's end, byte 4; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "negative_end", { -4, 0 }, kEnd, 0,
		"the statement at byte 0 gives its end as byte -4: a statement ends after its start and at most at the script's end, byte 4; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "second_statement_ends_where_it_starts", { 4, 0, 4, 0 }, kEnd, 1,
		"the statement at byte 4 gives its end as byte 4: a statement ends after its start and at most at the script's end, byte 8; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "conditions_run_past_the_statement", { 6, 10, 10, 0 }, kWord, 0,
		"an operand at byte 6 runs past the statement's end at byte 6; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "operand_past_the_statement", { 8, 0, 6000, 1, 0, 5 }, kWord, 0,
		"an operand at byte 8 runs past the statement's end at byte 8; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "half_word_at_the_end", { 4, 0, 0 }, kWord, 1,
		"an operand at byte 4 runs past the statement's end at byte 5; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "string_past_the_block", { 10, 10000, 40, 0x4141, 0 }, "dataOffset + len <= dataEnd", 0,
		"a text operand of 40 bytes runs past the statement's end; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "string_of_length_0", { 8, 10000, 0, 0 }, "len >= 1", 0,
		"a text operand is 0 bytes long, without room for its closing zero byte; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "string_without_its_nul", { 10, 10000, 2, 0x4141, 0 }, "len >= 1 && str[len - 1] == '\\0'", 0,
		"a text operand of 2 bytes does not end with its zero byte; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "object_length_below_minus_1", { 8, 2500, -2, 0 }, kName, 0,
		"a name operand of -2 bytes does not lie within the statement; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "object_name_past_the_block", { 10, 2500, 200, 0x4141, 0 }, kName, 0,
		"a name operand of 200 bytes does not lie within the statement; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "object_name_without_a_nul", { 10, 2500, 2, 0x4242, 0 }, "memchr(name, 0, len) != 0", 0,
		"a name operand of 2 bytes does not end with a zero byte; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "skipped_operands_past_the_statement", { 14, 0, 4000, 0, 2, 0x005A, 0 }, "dataOffset + count >= 0 && dataOffset + count <= dataEnd", 0,
		"the operands the condition or operator passes over run past the statement's end; the compiled script is damaged: build the animation again with qxkit build" },
	InvalidBlock{ "range_upside_down", { 16, 6000, 1, -1, 1, 3, 1, 0 }, "cmp1 <= cmp2", 0,
		"the range 3..1 of a range list is upside down: a range's first bound is at most its last" }),
	[](const testing::TestParamInfo<InvalidBlock> &info) { return std::string(info.param.name); });

TEST_F(ScriptTest, AnimationIndexOfTheMotionIsChecked) {
	// Index 7 lies beyond the loaded animations, so the lookup from motion to script has to stop
	// at the check.
	g->_sceneObjectMotionsTable[0].animNum = 7;
	setScript("statement\n do var 1 += 1\n");
	const std::string err = captureRun(g);
	EXPECT_NE(err.find("ERROR: anim >= 0 && anim < _animationsCount!"), std::string::npos) << err;
}

// testExpr and evalExpr on operand words.
struct TestExprCase {
	int16 val;
	// The test's number first, then its operands. -1 takes a count and that many pairs of
	// inclusive bounds; 0 to 5 are ==, !=, <, >, <= and >= with one operand each.
	std::vector<int16> words;
	bool result;
};

TEST_F(ScriptTest, TestExprComparesAndReadsEveryOperand) {
	const TestExprCase cases[] = {
		{ 5, { -1, 0 }, false },
		{ 5, { -1, 2, 1, 3, 5, 5 }, true },
		{ 4, { -1, 2, 1, 3, 5, 5 }, false },
		{ 1, { -1, 2, 1, 3, 5, 5 }, true },
		{ 3, { -1, 2, 1, 3, 5, 5 }, true },
		{ 2, { -1, 2, 1, 3, 1, 3 }, true },
		{ -32768, { -1, 1, -32768, -32768 }, true },
		{ 3, { 0, 3 }, true },
		{ 3, { 0, 4 }, false },
		{ 3, { 1, 4 }, true },
		{ 3, { 1, 3 }, false },
		{ -1, { 2, 0 }, true },
		{ 0, { 2, 0 }, false },
		{ 1, { 3, 0 }, true },
		{ 0, { 3, 0 }, false },
		{ 0, { 4, 0 }, true },
		{ 1, { 4, 0 }, false },
		{ 0, { 5, 0 }, true },
		{ -1, { 5, 0 }, false },
	};
	for (const TestExprCase &c : cases) {
		setOperands(c.words);
		EXPECT_EQ(g->testExpr(c.val), c.result) << "val " << c.val << " op " << c.words[0];
		// The operands are read to the end even when the result is known early: value 1 matches
		// the first range 1..3, yet the cursor has to stand at byte 12, past 5..5. Otherwise the
		// next opcode would be read from the middle of the list.
		EXPECT_EQ(g->_objectScript.dataOffset, (int)c.words.size() * 2);
	}
}

TEST_F(ScriptTest, TestExprWithAnInvalidOpIsFalseAndReadsOn) {
	setOperands({ 6, 3, 77 });
	testing::internal::CaptureStderr();
	EXPECT_FALSE(g->testExpr(3));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Invalid eval op 6!\n"
		"6 is no test of the engine: a test is ==, !=, <, >, <=, >= or a range list; the compiled script is damaged: build the animation again with qxkit build\n");
	// The operand 3 is consumed despite the unknown test, which keeps the following word in step.
	EXPECT_EQ(g->_objectScript.fetchNextWord(), 77);
}

struct EvalExprCase {
	// The numbers 0 to 4 are =, +=, -=, *= and /=, applied to start with arg.
	int16 op, start, arg, expected;
};

TEST_F(ScriptTest, EvalExprWrapsAroundAsSigned16Bit) {
	// Results keep their low 16 bits: 32767 + 1 becomes -32768, and 300 * 300 = 90000 becomes
	// 24464. Division truncates towards zero, so 7 / -2 is -3, and -32768 / -1 wraps back to
	// -32768.
	const EvalExprCase cases[] = {
		{ 0, 5, -7, -7 },
		{ 1, 32767, 1, -32768 },
		{ 2, -32768, 1, 32767 },
		{ 3, 300, 300, (int16)(90000 - 65536) },
		{ 3, -7, 3, -21 },
		{ 4, 7, -2, -3 },
		{ 4, -7, 2, -3 },
		{ 4, -32768, -1, -32768 },
		// Division by 0 leaves the value as it was.
		{ 4, 9, 0, 9 },
	};
	for (const EvalExprCase &c : cases) {
		// The 77 is a marker: reading it back shows that exactly the operation and its argument
		// were consumed, also when dividing by 0.
		setOperands({ c.op, c.arg, 77 });
		int16 v = c.start;
		g->evalExpr(&v);
		EXPECT_EQ(v, c.expected) << c.start << " op " << c.op << " " << c.arg;
		EXPECT_EQ(g->_objectScript.fetchNextWord(), 77);
	}
}

TEST_F(ScriptTest, EvalExprWithAnInvalidOpLeavesTheValueAndReadsOn) {
	// 5 is a valid test for testExpr but one past the last assignment, so the two number ranges
	// are checked separately.
	setOperands({ 5, 3, 77 });
	int16 v = 11;
	testing::internal::CaptureStderr();
	g->evalExpr(&v);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Invalid eval op 5!\n"
		"5 is no assignment of the engine: an assignment is =, +=, -=, *= or /=; the compiled script is damaged: build the animation again with qxkit build\n");
	EXPECT_EQ(v, 11);
	EXPECT_EQ(g->_objectScript.fetchNextWord(), 77);
}

// Object references, as every opcode reads them.
TEST_F(ScriptTest, ObjectReferencesResolveByLengthAndExactName) {
	// Two objects share a name, and the lookup has to settle on the lower index, 2.
	strcpy(object(6).name, "TWIN");
	strcpy(object(2).name, "TWIN");
	struct Case {
		const char *ref;
		int object;
		bool found;
	};
	const Case cases[] = {
		{ "self", 7, false },
		{ "test", -1, true },
		{ "\"OBJ4\"", 4, true },
		{ "\"obj4\"", -1, true },
		{ "\"NOBODY\"", -1, true },
		{ "\"TWIN\"", 2, true },
		{ "\"\"", -1, true },
	};
	for (const Case &c : cases) {
		// The reference, then a word that must still decode.
		setCursor(assemble(std::string("statement\n if state_is ") + c.ref + " 1234\n"), 4, 7);
		Script &s = g->_objectScript;
		// Starting from the opposite value proves that the call writes the flag in each case. It
		// comes back false for self and true for the other references, even those that resolve to
		// -1.
		s.objectFound = !c.found;
		EXPECT_EQ(g->findObjectByName(s.currentObjectNum, s.testObjectNum, &s.objectFound), c.object) << c.ref;
		EXPECT_EQ(s.objectFound, c.found) << c.ref;
		EXPECT_EQ(s.fetchNextWord(), 1234) << c.ref;
	}
}

TEST_F(ScriptTest, FetchNextStringReturnsTheTextInPlace) {
	setCursor(assemble("statement\n if bag_object_is \"KEY\"\n"), 4);
	Script &s = g->_objectScript;
	const char *text = s.fetchNextString();
	EXPECT_STREQ(text, "KEY");
	// The length word takes bytes 4 and 5, so the text starts at byte 6. The pointer leads into
	// the block itself and is valid only as long as the block is.
	EXPECT_EQ((const uint8 *)text, s.data + 6);
	// "KEY" with its zero byte fills bytes 6 to 9, and the cursor then stands on the 0 word that
	// closes the conditions.
	EXPECT_EQ(s.fetchNextWord(), 0);
}
