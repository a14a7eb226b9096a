// The sample game's bag on the real SDL back end: real mouse events at the
// places of the 400x240 screen where the panel shows each icon select it.
// The places are found on the screen itself, by what changes when an icon
// is lit or an object is added, so the test knows nothing of the layout.
#include <memory>
#include "engine/game.h"
#include "kit/image.h"
#include "sdl_fixture.h"

namespace {

const char *kSampleData = QX_BINARY_DIR "/game/data";

// An icon of its own colours, different for every object.
kit::Image objectIcon(int i) {
	kit::Image img;
	img.w = 14 + 2 * i;
	img.h = 20 + 3 * i;
	img.pixels.resize((size_t)img.w * img.h);
	for (size_t p = 0; p < img.pixels.size(); ++p) {
		img.pixels[p] = (uint8_t)(60 + 40 * i + p % 7);
	}
	return img;
}

struct Spot {
	bool found = false;
	int x = 0, y = 0;
};

// The centre of the box around every pixel that differs.
Spot changedSpot(const RgbImage &a, const RgbImage &b) {
	int left = a.w, top = a.h, right = -1, bottom = -1;
	for (int y = 0; y < a.h; ++y) {
		for (int x = 0; x < a.w; ++x) {
			if (a.pixel(x, y) != b.pixel(x, y)) {
				left = MIN(left, x);
				right = MAX(right, x);
				top = MIN(top, y);
				bottom = MAX(bottom, y);
			}
		}
	}
	Spot s;
	s.found = right >= 0;
	s.x = (left + right) / 2;
	s.y = (top + bottom) / 2;
	return s;
}

class SdlBagClick : public SdlStubTest {
protected:
	std::unique_ptr<Game> _game;
	Game *g = nullptr;

	void SetUp() override {
		SdlStubTest::SetUp();
		_game.reset(new Game(&_stub, kSampleData, "/nonexistent-saves", "/nonexistent-music"));
		g = _game.get();
		ASSERT_NE(nullptr, g->_startupScene) << kSampleData << " holds no sample game";
		g->allocateTables();
		g->loadCommonSprites();
		ASSERT_NE(nullptr, g->_bagBackgroundImage.bits);
		setPalette(distinctPalette());
		g->_loadDataState = 2;
		g->_sceneNumber = 1;
		g->_currentBagObject = -1;
		// The first frame presents the whole picture, whose half-size sampling
		// takes other rows than a panel's own rectangle does: shown and gone.
		showBag();
	}

	void TearDown() override {
		for (int i = 0; i < g->_bagObjectsCount; ++i) {
			free(g->_bagObjectsTable[i].data);
			g->_bagObjectsTable[i].data = 0;
		}
		g->_bagObjectsCount = 0;
		g->unloadCommonSprites();
		g->deallocateTables();
		_game.reset();
		SdlStubTest::TearDown();
	}

	void addObject(int i) {
		const std::vector<uint8_t> bytes = kit::encodeFrameImage(objectIcon(i));
		BagObject &bo = g->_bagObjectsTable[g->_bagObjectsCount++];
		snprintf(bo.name, sizeof(bo.name), "THING%d", i);
		bo.data = (uint8 *)malloc(bytes.size());
		memcpy(bo.data, bytes.data(), bytes.size());
		bo.dataSize = (uint32)bytes.size();
	}

	// Return, pressed and released in one poll, closes the panel after its first frame.
	// The animations start over, so two frames differ only by the selection.
	RgbImage showBag() {
		g->_lifeBarCurrentFrame = 0;
		g->_bagObjectAreaBlinkCounter = 0;
		g->_bagWeaponAreaBlinkCounter = 0;
		pushKey(SDLK_RETURN, true);
		pushKey(SDLK_RETURN, false);
		g->handleBagMenu();
		return surfaceImage(SDL_GetVideoSurface());
	}

	// A click in one poll at (x, y) of the screen, then Return to close.
	void clickInBag(int x, int y) {
		pushButton(1, true, x, y);
		pushButton(1, false, x, y);
		pushKey(SDLK_RETURN, true);
		pushKey(SDLK_RETURN, false);
		g->handleBagMenu();
	}
};

TEST_F(SdlBagClick, EveryActionIconIsSelectedByAClickWhereItIsShown) {
	g->_currentBagAction = 3;
	const RgbImage unlit = showBag();
	ASSERT_EQ(400, unlit.w);
	for (int action = 0; action < 3; ++action) {
		SCOPED_TRACE(testing::Message() << "action " << action);
		g->_currentBagAction = action;
		const Spot spot = changedSpot(unlit, showBag());
		ASSERT_TRUE(spot.found) << "the lit icon is not on the screen";
		EXPECT_GT(spot.x, 40);
		EXPECT_LT(spot.x, 360);
		g->_currentBagAction = 3;
		clickInBag(spot.x, spot.y);
		EXPECT_EQ(action, g->_currentBagAction) << "clicked at " << spot.x << "," << spot.y;
	}
}

TEST_F(SdlBagClick, EveryObjectShownIsSelectedByAClickWhereItIsShown) {
	g->_currentBagAction = 0;
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE(testing::Message() << "object " << i);
		const RgbImage before = showBag();
		addObject(i);
		const Spot spot = changedSpot(before, showBag());
		ASSERT_TRUE(spot.found) << "the object's icon is not on the screen";
		g->_currentBagAction = 0;
		g->_currentBagObject = -1;
		clickInBag(spot.x, spot.y);
		EXPECT_EQ(3, g->_currentBagAction) << "clicked at " << spot.x << "," << spot.y;
		EXPECT_EQ(i, g->_currentBagObject);
		g->_currentBagAction = 0;
		g->_currentBagObject = -1;
	}
}

// Sword and weapon: a click on the one carried puts it in hand.
TEST_F(SdlBagClick, TheWeaponAndTheSwordAreTakenInHandByAClickWhereTheyAreShown) {
	enum { kSword = 1, kWeapon = 2, kAmmunition = 3 };
	// Enough ammunition that its icon is not shown.
	g->_varsTable[kAmmunition] = 5;
	g->_varsTable[kSword] = 1;
	g->_varsTable[kWeapon] = 0;
	const RgbImage noWeapon = showBag();
	g->_varsTable[kWeapon] = 2;
	const Spot weapon = changedSpot(noWeapon, showBag());
	ASSERT_TRUE(weapon.found) << "the weapon's icon is not on the screen";
	clickInBag(weapon.x, weapon.y);
	EXPECT_EQ(1, g->_varsTable[kWeapon]) << "clicked at " << weapon.x << "," << weapon.y;
	EXPECT_EQ(2, g->_varsTable[kSword]);

	g->_varsTable[kSword] = 0;
	const RgbImage noSword = showBag();
	g->_varsTable[kSword] = 2;
	const Spot sword = changedSpot(noSword, showBag());
	ASSERT_TRUE(sword.found) << "the sword's icon is not on the screen";
	clickInBag(sword.x, sword.y);
	EXPECT_EQ(1, g->_varsTable[kSword]) << "clicked at " << sword.x << "," << sword.y;
	EXPECT_EQ(2, g->_varsTable[kWeapon]);
}

// Where the screen's own coordinates used to be taken for the picture's:
// outside the panel, and on the black bar beside the picture.
TEST_F(SdlBagClick, AClickOutsideThePanelOrOnABarSelectsNothing) {
	const struct {
		int x, y;
	} places[] = { { 300, 136 }, { 380, 40 }, { 20, 30 }, { 39, 20 } };
	for (const auto &p : places) {
		SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
		g->_currentBagAction = 2;
		clickInBag(p.x, p.y);
		EXPECT_EQ(2, g->_currentBagAction);
	}
}

} // namespace
