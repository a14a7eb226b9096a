/*
 * Checks script conditions against a table of cases, both by calling the handler directly and by
 * running the condition in a script. A row of kCases gives the source text, the expected result, a
 * setup that changes the fixture's scene and the object whose script runs. ConditionTest takes one
 * row at a time, and a coverage test assembles the same rows to find conditions the table leaves
 * out. The later tests call handlers by number with operands set by hand. All of them work on the
 * fixture's game, so state and operands must be in place before a handler is called.
 */
#include <functional>
#include <map>
#include <set>
#include "script_fixtures.h"
#include "kit/script_asm.h"
#include "script/opcode_layout.h"

namespace {

typedef std::function<void(Game *)> Setup;

// One row of the table. The same text may stand in several rows with different setups, since a
// condition has to be seen both holding and failing.
struct ConditionCase {
	const char *condition;
	bool result;
	// Runs once, before the handler is called, and its changes last into the script run that
	// follows.
	Setup setup;
	// Index into the scene's objects. It decides what self means in the condition and which
	// animation the script is put on.
	int runningObject;
};

// For rows that hold or fail on the fixture's scene as it stands. An empty std::function would
// throw when called, so these rows need a real one.
void nothing(Game *) {
}

// A seed whose next draw lies in [lo, hi].
uint16 seedDrawing(int lo, int hi) {
	// Tries seeds from 0 upward with no other end than a match, so the range must be one that some
	// seed can draw. For random_one_in 2 the rows ask for 0 to 16383 to hold and 16384 to 32767 to
	// fail, the two halves of 32768 values.
	for (uint16 seed = 0;; ++seed) {
		// A fresh generator for each seed, so the number tested is the first one drawn after
		// setSeed.
		RandomGenerator r;
		r.setSeed(seed);
		const int n = r.getNumber();
		if (n >= lo && n <= hi) {
			return seed;
		}
	}
}

// Appends to the group and raises its count, so a second call adds a box instead of replacing the
// first. Edges count as inside: a box from x 55 to 60 meets OBJ1, whose x starts at 60, and one
// from 55 to 59 misses it.
void setBox(Game *g, int group, int16 x1, int16 x2, int16 y1, int16 y2, uint8 state = 1) {
	Box &b = g->_boxesTable[group][g->_boxesCountTable[group]++];
	b.x1 = x1;
	b.x2 = x2;
	b.y1 = y1;
	b.y2 = y2;
	// The rows that pass 0 to in_box or 2 to line_clear expect the box to be ignored; the default
	// of 1 makes it count.
	b.state = state;
}

// Fills in the name alone, with no icon behind it, which is enough for bag_object_is. The name and
// its zero must fit the entry's field, as strcpy checks no length.
void addBagObject(Game *g, const char *name) {
	strcpy(g->_bagObjectsTable[g->_bagObjectsCount++].name, name);
}

// OBJ1 stands at x 60 to 69, y 100 to 119 (frames of 10x20); OBJ0 at x 20 to 29.
const ConditionCase kCases[] = {
	{ "true", true, nothing, 0 },

	{ "random_one_in 1", true, nothing, 0 },
	{ "random_one_in 0", true, nothing, 0 },
	{ "random_one_in 2", true, [](Game *g) { g->_rnd.setSeed(seedDrawing(0, 16383)); }, 0 },
	{ "random_one_in 2", false, [](Game *g) { g->_rnd.setSeed(seedDrawing(16384, 32767)); }, 0 },
	{ "random_one_in -2", false, [](Game *g) { g->_rnd.setSeed(seedDrawing(16384, 32767)); }, 0 },

	{ "key_held 39", true, [](Game *g) { g->_keysPressed[39] = 1; }, 0 },
	{ "key_held 39", false, nothing, 0 },
	{ "key_held 200", false, [](Game *g) { memset(g->_keysPressed, 1, sizeof(g->_keysPressed)); }, 0 },
	{ "key_held -1", false, [](Game *g) { memset(g->_keysPressed, 1, sizeof(g->_keysPressed)); }, 0 },
	{ "key_not_held 39", true, nothing, 0 },
	{ "key_not_held 39", false, [](Game *g) { g->_keysPressed[39] = 1; }, 0 },
	{ "key_not_held 128", true, [](Game *g) { memset(g->_keysPressed, 1, sizeof(g->_keysPressed)); }, 0 },

	{ "mouse_click 0", true, [](Game *g) { g->_mouseButtonsPressed = kLeftMouseButton; }, 0 },
	{ "mouse_click 0", false, [](Game *g) { g->_mouseButtonsPressed = kRightMouseButton; }, 0 },
	{ "mouse_click 1", true, [](Game *g) { g->_mouseButtonsPressed = kLeftMouseButton | kRightMouseButton; }, 0 },
	{ "mouse_click 2", true, nothing, 0 },
	{ "mouse_click 2", false, [](Game *g) { g->_mouseButtonsPressed = kLeftMouseButton; }, 0 },
	{ "mouse_click 3", false, [](Game *g) { g->_mouseButtonsPressed = kRightMouseButton; }, 0 },
	{ "mouse_click 7", true, nothing, 0 },

	{ "self_is \"OBJ0\"", true, nothing, 0 },
	{ "self_is self", true, nothing, 3 },
	{ "self_is \"OBJ1\"", false, nothing, 0 },
	{ "self_is test", false, nothing, 0 },

	{ "state_was \"OBJ1\" 1", true, nothing, 0 },
	{ "state_was \"OBJ1\" 2", false, nothing, 0 },
	{ "state_was \"NOBODY\" 1", false, nothing, 0 },
	{ "state_is \"OBJ1\" 2", true, [](Game *g) { g->_sceneObjectsTable[1].state = 2; }, 0 },
	{ "state_is \"OBJ1\" 1", false, [](Game *g) { g->_sceneObjectsTable[1].state = 2; }, 0 },
	{ "state_is test 0", false, nothing, 0 },

	{ "in_rect \"OBJ1\" 70 120 80 130", true, nothing, 0 },
	{ "in_rect \"OBJ1\" 0 0 60 100", true, nothing, 0 },
	{ "in_rect \"OBJ1\" 71 0 80 130", false, nothing, 0 },
	{ "in_rect \"OBJ1\" 0 121 80 130", false, nothing, 0 },
	{ "in_rect \"OBJ1\" 0 0 100 200", false, [](Game *g) { g->_sceneObjectsTable[1].state = 0; }, 0 },
	{ "in_rect test 0 0 100 200", false, nothing, 0 },

	{ "prev_x_span_contains \"OBJ1\" 0 1/1-1 65", true, nothing, 0 },
	{ "prev_x_span_contains \"OBJ1\" 0 1/1-1 70", false, nothing, 0 },
	{ "prev_x_span_contains \"OBJ1\" 0 1/1-1 500", true, [](Game *g) { g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	{ "prev_x_span_contains test 0 1/1-1 65", false, nothing, 0 },
	{ "x_span_contains \"OBJ1\" 0 1/1-1 205", true, [](Game *g) { g->_sceneObjectsTable[1].x = 200; }, 0 },
	{ "x_span_contains \"OBJ1\" 0 1/1-1 65", false, [](Game *g) { g->_sceneObjectsTable[1].x = 200; }, 0 },
	{ "x_span_contains \"OBJ1\" 0 1/1-1 500", true, [](Game *g) { g->_sceneObjectsTable[1].state = 0; }, 0 },
	{ "prev_y_span_contains \"OBJ1\" 0 1/1-1 119", true, nothing, 0 },
	{ "prev_y_span_contains \"OBJ1\" 0 1/1-1 120", false, nothing, 0 },
	{ "prev_y_span_contains \"OBJ1\" 0 1/1-1 500", true, [](Game *g) { g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	{ "y_span_contains self 0 1/1-1 69", true, [](Game *g) { g->_sceneObjectsTable[1].y = 50; }, 1 },
	{ "y_span_contains self 0 1/1-1 100", false, [](Game *g) { g->_sceneObjectsTable[1].y = 50; }, 1 },
	{ "y_span_contains \"OBJ1\" 0 1/1-1 500", true, [](Game *g) { g->_sceneObjectsTable[1].state = 0; }, 0 },
	{ "y_span_contains \"NOBODY\" 0 1/1-1 500", false, nothing, 0 },

	{ "flip_was \"OBJ1\" 2", true, [](Game *g) { g->_sceneObjectsTable[1].flipPrev = 2; }, 0 },
	{ "flip_was \"OBJ1\" 0", false, [](Game *g) { g->_sceneObjectsTable[1].flipPrev = 2; }, 0 },
	{ "flip_is \"OBJ1\" 1", true, [](Game *g) { g->_sceneObjectsTable[1].flip = 1; }, 0 },
	{ "flip_is \"OBJ1\" 0", false, [](Game *g) { g->_sceneObjectsTable[1].flip = 1; }, 0 },
	{ "flip_is test 0", false, nothing, 0 },

	{ "frame_was self == 2", true, [](Game *g) { g->_sceneObjectsTable[0].frameNumPrev = 1; }, 0 },
	{ "frame_was self == 1", false, [](Game *g) { g->_sceneObjectsTable[0].frameNumPrev = 1; }, 0 },
	{ "frame_was \"OBJ1\" == 1", false, [](Game *g) { g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	// The first frame of the current motion is frame 1.
	{ "frame_is \"OBJ0\" == 1", true, [](Game *g) { g->_sceneObjectsTable[0].motionNum2 = 1; g->_sceneObjectsTable[0].frameNum = 2; }, 1 },
	{ "frame_is \"OBJ0\" in [2..3]", false, [](Game *g) { g->_sceneObjectsTable[0].motionNum2 = 1; g->_sceneObjectsTable[0].frameNum = 2; }, 1 },
	{ "frame_is test == 1", false, nothing, 0 },

	{ "motion_was self == 3", true, [](Game *g) { g->_sceneObjectsTable[0].motionNum1 = 2; }, 0 },
	{ "motion_was self == 2", false, [](Game *g) { g->_sceneObjectsTable[0].motionNum1 = 2; }, 0 },
	{ "motion_was \"OBJ1\" == 1", false, [](Game *g) { g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	// A named object playing a motion of another animation is offset by that animation's bias.
	{ "motion_was \"OBJ1\" == 6", true, [](Game *g) { g->_sceneObjectsTable[1].motionNum1 = 3; g->_sceneObjectsTable[1].frameNumPrev = 6; }, 0 },
	{ "motion_was self == 1", true, [](Game *g) { g->_sceneObjectsTable[1].motionNum1 = 3; g->_sceneObjectsTable[1].frameNumPrev = 6; }, 1 },
	{ "motion_is self == 2", true, [](Game *g) { g->_sceneObjectsTable[0].motionNum2 = 1; }, 0 },
	{ "motion_is self == 1", false, [](Game *g) { g->_sceneObjectsTable[0].motionNum2 = 1; }, 0 },
	{ "motion_is \"OBJ0\" == 1", true, nothing, 1 },
	{ "motion_is \"NOBODY\" == 1", false, nothing, 0 },

	{ "object_var 3 \"OBJ2\" == 9", true, [](Game *g) { g->_sceneObjectsTable[2].varsTable[3] = 9; }, 0 },
	{ "object_var 3 \"OBJ2\" == 8", false, [](Game *g) { g->_sceneObjectsTable[2].varsTable[3] = 9; }, 0 },
	{ "object_var 9 self < 0", true, [](Game *g) { g->_sceneObjectsTable[0].varsTable[9] = -1; g->_sceneObjectsTable[0].state = 0; }, 0 },
	{ "object_var 3 \"NOBODY\" == 0", false, nothing, 0 },

	{ "x_overlap \"OBJ0\" 0 1/1-1 \"OBJ1\" 0 1/1-1", false, nothing, 0 },
	// Touching spans overlap.
	{ "x_overlap \"OBJ0\" 0 1/1-1 \"OBJ1\" 0 1/1-1", true, [](Game *g) { g->_sceneObjectsTable[1].xPrev = 29; }, 0 },
	{ "x_overlap \"OBJ1\" 0 1/1-1 \"OBJ0\" 0 1/1-1", true, [](Game *g) { g->_sceneObjectsTable[1].xPrev = 29; }, 0 },
	{ "x_overlap \"OBJ0\" 0 1/1-1 \"OBJ1\" 0 1/1-1", false, [](Game *g) { g->_sceneObjectsTable[1].xPrev = 29; g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	{ "x_overlap test 0 1/1-1 \"OBJ1\" 0 1/1-1", false, nothing, 0 },
	{ "y_overlap \"OBJ0\" 0 1/1-1 \"OBJ1\" 0 1/1-1", true, nothing, 0 },
	{ "y_overlap \"OBJ0\" 0 1/1-1 \"OBJ1\" 0 1/1-1", false, [](Game *g) { g->_sceneObjectsTable[1].yPrev = 120; }, 0 },
	{ "y_overlap \"OBJ0\" 0 1/1-1 \"NOBODY\" 0 1/1-1", false, nothing, 0 },

	{ "y_offset_mod \"OBJ1\" 4 2", true, [](Game *g) { g->_sceneObjectsTable[1].yInit = 90; }, 0 },
	{ "y_offset_mod \"OBJ1\" 4 3", false, [](Game *g) { g->_sceneObjectsTable[1].yInit = 90; }, 0 },
	{ "y_offset_mod \"OBJ1\" 4 2", false, [](Game *g) { g->_sceneObjectsTable[1].yInit = 90; g->_sceneObjectsTable[1].state = 2; }, 0 },
	// A negative offset is brought into 0 to div - 1.
	{ "y_offset_mod \"OBJ1\" 4 1", true, [](Game *g) { g->_sceneObjectsTable[1].yInit = 103; }, 0 },
	{ "y_offset_mod test 4 0", false, nothing, 0 },

	{ "var 7 == 4", true, [](Game *g) { g->_varsTable[7] = 4; }, 0 },
	{ "var 7 in [5..9]", false, [](Game *g) { g->_varsTable[7] = 4; }, 0 },
	{ "var 309 == 1", true, [](Game *g) { g->_varsTable[309] = 1; }, 0 },
	// A variable outside the table reads as 0.
	{ "var 310 == 0", true, nothing, 0 },
	{ "var -1 != 0", false, nothing, 0 },

	{ "bag_action_is 2", true, [](Game *g) { g->_currentBagAction = 2; }, 0 },
	{ "bag_action_is 3", false, [](Game *g) { g->_currentBagAction = 2; }, 0 },

	{ "in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", true, [](Game *g) { setBox(g, 0, 55, 60, 95, 100); }, 0 },
	{ "in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", false, [](Game *g) { setBox(g, 0, 55, 60, 95, 100, 0); setBox(g, 1, 55, 60, 95, 100); }, 0 },
	{ "in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", false, [](Game *g) { setBox(g, 0, 55, 59, 95, 100); }, 0 },
	// Group g + 10 holds the boxes carried over from the previous scene.
	{ "in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", true, [](Game *g) { setBox(g, 10, 69, 70, 119, 119); }, 0 },
	{ "in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", false, [](Game *g) { setBox(g, 0, 55, 60, 95, 100); g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	{ "in_box 0 test 0 1/1-1 0 1/1-1", false, [](Game *g) { setBox(g, 0, 55, 60, 95, 100); }, 0 },
	{ "not_in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", true, [](Game *g) { setBox(g, 0, 55, 59, 95, 100); }, 0 },
	{ "not_in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", false, [](Game *g) { setBox(g, 0, 0, 10, 0, 10); setBox(g, 10, 69, 70, 119, 119); }, 0 },
	{ "not_in_box 0 \"OBJ1\" 0 1/1-1 0 1/1-1", false, [](Game *g) { g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	{ "not_in_box 0 \"NOBODY\" 0 1/1-1 0 1/1-1", false, nothing, 0 },

	{ "line_clear 0 \"OBJ0\" 0 0 \"OBJ1\" 0 0", true, nothing, 0 },
	{ "line_clear 0 \"OBJ0\" 0 0 \"OBJ1\" 0 0", false, [](Game *g) { setBox(g, 0, 40, 45, 90, 110); }, 0 },
	{ "line_clear 0 \"OBJ0\" 0 0 \"OBJ1\" 0 0", false, [](Game *g) { setBox(g, 10, 40, 45, 90, 110); }, 0 },
	{ "line_clear 0 \"OBJ0\" 0 0 \"OBJ1\" 0 0", true, [](Game *g) { setBox(g, 0, 40, 45, 90, 110, 2); setBox(g, 1, 40, 45, 90, 110); }, 0 },
	{ "line_clear 0 \"OBJ0\" 0 0 \"OBJ1\" 0 0", false, [](Game *g) { g->_sceneObjectsTable[1].statePrev = 0; }, 0 },
	{ "line_clear 0 test 0 0 \"OBJ1\" 0 0", false, nothing, 0 },

	{ "bag_object_is \"rope\"", true, [](Game *g) { addBagObject(g, "KEY"); addBagObject(g, "ROPE"); g->_currentBagObject = 1; }, 0 },
	{ "bag_object_is \"KEY\"", false, [](Game *g) { addBagObject(g, "KEY"); addBagObject(g, "ROPE"); g->_currentBagObject = 1; }, 0 },
	{ "bag_object_is \"NONE\"", false, [](Game *g) { g->_currentBagObject = -1; }, 0 },

	{ "life_bar_shown", true, [](Game *g) { g->_lifeBarDisplayed = true; }, 0 },
	{ "life_bar_shown", false, nothing, 0 },
	{ "life_bar_hidden", true, nothing, 0 },
	{ "life_bar_hidden", false, [](Game *g) { g->_lifeBarDisplayed = true; }, 0 },

	{ "dialogue_ended == 3", true, [](Game *g) { g->_lastDialogueEndedId = 3; g->_dialogueEndedFlag = 1; }, 0 },
	{ "dialogue_ended == 3", false, [](Game *g) { g->_lastDialogueEndedId = 3; }, 0 },
	{ "dialogue_ended == 3", false, [](Game *g) { g->_lastDialogueEndedId = 4; g->_dialogueEndedFlag = 1; }, 0 },

	{ "has_exit 2", true, nothing, 0 },
	{ "has_exit 3", false, nothing, 0 },
	{ "has_exit 2", false, [](Game *g) { g->_sceneConditionsCount = 1; }, 0 },
};

// Googletest wants names that are unique and made of letters, digits and underscores. The index
// makes them unique, as rows repeat the same text, and the loop replaces the other characters: row
// 2, random_one_in 0, becomes 2_random_one_in_0_holds.
std::string caseName(const testing::TestParamInfo<ConditionCase> &info) {
	std::string name = std::to_string(info.index) + "_";
	// The limit of 40 counts the index prefix too, but not the ending added after the loop.
	for (const char *p = info.param.condition; *p && name.size() < 40; ++p) {
		// isalnum is undefined for negative values other than EOF, which a plain char may hold,
		// hence the cast.
		name += isalnum((unsigned char)*p) ? *p : '_';
	}
	return name + (info.param.result ? "_holds" : "_fails");
}

} // namespace

// Joins the script fixture to one row of the table. Googletest builds a new fixture object for
// each row, so the rows don't share a game through it.
class ConditionTest : public ScriptTest, public testing::WithParamInterface<ConditionCase> {
};

// A condition that holds has read exactly its operands; the interpreter then
// decodes the next condition. One that fails leaves the next statement
// decodable.
TEST_P(ConditionTest, GivesItsResultAndLeavesTheScriptDecodable) {
	const ConditionCase &c = GetParam();
	c.setup(g);
	// The random draws start again from the same state for the second run.
	const uint32 seed = g->_rnd._randomSeed;
	// The first run calls the handler by itself, which shows how much of its operands it read.
	const HandlerRun run = runCondition(c.condition, c.runningObject);
	EXPECT_EQ(run.result, c.result);
	// A failing condition may stop reading early, so its count is not checked; the script run
	// below shows that the next statement is still found.
	if (run.result) {
		EXPECT_EQ(run.consumed, run.operandSize);
	}
	g->_rnd._randomSeed = seed;
	// The script has to sit on the animation the running object plays. It is looked up after the
	// setup because a setup may change motionNum1, as the row motion_was self == 1 does by setting
	// it to 3.
	const int anim = g->_sceneObjectMotionsTable[object(c.runningObject).motionNum1].animNum;
	// The second condition holds while var 100 is 0, so var 101 is set only if the tested
	// condition held and the interpreter then found the next one where it starts. The second
	// statement has no condition and sets var 102 either way.
	setScript(std::string("statement\n if ") + c.condition + "\n if var 100 == 0\n do var 101 = 1\nstatement\n do var 102 = 1\n", anim);
	testing::internal::CaptureStderr();
	g->runObjectScript(c.runningObject);
	// Anything printed to stderr during the run fails the test, even if both variables come out
	// right.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(var(101), c.result ? 1 : 0);
	EXPECT_EQ(var(102), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConditionTest, testing::ValuesIn(kCases), caseName);

// Keeps the table complete: a condition in the opcode layouts needs a row that holds and, with one
// exception, a row that fails. No handler runs here; the rows are assembled just to learn their
// condition numbers.
TEST(ConditionCases, CoverEveryConditionHoldingAndFailing) {
	// Maps a condition's number to the results its rows expect. As the results form a set, count
	// gives 1 however many rows agree.
	std::map<int, std::set<bool>> seen;
	for (const ConditionCase &c : kCases) {
		std::vector<uint8_t> block;
		std::string err;
		ASSERT_TRUE(kit::assembleScript(std::string("statement\n if ") + c.condition + "\n", "case", block, err)) << err;
		// The condition's number is the second 16-bit word of the assembled block, low byte first.
		seen[(int16)READ_LE_UINT16(&block[2])].insert(c.result);
	}
	// Goes over the engine's table and not over kCases, so a condition without rows is noticed:
	// seen[num] then makes an empty set, and its counts are 0.
	for (int i = 0; i < NUM_CONDITION_OPCODES; ++i) {
		const int num = ScriptOpcodeLayouts::_conditionLayoutTable[i].num;
		EXPECT_EQ(seen[num].count(true), 1u) << num;
		// Number 10 is the condition true, which cannot fail, so just its holding row is asked
		// for.
		if (num != 10) {
			EXPECT_EQ(seen[num].count(false), 1u) << num;
		}
	}
}

// Calls each condition by number with tracing on and compares the first line printed with the
// expected name, so a number wired to another handler shows.
TEST_F(ScriptTest, EveryConditionTracesItsName) {
	// The text has to match to the letter: some names are printed with () after them and some
	// without.
	const std::map<int, const char *> traces = {
		{ 10, "Game::cop_true" },
		{ 100, "Game::cop_isInRandomRange" },
		{ 500, "Game::cop_isKeyPressed" },
		{ 510, "Game::cop_isKeyNotPressed" },
		{ 1100, "Game::cop_testMouseButtons" },
		{ 2500, "Game::cop_isObjectInScene" },
		{ 3000, "Game::cop_testObjectPrevState" },
		{ 3010, "Game::cop_testObjectState" },
		{ 3050, "Game::cop_isObjectInRect" },
		{ 3100, "Game::cop_testPrevObjectTransformXPos" },
		{ 3105, "Game::cop_testObjectTransformXPos" },
		{ 3110, "Game::cop_testPrevObjectTransformYPos" },
		{ 3150, "Game::cop_testObjectTransformYPos" },
		{ 3300, "Game::cop_testObjectPrevFlip" },
		{ 3310, "Game::cop_testObjectFlip" },
		{ 3400, "Game::cop_testObjectPrevFrameNum" },
		{ 3410, "Game::cop_testObjectFrameNum" },
		{ 3500, "Game::cop_testPrevMotionNum" },
		{ 3510, "Game::cop_testMotionNum" },
		{ 3600, "Game::cop_testObjectVar()" },
		{ 3700, "Game::cop_testObjectAndObjectXPos()" },
		{ 3710, "Game::cop_testObjectAndObjectYPos()" },
		{ 4110, "Game::cop_testObjectMotionYPos()" },
		{ 6000, "Game::cop_testVar()" },
		{ 6500, "Game::cop_isCurrentBagAction()" },
		{ 7000, "Game::cop_isObjectInBox()" },
		{ 7500, "Game::cop_isObjectNotInBox()" },
		{ 8500, "Game::cop_isObjectNotIntersectingBox()" },
		{ 10000, "Game::cop_isCurrentBagObject" },
		{ 20000, "Game::cop_isLifeBarDisplayed" },
		{ 20010, "Game::cop_isLifeBarNotDisplayed" },
		{ 25000, "Game::cop_testLastDialogue" },
		{ 30000, "Game::cop_isNextScene" },
	};
	// A new condition has to be added to the list as well. The map drops repeated keys, so a
	// number entered twice would also leave the size short.
	ASSERT_EQ(traces.size(), (size_t)NUM_CONDITION_OPCODES);
	// Lives until the test ends, so tracing stays on for the whole loop.
	DebugMaskScope mask(DBG_OPCODES);
	for (const auto &t : traces) {
		// Operands that resolve to no object stop every handler early.
		setOperands({ -1, -1, -1, -1, -1, -1, -1, -1 });
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		// Some handlers refuse -1 by throwing, as object_var does for its variable number. The
		// name is expected to be printed before that, so the exception itself doesn't matter here.
		try {
			callCondition(t.first);
		} catch (const CheckFailure &) {
		}
		// The text is dropped, but the capture still has to be ended: Googletest allows one at a
		// time for each stream.
		testing::internal::GetCapturedStderr();
		const std::string out = testing::internal::GetCapturedStdout();
		// Without a line end, find gives npos and substr takes the whole output, so a handler that
		// prints nothing fails with an empty string.
		EXPECT_EQ(out.substr(0, out.find('\n')), t.second) << t.first;
	}
}

// Invalid operands of conditions are refused before anything is read past them.
struct RefusedOperands {
	int num;
	// Operands in the order the handler reads them. For in_rect, number 3050, these are the
	// object, first x, first y, second x and second y, so 0, 5, 0, 4, 10 runs from x 5 to x 4.
	std::vector<int16> words;
	// The complete text expected on stderr: the failed check on the first line, its explanation on
	// the second.
	const char *report;
};

TEST_F(ScriptTest, ConditionsRefuseInvalidOperands) {
	// The bad indexes lie just outside the valid range, 10 or -1 where 0 to 9 are allowed. Each
	// rectangle is reversed on one axis only, so that the check for that axis is the one that
	// reports.
	const RefusedOperands cases[] = {
		{ 3600, { 10, 0, 0, 1 }, "ERROR: var >= 0 && var < 10!\nobject_var 10 names no variable of the object: scripts count them 0 to 9 (the scene file's Memory [1] to [10])\n" },
		{ 3600, { -1, 0, 0, 1 }, "ERROR: var >= 0 && var < 10!\nobject_var -1 names no variable of the object: scripts count them 0 to 9 (the scene file's Memory [1] to [10])\n" },
		{ 3050, { 0, 5, 0, 4, 10 }, "ERROR: var1E <= var20!\nin_rect's rectangle runs from x 5 to x 4: its first x is at most its second\n" },
		{ 3050, { 0, 0, 5, 4, 4 }, "ERROR: var22 <= var24!\nin_rect's rectangle runs from y 5 to y 4: its first y is at most its second\n" },
		{ 7000, { 10, 0 }, "ERROR: group >= 0 && group < 10!\nbox group 10 is none of the scene's: scripts count its 10 groups from 0 to 9 (the scene file's groups 1 to 10)\n" },
		{ 7500, { -1, 0 }, "ERROR: group >= 0 && group < 10!\nbox group -1 is none of the scene's: scripts count its 10 groups from 0 to 9 (the scene file's groups 1 to 10)\n" },
		{ 8500, { 10, 0 }, "ERROR: group >= 0 && group < 10!\nbox group 10 is none of the scene's: scripts count its 10 groups from 0 to 9 (the scene file's groups 1 to 10)\n" },
	};
	for (const RefusedOperands &c : cases) {
		setOperands(c.words);
		testing::internal::CaptureStderr();
		// A miss doesn't end the loop, and the number printed with it tells which condition it
		// was.
		EXPECT_THROW(callCondition(c.num), CheckFailure) << c.num;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.num;
	}
}

// set_start_motion takes any number; the motion is looked up when y_offset_mod reads it.
TEST_F(ScriptTest, AStartMotionPastTheSpriteSetsIsRefusedByTheVerticalOffset) {
	// The report counts motions from 1, so index 40 appears in it as entry 41. The scene must have
	// 40 motions or fewer for this to be refused.
	object(1).motionNum = 40;
	object(1).motionInit = 0;
	// The operands are the object, the divisor and the expected remainder. Object 0 means the
	// running object, so object 1 has to be made current before the call.
	setOperands({ 0, 2, 0 });
	g->_objectScript.currentObjectNum = 1;
	testing::internal::CaptureStderr();
	EXPECT_THROW(callCondition(4110), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: m >= 0 && m < _sceneObjectMotionsCount!\n"
		"a motion number reaches past the scene's sprite sets (entry 41 of their " + std::to_string(g->_sceneObjectMotionsCount) +
		" motions in all): an object's motions count from 1 within its own sprite set\n");
}

TEST_F(ScriptTest, VerticalOffsetModuloZeroIsZero) {
	// Against the object's y of 100 this gives an offset of 10, so the remainder of 0 comes from
	// the zero divisor and not from an offset that is 0 already.
	object(1).yInit = 90;
	setOperands({ 0, 0, 0 });
	g->_objectScript.currentObjectNum = 1;
	EXPECT_TRUE(callCondition(4110));
	// Expecting 1 has to fail, which shows that a zero divisor gives the remainder 0 and doesn't
	// simply match whatever is asked for.
	setOperands({ 0, 0, 1 });
	g->_objectScript.currentObjectNum = 1;
	EXPECT_FALSE(callCondition(4110));
	// Three operands of 2 bytes make 6: all are read even with a zero divisor and a failing
	// result.
	EXPECT_EQ(g->_objectScript.dataOffset, 6);
}
