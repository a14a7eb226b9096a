// The status overlays drawn over the scene: game over, the selected bag
// object, the life bar and the weapon panels.
#include <cstring>
#include <gtest/gtest.h>
#include "draw_fixtures.h"

namespace {

// The common images the overlays use, each of its own size and colours, in
// blocks the test owns.
class Overlays : public DrawTest {
protected:
	std::vector<std::vector<uint8>> blocks;
	kit::Image panel = kit::solidImage(20, 12, 240);
	kit::Image sword = kit::solidImage(7, 9, 241);
	kit::Image iconBackground = numberedImage(41, 31, 150);

	static kit::Image weapon(int k) { return kit::solidImage(6, 5, (uint8)(100 + k)); }
	static kit::Image ammo(int row, int n) { return kit::solidImage(4, 3, (uint8)(120 + row * 5 + n)); }
	// The colour runs from 1 at level 0, frame 0 to 132 at level 10, frame 11, and the width grows
	// with the frame, so a wrong level or frame shows.
	static kit::Image lifeBar(int level, int frame) { return kit::solidImage(5 + frame, 4, (uint8)(1 + level * 12 + frame)); }

	// The Game gets a bare pointer into the block, so the block must stay in blocks until TearDown
	// has cleared the Game's pointers.
	uint8 *keep(const kit::Image &img) {
		blocks.push_back(frameImageBytes(img));
		return blocks.back().data();
	}

	void SetUp() override {
		DrawTest::SetUp();
		// The set-up keeps 3 + 14 + 10 + 132 = 159 images; the rest is room for those a test adds.
		blocks.reserve(200);
		g->_lifeBarImage = keep(panel);
		g->_swordIconImage = keep(sword);
		g->_iconBackgroundImage = keep(iconBackground);
		for (int k = 0; k < 14; ++k) {
			g->_weaponIconImageTable[k] = keep(weapon(k));
		}
		for (int r = 0; r < 2; ++r) {
			for (int n = 0; n < 5; ++n) {
				g->_ammoIconImageTable[r][n] = keep(ammo(r, n));
			}
		}
		for (int l = 0; l < 11; ++l) {
			for (int f = 0; f < 12; ++f) {
				g->_lifeBarImageTable[l][f] = keep(lifeBar(l, f));
			}
		}
		// Overlays need a scene with objects; this one is not drawn.
		addObject(0, 0, 0, addFrame(kit::solidImage(1, 1, 1)), 0, 0);
	}

	void TearDown() override {
		// The images belong to the test, not to the Game.
		g->_lifeBarImage = g->_swordIconImage = g->_iconBackgroundImage = 0;
		memset(g->_weaponIconImageTable, 0, sizeof(g->_weaponIconImageTable));
		memset(g->_ammoIconImageTable, 0, sizeof(g->_ammoIconImageTable));
		memset(g->_lifeBarImageTable, 0, sizeof(g->_lifeBarImageTable));
		g->_corvaneOvrData = 0;
		g->_bagObjectsCount = 0;
		// It may still point into a vector of the test's body, which is gone by now.
		g->_bagObjectsTable[0].data = 0;
		// Comes last: it frees the Game's tables, and must find none of the test's blocks in them.
		DrawTest::TearDown();
	}

	void setVars(int damage, int sword, int weaponPanel, int ammunition, int weaponKind) {
		g->_varsTable[0] = (int16)damage;
		g->_varsTable[1] = (int16)sword;
		g->_varsTable[2] = (int16)weaponPanel;
		g->_varsTable[3] = (int16)ammunition;
		g->_varsTable[4] = (int16)weaponKind;
	}
};

TEST_F(Overlays, TheGameOverPictureHasItsBottomRowOnRow230) {
	const kit::Image over = numberedImage(300, 120, 30);
	const std::vector<uint8> file = kit::writePackedImage(over);
	blocks.push_back(file);
	g->_corvaneOvrData = blocks.back().data();
	g->_corvaneOvrDataSize = (uint32)file.size();
	g->_gameOver = true;
	Canvas expected = Canvas::background();
	// 120 rows ending on row 230 start on row 111.
	expected.paste(over, 93, 230 - 119);
	expectFrame(expected, "game-over");
	// _gameOver stays set, so it is the demo flag alone that keeps the picture away.
	g->_isDemo = true;
	expectFrame(Canvas::background(), "game-over-demo");
	g->_isDemo = false;
	g->_gameOver = false;
	expectFrame(Canvas::background(), "not-game-over");
}

TEST_F(Overlays, TheSelectedBagObjectIsCentredInItsFrame) {
	struct Case {
		kit::Image background, icon;
		int dx, dy;
	};
	// Offsets are half the difference in size: (41 - 16) / 2 is 12 and (31 - 12) / 2 is 9. For the
	// larger icon (10 - 15) / 2 is -2 and (10 - 13) / 2 is -1, where rounding down would give -3
	// and -2.
	const Case cases[] = {
		{ numberedImage(41, 31, 150), kit::solidImage(16, 12, 250), 12, 9 },
		// Larger than its frame: the division truncates toward zero.
		{ numberedImage(10, 10, 150), kit::solidImage(15, 13, 250), -2, -1 },
	};
	for (const Case &c : cases) {
		g->_iconBackgroundImage = keep(c.background);
		std::vector<uint8> icon = frameImageBytes(c.icon);
		BagObject &bo = g->_bagObjectsTable[0];
		strcpy(bo.name, "key");
		bo.data = icon.data();
		bo.dataSize = (uint32)icon.size();
		g->_bagObjectsCount = 1;
		g->_currentBagObject = 0;
		g->_currentBagAction = 3;
		g->_bagPosX = 585;
		g->_bagPosY = 23;
		Canvas expected = Canvas::background();
		expected.paste(c.background, 585, 23);
		expected.paste(c.icon, 585 + c.dx, 23 + c.dy);
		expectFrame(expected, "bag-object-" + std::to_string(c.dx));
		// The icon's bytes end with this pass, so their address must not stay in the table.
		g->_bagObjectsTable[0].data = 0;
	}
}

TEST_F(Overlays, TheBagObjectIsShownOnlyForActionThreeAndAValidSelection) {
	std::vector<uint8> icon = frameImageBytes(kit::solidImage(16, 12, 250));
	g->_bagObjectsTable[0].data = icon.data();
	g->_bagObjectsTable[0].dataSize = (uint32)icon.size();
	g->_bagObjectsCount = 1;
	// Object 0 is valid but action 2 does not show it; 1 equals the count and -1 is below the
	// first index, so both are refused even with action 3.
	const int selections[][2] = { { 0, 2 }, { 1, 3 }, { -1, 3 } };
	for (const auto &s : selections) {
		g->_currentBagObject = s[0];
		g->_currentBagAction = s[1];
		expectFrame(Canvas::background(), "no-bag-object");
	}
}

TEST_F(Overlays, TheLifeBarPanelsFollowTheGlobalVariables) {
	struct Case {
		int damage, sword, weaponPanel, ammunition, weaponKind;
		int weaponIcon; // -1: none
		int ammoRow, ammoCount; // -1: none
		int level; // -1: no life bar
	};
	// Damage picks the life bar level and stops at 10, so 25 shows level 10, while -1 shows no
	// bar. A weaponKind of -1 gives icon 13 as 0 does, but 14 gives none, though its panel is
	// still drawn.
	const Case cases[] = {
		{ 0, 0, 0, 0, 0, -1, -1, -1, 0 },
		{ 3, 1, 1, 2, 2, -1, -1, -1, 3 },   // the sword panel wins
		{ 4, 0, 1, 2, 0, 13, 0, 2, 4 },
		{ 10, 0, 1, 4, 3, 10, 1, 4, 10 },
		{ 25, 0, 1, 5, -1, 13, -1, -1, 10 }, // no ammunition from 5 on
		{ -1, 0, 1, -1, 14, -1, -1, -1, -1 }, // out of range: nothing
	};
	g->_lifeBarDisplayed = true;
	for (const Case &c : cases) {
		setVars(c.damage, c.sword, c.weaponPanel, c.ammunition, c.weaponKind);
		// Each redraw steps this counter, so it is put back to 5 for every case.
		g->_lifeBarCurrentFrame = 5;
		Canvas expected = Canvas::background();
		expected.paste(panel, 386, 19);
		if (c.sword == 1) {
			expected.paste(panel, 150, 19);
			expected.paste(sword, 173, 19);
		} else if (c.weaponPanel == 1) {
			expected.paste(panel, 150, 19);
		}
		if (c.weaponIcon >= 0) {
			expected.paste(weapon(c.weaponIcon), 173, 32);
		}
		if (c.ammoRow >= 0) {
			expected.paste(ammo(c.ammoRow, c.ammoCount), 184, 42);
		}
		if (c.level >= 0) {
			expected.paste(lifeBar(c.level, 5), 409, 37);
		}
		expectFrame(expected, "life-bar-" + std::to_string(c.damage) + "-" + std::to_string(c.weaponKind));
	}
}

TEST_F(Overlays, TheLifeBarStepsOncePerTickWhileShown) {
	g->_lifeBarDisplayed = true;
	setVars(2, 0, 0, 0, 0);
	g->_lifeBarCurrentFrame = 0;
	// Thirteen ticks go once round the 12 frames: tick 11 shows frame 11 and leaves 0, tick 12
	// shows frame 0 again and leaves 1. The hidden redraw after the loop must leave that 1 alone.
	for (int tick = 0; tick < 13; ++tick) {
		Canvas expected = Canvas::background();
		expected.paste(panel, 386, 19);
		expected.paste(lifeBar(2, tick % 12), 409, 37);
		expectFrame(expected, "life-bar-step-" + std::to_string(tick));
		EXPECT_EQ(g->_lifeBarCurrentFrame, (tick + 1) % 12);
	}
	g->_lifeBarDisplayed = false;
	g->redrawObjects();
	EXPECT_EQ(g->_lifeBarCurrentFrame, 1);
}

TEST_F(Overlays, NoOverlayWithoutObjectsOrOnTheSceneWithoutOverlays) {
	g->_lifeBarDisplayed = true;
	g->_lifeBarCurrentFrame = 3;
	g->_sceneNumber = -1000;
	expectFrame(Canvas::background(), "scene-without-overlays");
	g->_sceneNumber = 2;
	// The set-up's undrawn object is enough for overlays to appear; with a count of 0 they do not.
	g->_sceneObjectsCount = 0;
	expectFrame(Canvas::background(), "scene-without-objects");
	// Neither redraw showed the life bar, so it has not stepped.
	EXPECT_EQ(g->_lifeBarCurrentFrame, 3);
}

TEST_F(Overlays, WithNoActiveObjectOnlyTheOverlaysAreDrawn) {
	// The mask covers the panel and the life bar, which must appear whole all the same.
	addMask(0, 380, 0, 639, 100, 0);
	g->_lifeBarDisplayed = true;
	setVars(0, 0, 0, 0, 0);
	Canvas expected = Canvas::background();
	expected.paste(panel, 386, 19);
	expected.paste(lifeBar(0, 0), 409, 37);
	expectFrame(expected, "overlays-only");
}

TEST_F(Overlays, AbsentCommonImagesDrawNothing) {
	g->_lifeBarImage = g->_swordIconImage = g->_iconBackgroundImage = 0;
	memset(g->_lifeBarImageTable, 0, sizeof(g->_lifeBarImageTable));
	g->_lifeBarDisplayed = true;
	setVars(1, 1, 0, 0, 0);
	// The icon itself is there; only its background is missing, and that alone keeps the icon
	// away.
	std::vector<uint8> icon = frameImageBytes(kit::solidImage(16, 12, 250));
	g->_bagObjectsTable[0].data = icon.data();
	g->_bagObjectsTable[0].dataSize = (uint32)icon.size();
	g->_bagObjectsCount = 1;
	g->_currentBagObject = 0;
	g->_currentBagAction = 3;
	g->_gameOver = true;
	expectFrame(Canvas::background(), "absent-images");
}

} // namespace
