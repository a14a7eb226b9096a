// The inventory panel: what it shows where, how keys and clicks change the
// selection and the weapons, and when it opens and closes.
#include "bag_rig.h"

namespace {

// Holds one rig and a shortcut to its game, which stays null until open() has run. Tests that loop
// over cases build a local rig per case instead, so no selection, counter, scheduled key or clock
// carries over from one case to the next.
class BagScreen : public testing::Test {
protected:
	BagRig bag;
	Game *g = nullptr;

	void open(bool demo = false) {
		bag.open(demo);
		g = bag.g;
	}
	// The numbers differ per object (5, 30, 60, then 8, 26, 69), so an icon drawn in the wrong
	// cell changes the picture. The second number stays positive for up to eight objects: the
	// eighth gets 2.
	void addObjects(int n) {
		for (int i = 0; i < n; ++i) {
			bag.rig.addBagObject("THING" + std::to_string(i), patternedImage(5 + 3 * i, 30 - 4 * i, 60 + 9 * i));
		}
	}
	kit::Image icon(int i) const { return kit::decodeFrameImage(g->_bagObjectsTable[i].data, g->_bagObjectsTable[i].dataSize); }
};

// Weapon in hand, sword carried, ammunition 2 of weapon kind 3, damage 3;
// action 1 chosen, the second of two objects selected.
TEST_F(BagScreen, TheFirstFrameShowsEveryElementInItsPlace) {
	for (bool demo : { false, true }) {
		SCOPED_TRACE(demo ? "demo" : "full version");
		BagRig local;
		local.open(demo);
		Game *lg = local.g;
		local.setVars(3, 2, 1, 2, 3);
		lg->_lifeBarCurrentFrame = 5;
		lg->_currentBagAction = 1;
		local.rig.addBagObject("A", patternedImage(7, 9, 60));
		local.rig.addBagObject("B", patternedImage(20, 30, 90));
		lg->_currentBagObject = 1;
		// The counters start at different values to tell them apart. The weapon is in hand, so its
		// area shows image 4 and the counter goes on to 5; the object counter stays at 6 because
		// an action button is selected.
		lg->_bagObjectAreaBlinkCounter = 6;
		lg->_bagWeaponAreaBlinkCounter = 4;
		local.closeBefore(2);
		lg->handleBagMenu();
		ASSERT_EQ(local.frames.size(), 1u);

		BagView view;
		// The icon number runs down from 13 as the weapon kind rises, so kind 3 shows icon 10.
		view.weaponIcon = 13 - 3;
		view.ammo = std::make_pair(1, 2);
		view.sword = !demo;
		view.lifeBar = std::make_pair(3, 5);
		view.action = 1;
		view.icons = { patternedImage(7, 9, 60), patternedImage(20, 30, 90) };
		// Not the blinking image: the action is not the objects'.
		view.highlight = std::make_pair(1, 0);
		view.swordArea = 0;
		view.weaponArea = 4;
		local.expectFrame(0, demo ? kDemoLayout : kFullLayout, view, demo ? "bag-first-frame-demo" : "bag-first-frame");

		EXPECT_EQ(local.xPosWnd(), 121);
		EXPECT_EQ(local.yPosWnd(), 103) << "(480 - 66) / 4 truncates";
		EXPECT_EQ(lg->_currentBagAction, 1);
		EXPECT_EQ(lg->_currentBagObject, 1);
		EXPECT_EQ(lg->_lifeBarCurrentFrame, 6);
		EXPECT_EQ(lg->_bagObjectAreaBlinkCounter, 6);
		EXPECT_EQ(lg->_bagWeaponAreaBlinkCounter, 5);
		EXPECT_EQ(local.rig.stub.getTimeStamp(), 50u) << "one 50 ms sleep";
	}
}

TEST_F(BagScreen, APanel600By300IsShownAt20And45) {
	bag.files = BagRig::bagFiles(false);
	kit::Picture &pic = bag.files.bagPicture;
	pic.w = 600;
	pic.h = 300;
	pic.pixels.assign((size_t)600 * 300, 0);
	for (int y = 0; y < 300; ++y) {
		for (int x = 0; x < 600; ++x) {
			// Values run from 200 to 249, so none is the transparent 0, and they change by 3 per
			// column and 1 per row, so a shift of one pixel across or down shows.
			pic.pixels[(size_t)y * 600 + x] = (uint8_t)(200 + (x * 3 + y) % 50);
		}
	}
	open();
	bag.closeBefore(2);
	g->handleBagMenu();
	EXPECT_EQ(bag.xPosWnd(), 20);
	EXPECT_EQ(bag.yPosWnd(), 45);
	BagView view;
	view.action = 0;
	view.lifeBar = std::make_pair(0, 0);
	bag.expectFrame(0, kFullLayout, view, "bag-600x300");
}

TEST_F(BagScreen, OpensOnlyInAPlayableSceneWithoutTooMuchDamage) {
	struct Case {
		const char *what;
		int damage, dataState, sceneNumber;
		bool withPicture;
	};
	// Each row breaks one condition and leaves the others good; data state 2 is the playable one.
	// Damage 10 is the lowest that keeps the panel shut, as 9 opens it at the end of the test.
	const Case cases[] = {
		{ "damage 10", 10, 2, 1, true },
		{ "damage 25", 25, 2, 1, true },
		{ "a background without animations", 0, 1, 1, true },
		{ "no scene", 0, 0, 1, true },
		{ "scene -1000", 0, 2, -1000, true },
		{ "no bag picture", 0, 2, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BagRig local;
		local.files = BagRig::bagFiles(false);
		local.rig.writeCommonFiles(local.files);
		if (!c.withPicture) {
			// A picture that is no picture: reported, and the bag keeps none.
			local.rig.writeFile("..\\corvane.wgp", { 'X', 'X' });
		}
		testing::internal::CaptureStderr();
		local.rig.start(false);
		local.rig.g->loadCommonSprites();
		testing::internal::GetCapturedStderr();
		Game *lg = local.rig.g;
		lg->_loadDataState = c.dataState;
		lg->_sceneNumber = c.sceneNumber;
		lg->_varsTable[0] = (int16)c.damage;
		// The tap queues two events, press and release, and both must still wait afterwards. It
		// would also close a panel that opened by mistake, so a failing case ends instead of
		// looping on.
		local.rig.stub.scheduleKeyTap(0, 1, kKeyReturn);
		lg->handleBagMenu();
		EXPECT_EQ(local.rig.stub.updateCount(), 0);
		EXPECT_EQ(local.rig.stub.getTimeStamp(), 0u);
		EXPECT_EQ(local.rig.stub.pendingEventCount(), 2) << "no input was read";
	}
	// And the one that opens.
	open();
	g->_varsTable[0] = 9;
	bag.closeBefore(2);
	g->handleBagMenu();
	EXPECT_EQ(bag.frames.size(), 1u);
}

TEST_F(BagScreen, KeysMoveTheSelectionThroughActionsAndObjects) {
	enum { L = kKeyLeft, R = kKeyRight };
	struct Case {
		const char *what;
		int objects, action, object;
		std::vector<int> keys;
		int wantAction, wantObject;
	};
	// Actions 0 to 2 are the buttons, 3 stands for the objects, and object -1 means none is
	// selected. In the third row three Rights go from action 0 to the objects with object 0 kept,
	// two more reach object 2, and the sixth finds no further one.
	const Case cases[] = {
		{ "Right from the last action selects the objects of an empty bag", 0, 2, -1, { R }, 3, -1 },
		{ "and Left goes back to the last action", 0, 2, -1, { R, L }, 2, -1 },
		{ "Right walks the actions, then the objects, and stops at the last", 3, 0, 0, { R, R, R, R, R, R }, 3, 2 },
		{ "Left walks back through the objects to the actions", 3, 3, 2, { L, L, L, L }, 1, 0 },
		{ "Left on the first action does nothing", 2, 0, 1, { L }, 0, 1 },
		{ "Right with no object selected keeps none", 2, 3, -1, { R }, 3, -1 },
		{ "Right from the fourth object selects the fifth", 5, 3, 3, { R }, 3, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BagRig local;
		local.open();
		Game *lg = local.g;
		for (int i = 0; i < c.objects; ++i) {
			local.rig.addBagObject("THING" + std::to_string(i), kit::solidImage(4, 4, 9));
		}
		lg->_currentBagAction = c.action;
		lg->_currentBagObject = c.object;
		// One key per frame: two keys act before frames 2 and 3 and Return before frame 4, which
		// leaves three frames shown.
		for (size_t k = 0; k < c.keys.size(); ++k) {
			local.tapBefore(2 + (int)k, c.keys[k]);
		}
		local.closeBefore(2 + (int)c.keys.size());
		lg->handleBagMenu();
		EXPECT_EQ(local.frames.size(), c.keys.size() + 1);
		EXPECT_EQ(lg->_currentBagAction, c.wantAction);
		EXPECT_EQ(lg->_currentBagObject, c.wantObject);
		EXPECT_EQ(local.rig.stub._pi.dirMask, 0) << "each press is consumed";
	}
}

TEST_F(BagScreen, TheFifthObjectIsNeitherShownNorHighlighted) {
	open();
	addObjects(5);
	g->_currentBagAction = 3;
	g->_currentBagObject = 3;
	// Image 5 shows in the first frame and the counter goes to 6. The second frame selects the
	// fifth object, which has no cell, so nothing blinks and the counter keeps 6.
	g->_bagObjectAreaBlinkCounter = 5;
	bag.tapBefore(2, kKeyRight);
	bag.closeBefore(3);
	g->handleBagMenu();
	BagView view;
	view.lifeBar = std::make_pair(0, 0);
	view.icons = { icon(0), icon(1), icon(2), icon(3) };
	view.highlight = std::make_pair(3, 5);
	bag.expectFrame(0, kFullLayout, view, "bag-fourth-object");
	view.lifeBar = std::make_pair(0, 1);
	view.highlight.reset();
	bag.expectFrame(1, kFullLayout, view, "bag-fifth-object");
	EXPECT_EQ(g->_bagObjectAreaBlinkCounter, 6) << "it blinks only while a shown object is selected";
}

TEST_F(BagScreen, UpAndDownSwapTheSwordAndTheWeapon) {
	struct Case {
		const char *what;
		int sword, weapon, key;
		int wantSword, wantWeapon;
	};
	// 1 is in hand, 2 carried and 0 absent. A swap writes both variables, so in the second row the
	// weapon's 7 becomes 1 and the sword goes from 1 to 2.
	const Case cases[] = {
		{ "Up takes the carried weapon in hand", 1, 2, kKeyUp, 2, 1 },
		{ "any value but 0 and 1 is carried", 1, 7, kKeyUp, 2, 1 },
		{ "Down takes the carried sword in hand", 2, 1, kKeyDown, 1, 2 },
		{ "Up without a weapon changes nothing", 1, 0, kKeyUp, 1, 0 },
		{ "Up with the weapon already in hand changes nothing", 2, 1, kKeyUp, 2, 1 },
		{ "Down without a sword changes nothing", 0, 1, kKeyDown, 0, 1 },
		{ "Down with the sword already in hand changes nothing", 1, 2, kKeyDown, 1, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BagRig local;
		local.open();
		local.setVars(0, c.sword, c.weapon, 0, 0);
		local.tapBefore(2, c.key);
		local.closeBefore(3);
		local.g->handleBagMenu();
		EXPECT_EQ(local.g->_varsTable[1], c.wantSword);
		EXPECT_EQ(local.g->_varsTable[2], c.wantWeapon);
	}
}

TEST_F(BagScreen, ClicksPickActionsObjectsAndWeapons) {
	struct Case {
		const char *what;
		bool demo;
		int x, y; // in the panel
		int action, object, sword, weapon; // before
		int wantAction, wantObject, wantSword, wantWeapon;
	};
	// Neighbouring pixels pin the edges: x 117 misses action 0 and 118 hits it. Object cells are
	// 32 wide from 261, so 292 is still the first, 293 the second and 325 the third, which is
	// empty with two objects in the bag.
	const Case cases[] = {
		{ "action 0 from its left edge, exclusive", false, 118, 15, 2, 0, 0, 0, 0, 0, 0, 0 },
		{ "left of action 0", false, 117, 15, 2, 0, 0, 0, 2, 0, 0, 0 },
		{ "action 0 at its bottom right, inclusive", false, 159, 54, 2, 0, 0, 0, 0, 0, 0, 0 },
		{ "above the actions", false, 118, 14, 2, 0, 0, 0, 2, 0, 0, 0 },
		{ "below the actions", false, 118, 55, 2, 0, 0, 0, 2, 0, 0, 0 },
		{ "between actions 0 and 1", false, 162, 30, 2, 0, 0, 0, 2, 0, 0, 0 },
		{ "action 1", false, 163, 30, 2, 0, 0, 0, 1, 0, 0, 0 },
		{ "action 2", false, 249, 54, 0, 0, 0, 0, 2, 0, 0, 0 },
		{ "the first object", false, 261, 4, 0, 1, 0, 0, 3, 0, 0, 0 },
		{ "the first object at its bottom right", false, 292, 43, 0, 1, 0, 0, 3, 0, 0, 0 },
		{ "the second object", false, 293, 20, 0, 0, 0, 0, 3, 1, 0, 0 },
		{ "left of the objects", false, 260, 20, 0, 1, 0, 0, 0, 1, 0, 0 },
		{ "an empty slot", false, 325, 20, 0, 1, 0, 0, 0, 1, 0, 0 },
		{ "the weapon area takes the weapon in hand", false, 22, 22, 0, 0, 1, 2, 0, 0, 2, 1 },
		{ "the weapon area's bottom right, inclusive", false, 51, 31, 0, 0, 1, 2, 0, 0, 2, 1 },
		{ "right of the weapon area", false, 52, 31, 0, 0, 1, 2, 0, 0, 1, 2 },
		{ "left of the weapon area", false, 21, 22, 0, 0, 1, 2, 0, 0, 1, 2 },
		{ "the weapon area without a weapon", false, 22, 22, 0, 0, 1, 0, 0, 0, 1, 0 },
		{ "the sword area takes the sword in hand", false, 22, 37, 0, 0, 2, 1, 0, 0, 1, 2 },
		{ "the sword area's bottom right, inclusive", false, 51, 44, 0, 0, 2, 1, 0, 0, 1, 2 },
		{ "below the sword area", false, 51, 45, 0, 0, 2, 1, 0, 0, 2, 1 },
		{ "the demo has no sword area", true, 22, 37, 0, 0, 2, 1, 0, 0, 2, 1 },
		{ "the demo's weapon area", true, 22, 22, 0, 0, 1, 2, 0, 0, 2, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BagRig local;
		local.open(c.demo);
		Game *lg = local.g;
		local.rig.addBagObject("A", kit::solidImage(4, 4, 9));
		local.rig.addBagObject("B", kit::solidImage(4, 4, 9));
		local.setVars(0, c.sword, c.weapon, 0, 0);
		lg->_currentBagAction = c.action;
		lg->_currentBagObject = c.object;
		// The table counts from the panel's corner and the mouse from the screen's, so the corner
		// is added: (118, 15) is clicked at (239, 118) on a 398 x 66 panel.
		local.clickBefore(2, local.xPosWnd() + c.x, local.yPosWnd() + c.y);
		local.closeBefore(3);
		lg->handleBagMenu();
		EXPECT_EQ(lg->_currentBagAction, c.wantAction);
		EXPECT_EQ(lg->_currentBagObject, c.wantObject);
		EXPECT_EQ(lg->_varsTable[1], c.wantSword);
		EXPECT_EQ(lg->_varsTable[2], c.wantWeapon);
		EXPECT_FALSE(local.rig.stub._pi.leftMouseButton) << "the click is consumed";
	}
}

TEST_F(BagScreen, EnterTabOrQuitCloseThePanelAndTheSelectionStays) {
	struct Case {
		const char *what;
		int sym; // 0: the platform's quit request
	};
	const Case cases[] = { { "Enter (left Alt)", kKeyLAlt }, { "Tab (Return)", kKeyReturn }, { "quit", 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BagRig local;
		local.open();
		// Two Rights take action 0 to 2. The third input comes before frame 4, so three frames are
		// shown and their sleeps add up to 3 * 50 = 150 ms.
		local.tapBefore(2, kKeyRight);
		local.tapBefore(3, kKeyRight);
		if (c.sym) {
			local.tapBefore(4, c.sym);
		} else {
			local.rig.stub.scheduleQuit(BagRig::timeBefore(4));
		}
		local.g->handleBagMenu();
		EXPECT_EQ(local.frames.size(), 3u);
		EXPECT_EQ(local.g->_currentBagAction, 2);
		EXPECT_FALSE(local.rig.stub._pi.tab);
		EXPECT_FALSE(local.rig.stub._pi.enter);
		EXPECT_EQ(local.rig.stub.getTimeStamp(), 150u);
	}
}

// The slot highlight and the weapon area of the item in hand blink through
// their ten images; the life bar runs through its twelve frames.
TEST_F(BagScreen, TheHighlightsBlinkAndTheLifeBarCycles) {
	open();
	addObjects(1);
	bag.setVars(2, 1, 2, 0, 0);
	g->_currentBagAction = 3;
	g->_currentBagObject = 0;
	// One frame more than the life bar's cycle of twelve and three more than the blink's ten, so
	// both are seen to wrap; the counters end at 13 % 12 = 1 and 13 % 10 = 3.
	const int frames = 13;
	bag.closeBefore(frames + 1);
	g->handleBagMenu();
	ASSERT_EQ(bag.frames.size(), (size_t)frames);
	for (int k = 0; k < frames; ++k) {
		BagView view;
		view.weaponIcon = 13;
		view.ammo = std::make_pair(0, 0);
		view.sword = true;
		view.lifeBar = std::make_pair(2, k % 12);
		view.icons = { icon(0) };
		view.highlight = std::make_pair(0, k % 10);
		// The sword is in hand, so the weapon area counter drives the sword's area and the
		// weapon's own area rests at image 0.
		view.swordArea = k % 10;
		view.weaponArea = 0;
		bag.expectFrame(k, kFullLayout, view, "bag-blink-" + std::to_string(k));
	}
	EXPECT_EQ(g->_lifeBarCurrentFrame, 1);
	EXPECT_EQ(g->_bagObjectAreaBlinkCounter, 3);
	EXPECT_EQ(g->_bagWeaponAreaBlinkCounter, 3);
}

TEST_F(BagScreen, OnlyTheSlotFramesStayInThePanelPicture) {
	open();
	addObjects(2);
	bag.setVars(4, 1, 2, 1, 1);
	g->_currentBagAction = 3;
	g->_currentBagObject = 1;
	bag.closeBefore(3);
	g->handleBagMenu();
	// The slot frames are drawn into the stored picture for good, while icons, highlight, life bar
	// and weapons must be gone from it once the panel has closed.
	const kit::Picture want = bag.panelWithSlotFrames(kFullLayout);
	const SceneBitmap &panel = g->_bagBackgroundImage;
	for (int y = 0; y < want.h; ++y) {
		// Stored rows are bottom-up.
		const uint8 *row = panel.bits + (want.h - 1 - y) * panel.pitch;
		ASSERT_EQ(std::vector<uint8>(row, row + want.w), std::vector<uint8>(&want.pixels[(size_t)y * want.w], &want.pixels[(size_t)(y + 1) * want.w])) << "row " << y;
	}
}

// The weapon is carried, not in hand. The variables select no image outside
// their tables.
TEST_F(BagScreen, VariablesOutsideTheirTablesSelectNothing) {
	struct Case {
		const char *what;
		int damage, ammunition, weaponKind;
		std::optional<int> weaponIcon;
		std::optional<std::pair<int, int>> ammo, lifeBar;
	};
	// The icon is 13 minus the kind: kind 1 gives 12, and kind 14 would give -1, so none shows,
	// while kind -2 gives 13 just as kind 0 does. Ammunition 4 is drawn, 5 and -1 are not. An
	// empty optional means that the element is missing from the frame.
	const Case cases[] = {
		{ "weapon kind 14", 0, 1, 14, std::nullopt, std::make_pair(1, 1), std::make_pair(0, 0) },
		{ "weapon kind -2", 0, 4, -2, 13, std::make_pair(0, 4), std::make_pair(0, 0) },
		{ "ammunition 5", 0, 5, 1, 12, std::nullopt, std::make_pair(0, 0) },
		{ "ammunition -1", 0, -1, 1, 12, std::nullopt, std::make_pair(0, 0) },
		{ "damage 9", 9, 0, 0, 13, std::make_pair(0, 0), std::make_pair(9, 0) },
		{ "damage -1", -1, 0, 0, 13, std::make_pair(0, 0), std::nullopt },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BagRig local;
		local.open();
		local.setVars(c.damage, 0, 2, c.ammunition, c.weaponKind);
		local.closeBefore(2);
		local.g->handleBagMenu();
		BagView view;
		view.action = 0;
		view.weaponIcon = c.weaponIcon;
		view.ammo = c.ammo;
		view.lifeBar = c.lifeBar;
		local.expectFrame(0, kFullLayout, view, std::string("bag-vars-") + c.what);
	}
}

TEST_F(BagScreen, DamageAboveTenWouldShowTheLastLevel) {
	// The bag does not open at 10 or more; drawn directly, the row is 10.
	open();
	bag.setVars(15, 0, 0, 0, 0);
	// Calling the drawing directly passes by the damage test in handleBagMenu(); updateScreen()
	// then shows the frame, which is what gets it captured.
	g->drawBagMenu(bag.xPosWnd(), bag.yPosWnd());
	g->_stub->updateScreen();
	BagView view;
	view.action = 0;
	view.lifeBar = std::make_pair(10, 0);
	bag.expectFrame(0, kFullLayout, view, "bag-damage-15");
}

TEST_F(BagScreen, AnIconShorterThanItsHeaderIsLeftOut) {
	open();
	bag.rig.addBagObject("CUT", patternedImage(6, 6, 70), 20);
	bag.rig.addBagObject("WHOLE", patternedImage(6, 6, 80));
	bag.closeBefore(2);
	g->handleBagMenu();
	BagView view;
	view.action = 0;
	view.lifeBar = std::make_pair(0, 0);
	// A blank first cell: the second icon keeps its own cell.
	kit::Image blank;
	// One pixel of value 0, which paste() treats as transparent, so nothing is expected in the
	// cell.
	blank.w = blank.h = 1;
	blank.pixels = { 0 };
	view.icons = { blank, patternedImage(6, 6, 80) };
	bag.expectFrame(0, kFullLayout, view, "bag-short-icon");
}

} // namespace

namespace {

// What each frame of one opening of the panel showed: the picture and the
// device screen, whose half-size sampling starts at the panel's odd corner.
struct BagShown {
	std::vector<RgbImage> pictures;
	std::vector<RgbImage> screens;
};

// Plays one scripted opening and returns what it showed. With `whole` set, _bagShownValid is
// cleared after each frame, which makes the next one copy the panel in full; that run is the
// reference for one that may copy only the changed parts.
BagShown playBag(BagRig &bag, bool whole) {
	Game *g = bag.g;
	// Everything an opening moves is put back first, so that two calls on one rig start alike.
	bag.setVars(2, 1, 2, 1, 2);
	g->_currentBagAction = 0;
	g->_currentBagObject = 0;
	g->_lifeBarCurrentFrame = 0;
	g->_bagObjectAreaBlinkCounter = 0;
	g->_bagWeaponAreaBlinkCounter = 0;
	HeadlessStub &stub = bag.rig.stub;
	const uint32 start = stub.getTimeStamp();
	// The actions one by one to the objects, the next object, the weapon in
	// hand, back to the actions, the sword in hand again.
	const std::pair<int, int> keys[] = { { 5, kKeyRight }, { 8, kKeyRight }, { 10, kKeyRight }, { 13, kKeyRight },
		{ 16, kKeyUp }, { 20, kKeyLeft }, { 23, kKeyDown }, { 30, kKeyReturn } };
	for (const auto &k : keys) {
		// Frame 5 gives start + 150 ms, with the release 1 ms later. The start is added because
		// the clock runs on between openings, so the second one does not begin at 0.
		stub.scheduleKeyTap(start + 50 * (k.first - 2), start + 50 * (k.first - 2) + 1, k.second);
	}
	BagShown shown;
	stub.setUpdateHook([&](HeadlessStub &s, int) {
		shown.pictures.push_back(s.presentedPicture());
		shown.screens.push_back(s.deviceImage());
		if (whole) {
			g->_bagShownValid = false;
		}
	});
	g->handleBagMenu();
	return shown;
}

TEST_F(BagScreen, EveryFrameShowsWhatCopyingTheWholePanelShows) {
	open();
	addObjects(3);
	// The palette's whole presentation is used up before either opening.
	bag.rig.stub.updateScreen();
	const BagShown ours = playBag(bag, false);
	const BagShown whole = playBag(bag, true);
	// Return acts before frame 30, so 29 frames are shown. Both sizes are asserted since the loop
	// indexes the two lists together.
	ASSERT_EQ(whole.pictures.size(), 29u);
	ASSERT_EQ(ours.pictures.size(), whole.pictures.size());
	for (size_t i = 0; i < whole.pictures.size(); ++i) {
		const std::string name = "bag-parts-" + std::to_string(i + 1);
		std::string report;
		EXPECT_TRUE(compareImages(whole.pictures[i], ours.pictures[i], name + "-picture", &report)) << "frame " << i + 1 << ": " << report;
		EXPECT_TRUE(compareImages(whole.screens[i], ours.screens[i], name + "-screen", &report)) << "frame " << i + 1 << ": " << report;
	}
	// Three Rights reach the objects and a fourth object 1; the Left goes back to object 0, still
	// among the objects. Up and Down swap twice, which leaves the sword in hand again.
	EXPECT_EQ(g->_varsTable[1], 1);
	EXPECT_EQ(g->_currentBagAction, 3);
	EXPECT_EQ(g->_currentBagObject, 0);
}

} // namespace
