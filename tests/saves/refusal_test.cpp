// Slots that cannot be restored leave the game exactly as it was.
#include <functional>
#include <utility>
#include "slot_fixtures.h"

namespace {

// Breaks a slot in one way at a time and checks that both load passes refuse it, then checks that
// values right at the limits still load. Each case edits a copy of the contents taken from a
// filled game, turns it into file bytes, writes them to slot 1 and loads that slot. Damaged and
// shortened files both go through expectRefused, while the limit cases compare the restored game
// with the edited slot. A slot with no file is checked apart, because it gives a different warning
// and no reason line.
class SlotRefusal : public SaveTest {
protected:
	// Both passes refuse the file; the game's bytes and the pending switch stay as they were.
	void expectRefused(const std::vector<uint8_t> &file, const std::string &what) {
		writeSlot(1, file);
		// Cleared before the snapshot: if the flag were already true, a refused load that still
		// asked for a scene switch would change no byte and go unnoticed.
		g->_switchScene = false;
		// Taken once for both passes, so the second is also compared with the game as it was
		// before the first.
		const std::vector<uint8_t> before = gameBytes(g);
		for (bool firstPass : { true, false }) {
			testing::internal::CaptureStderr();
			g->loadState(1, firstPass);
			const std::string err = testing::internal::GetCapturedStderr();
			EXPECT_NE(err.find("WARNING: Refusing damaged game state file '" + slotPath(1) + "'!\n"), std::string::npos)
				<< what << ": " << err;
			// Position 0 means the failed check opens the output; a missing ERROR line gives npos
			// and fails here too.
			EXPECT_EQ(err.find("ERROR: "), 0u) << what << ": the check that failed comes first: " << err;
			EXPECT_TRUE(gameBytes(g) == before) << what << (firstPass ? ", first pass" : ", second pass");
		}
	}
};

struct Damage {
	const char *what;
	std::function<void(SlotContents &)> apply;
};

// Most entries go just past a limit, and kLimits below holds many of their accepted neighbours.
// Boxes lie in sets of 10, so boxes[43] is set 4, box 3, the last of the 4 in play there, and
// boxes[10] is the first of set 1. The filled bag has icons of 100 and 60 bytes: offset 161 is
// past its 160 bytes, and moving the first offset to 120 puts it after the second, at 100.
const Damage kDamages[] = {
	{ "311 variables at the scene's entry", [](SlotContents &s) { s.defaultVars.push_back(0); } },
	{ "a scene name of 128 characters", [](SlotContents &s) { s.setSceneName(std::string(128, 'A')); } },
	{ "a scene name whose 128 counted bytes hold no zero", [](SlotContents &s) { s.sceneField.assign(128, 'A'); } },
	{ "51 objects", [](SlotContents &s) { s.objects.resize(51, s.objects[0]); } },
	{ "no objects", [](SlotContents &s) { s.objects.clear(); } },
	{ "an object name without its zero", [](SlotContents &s) { memset(s.objects[1].name, 'x', 20); } },
	{ "a class name without its zero", [](SlotContents &s) { memset(s.objects[2].className, 'x', 20); } },
	{ "21 box set counts", [](SlotContents &s) { s.boxCounts.push_back(0); } },
	{ "a box set of 11 boxes", [](SlotContents &s) { s.boxCounts[4] = 11; } },
	{ "210 boxes", [](SlotContents &s) { s.boxes.resize(210, s.boxes[0]); } },
	{ "195 boxes, not whole sets", [](SlotContents &s) { s.boxes.resize(195); } },
	{ "311 variables", [](SlotContents &s) { s.vars.push_back(0); } },
	{ "201 statuses", [](SlotContents &s) { s.statuses.resize(201, s.statuses[0]); } },
	{ "21 bag objects", [](SlotContents &s) { s.bag.resize(21, s.bag[0]); } },
	{ "a bag of 65535 bytes", [](SlotContents &s) { s.bagData.resize(65535); } },
	{ "a bag offset past the bag's data", [](SlotContents &s) { s.bag[1].offset = 161; } },
	{ "bag offsets out of order", [](SlotContents &s) { s.bag[0].offset = 120; } },
	{ "a bag name without its zero", [](SlotContents &s) { s.bag[0].name.fill('x'); } },
	{ "a music name of 40 characters", [](SlotContents &s) { s.musicName.assign(40, 'm'); } },
	{ "a byte after the layout", [](SlotContents &s) { s.trailing.push_back(0); } },
	// Set 4 holds 4 boxes: its fourth is in play.
	{ "a box in play whose x1 > x2", [](SlotContents &s) { s.boxes[43].x1 = (int16)(s.boxes[43].x2 + 1); } },
	{ "a box in play whose y1 > y2", [](SlotContents &s) { s.boxes[43].y2 = (int16)(s.boxes[43].y1 - 1); } },
	{ "the first box of set 1 with its corners swapped", [](SlotContents &s) { std::swap(s.boxes[10].x1, s.boxes[10].x2); } },
	{ "a bag position at x 640", [](SlotContents &s) { s.bagPosX = 640; } },
	{ "a bag position at x -640", [](SlotContents &s) { s.bagPosX = -640; } },
	{ "a bag position at y 480", [](SlotContents &s) { s.bagPosY = 480; } },
	{ "a bag position at y -480", [](SlotContents &s) { s.bagPosY = -480; } },
	{ "a bag position at 32767, 32767", [](SlotContents &s) { s.bagPosX = s.bagPosY = 32767; } },
};

TEST_F(SlotRefusal, CountsAndTextsThatBreakTheTablesAreRefused) {
	fillState(g);
	const SlotContents good = contentsOf(g);
	for (const Damage &d : kDamages) {
		// A fresh copy for each entry keeps damages from adding up, so a refusal can only come
		// from the one named in the message.
		SlotContents slot = good;
		d.apply(slot);
		expectRefused(slotBytes(slot), d.what);
	}
}

TEST_F(SlotRefusal, AFileThatEndsEarlyIsRefused) {
	fillState(g);
	const std::vector<uint8_t> good = slotBytes(contentsOf(g));
	std::vector<size_t> lengths;
	// Length 0 is included: a file that exists but is empty must be refused as damaged, not
	// reported as a slot that cannot be opened.
	for (size_t len = 0; len < good.size(); len += 53) {
		lengths.push_back(len);
	}
	// Steps of 53 can jump over the end of the file, so the cuts of one, two and three bytes are
	// added by hand.
	for (size_t cut = 1; cut <= 3; ++cut) {
		lengths.push_back(good.size() - cut);
	}
	for (size_t len : lengths) {
		expectRefused(std::vector<uint8_t>(good.begin(), good.begin() + len), "cut at " + std::to_string(len));
	}
}

// The limits themselves still load: this is where the refusals begin.
TEST_F(SaveTest, SlotsAtTheTablesLimitsLoad) {
	// Uses Damage for edits that must be accepted; here the text names the limit being reached.
	const Damage kLimits[] = {
		{ "a scene name of 127 characters", [](SlotContents &s) { s.setSceneName(std::string(127, 'A')); } },
		{ "50 objects", [](SlotContents &s) { s.objects.resize(50, s.objects[0]); } },
		{ "a box set of 10 boxes", [](SlotContents &s) { s.boxCounts[4] = 10; } },
		{ "a bag of 65534 bytes", [](SlotContents &s) { s.bagData.resize(65534); } },
		{ "20 bag objects, some with empty icons", [](SlotContents &s) {
			 // The added entries all share the second object's offset, 100. An icon runs up to the
			 // next entry's offset, so equal offsets give empty icons and still count as in order.
			 s.bag.resize(20, s.bag[1]);
			 // An offset equal to the data size, 160, is the last one allowed and leaves this icon
			 // empty; 161 is refused above.
			 s.bag[19].offset = 160;
		 } },
		{ "a music name of 39 characters", [](SlotContents &s) { s.musicName.assign(39, 'm'); } },
		// Beyond its set's count a box is not in play, whatever it holds.
		{ "a box past its set's count with its corners swapped", [](SlotContents &s) { std::swap(s.boxes[44].x1, s.boxes[44].x2); } },
		{ "a box in play of a single pixel", [](SlotContents &s) {
			 // Equal corners are the limit of x1 <= x2 and y1 <= y2.
			 s.boxes[43].x2 = s.boxes[43].x1;
			 s.boxes[43].y2 = s.boxes[43].y1;
		 } },
		{ "a bag position at the screen's far corner", [](SlotContents &s) {
			 s.bagPosX = 639;
			 s.bagPosY = 479;
		 } },
		{ "a bag position a screen less a pixel up and left", [](SlotContents &s) {
			 // One step further, -640 or -480, is refused above.
			 s.bagPosX = -639;
			 s.bagPosY = -479;
		 } },
	};
	fillState(g);
	const SlotContents good = contentsOf(g);
	for (const Damage &d : kLimits) {
		SlotContents slot = good;
		d.apply(slot);
		writeSlot(1, slotBytes(slot));
		// The previous round left the flag set, so without this the check after the first pass
		// would prove nothing from the second entry on.
		g->_switchScene = false;
		g->loadState(1, true);
		EXPECT_TRUE(g->_switchScene) << d.what;
		EXPECT_EQ(std::string(g->_tempTextBuffer), slot.sceneName()) << d.what;
		g->loadState(1, false);
		SlotContents restored = contentsOf(g);
		// The second pass does not leave these two in the game's tables: the current variables
		// overwrite the entry ones, and the scene name only goes to the pending switch. Copying
		// them from the slot limits the comparison to what is really restored.
		restored.defaultVars = slot.defaultVars;
		restored.sceneField = slot.sceneField;
		EXPECT_EQ(slotDifferences(slot, restored), "") << d.what;
	}
}

TEST_F(SaveTest, AMissingSlotChangesNothingAndRequestsNoSwitch) {
	fillState(g);
	g->_switchScene = false;
	const std::vector<uint8_t> before = gameBytes(g);
	for (bool firstPass : { true, false }) {
		testing::internal::CaptureStderr();
		g->loadState(4, firstPass);
		// Compares the whole output, so an additional ERROR line would fail the test.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unable to load game state to file '" + slotPath(4) + "'!\n");
		EXPECT_TRUE(gameBytes(g) == before);
	}
	EXPECT_FALSE(g->_switchScene);
}

} // namespace
