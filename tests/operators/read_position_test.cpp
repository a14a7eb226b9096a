// An operator whose object operand names no object reads past exactly the
// bytes it would have used, and changes nothing: the opcode after it decodes
// and runs.
#include <cstring>
#include "operators_rig.h"

namespace {

struct Snapshot {
	std::vector<uint8> objects, boxes, boxCounts, statuses, bag, vars;
	int bagCount, currentBagObject, nextScene, soundPriority, soundId;
	bool switchScene, startDialogue;

	template<typename T>
	static std::vector<uint8> bytes(const T &t) {
		const uint8 *p = (const uint8 *)&t;
		return std::vector<uint8>(p, p + sizeof(T));
	}

	explicit Snapshot(const Game &g) {
		objects = bytes(g._sceneObjectsTable);
		boxes = bytes(g._boxesTable);
		boxCounts = bytes(g._boxesCountTable);
		statuses = bytes(g._sceneObjectStatusTable);
		bag = bytes(g._bagObjectsTable);
		int16 varsWithoutMarker[Game::NUM_VARS];
		memcpy(varsWithoutMarker, g._varsTable, sizeof(varsWithoutMarker));
		varsWithoutMarker[1] = 0;
		vars = bytes(varsWithoutMarker);
		bagCount = g._bagObjectsCount;
		currentBagObject = g._currentBagObject;
		nextScene = g._objectScript.nextScene;
		soundPriority = g._currentPlayingSoundPriority;
		soundId = g._mixerSoundId;
		switchScene = g._switchScene;
		startDialogue = g._startDialogue;
	}

	// The parts that differ, empty when none does.
	std::string differences(const Snapshot &o) const {
		std::string d;
		auto add = [&d](bool same, const char *what) {
			if (!same) {
				d += std::string(d.empty() ? "" : ", ") + what;
			}
		};
		add(objects == o.objects, "objects");
		add(boxes == o.boxes && boxCounts == o.boxCounts, "boxes");
		add(statuses == o.statuses, "saved placements");
		add(bag == o.bag && bagCount == o.bagCount && currentBagObject == o.currentBagObject, "bag");
		add(vars == o.vars, "variables");
		add(nextScene == o.nextScene && switchScene == o.switchScene, "next scene");
		add(soundPriority == o.soundPriority && soundId == o.soundId, "sound");
		add(startDialogue == o.startDialogue, "dialogue");
		return d;
	}
};

class MissingObject : public OperatorsTest, public testing::WithParamInterface<const char *> {
protected:
	// The operator runs in A's script, then the marker sets global 1 to 7.
	void scene(const std::string &op) {
		twoObjectScene("statement\n if self_is \"A\"\n do " + op + "\n do var 1 = 7\n");
		addBox(0, 10, 10, 50, 50);
		g->_sceneObjectStatusTable[0].x = 1;
	}
};

TEST_P(MissingObject, SkipsItsOperandsAndChangesNothing) {
	scene(GetParam());
	const Snapshot before(*g);
	quietTick();
	EXPECT_EQ(g->_varsTable[1], 7) << "the opcode after the operator did not run";
	EXPECT_EQ(Snapshot(*g).differences(before), "");
}

// Every operator with an object operand, named by a name no object has and
// by the test object, which is never set.
INSTANTIATE_TEST_SUITE_P(Operators, MissingObject, testing::Values(
	"activate \"NOBODY\" 1",
	"activate test 2",
	"x \"NOBODY\" += 5",
	"y \"NOBODY\" += 5",
	"z test = 5",
	"set_flip \"NOBODY\" 2",
	"set_motion_frame \"NOBODY\" 2 2",
	"set_motion_frame_dx \"NOBODY\" 2 2 5 _",
	"set_motion_frame_dxdy \"NOBODY\" 2 2 5 6",
	"place_motion_frame \"NOBODY\" 0/1+10 0/1+20 2 2",
	"place_motion_frame_yrange \"NOBODY\" 0/1+10 0/1+20 0/1+4 0/1+6 2 2",
	"place_motion_frame_y \"NOBODY\" 0/1+10 0/1+20 2 2 _ 60",
	"set_motion \"NOBODY\" 2",
	"set_motion_dxdy \"NOBODY\" 2 5 6",
	"place_motion test 0/1+10 0/1+20 2",
	"place_motion_yrange \"NOBODY\" 0/1+10 0/1+20 0/1+4 0/1+6 2",
	"place_motion_y \"NOBODY\" 0/1+10 0/1+20 2 _ 60",
	"object_var 3 \"NOBODY\" = 9",
	"snap_x \"NOBODY\" 0 10 0 2",
	"snap_y test 0 10 0 2",
	"set_mode \"NOBODY\" 1",
	"set_mode \"NOBODY\" 2 5",
	"set_init_pos \"NOBODY\" 5 6",
	"set_init_pos_from_self \"NOBODY\" 1/2+0 0/1+3",
	"x_init \"NOBODY\" = 5",
	"y_init \"NOBODY\" = 5",
	"z_init \"NOBODY\" = 5",
	"set_flip_init \"NOBODY\" 2",
	"set_start_motion_frame \"NOBODY\" 2 2",
	"set_start_motion \"NOBODY\" 2",
	"box_to_object 0 0 \"NOBODY\" 0/1+0 1/1+0 0/1+0 1/1+0",
	"bag_add \"NOBODY\"",
	"bag_remove \"NOBODY\""));

class InactiveObject : public MissingObject {};

// The current object's x and y assignments and the box-to-object operator
// skip their operands for an object that is not active.
TEST_P(InactiveObject, SkipsItsOperandsAndChangesNothing) {
	scene(GetParam());
	object(0).state = 0;
	object(1).state = object(1).statePrev = 0;
	const Snapshot before(*g);
	quietTick();
	EXPECT_EQ(g->_varsTable[1], 7) << "the opcode after the operator did not run";
	// The end of the tick turned A's state 0 into its tick-start state.
	EXPECT_EQ(object(0).statePrev, 0);
	object(0).statePrev = 1;
	EXPECT_EQ(Snapshot(*g).differences(before), "");
}

INSTANTIATE_TEST_SUITE_P(Operators, InactiveObject, testing::Values(
	"self_x 1 2 3 += 4",
	"self_y 1 2 3 = 4",
	"box_to_object 0 0 \"B\" 0/1+0 1/1+0 0/1+0 1/1+0"));

} // namespace
