/*
 * Builds the bag screen's test data, drives the game through it and composes the frames it should
 * show. bagFiles makes the pictures, open writes and loads them and starts recording each
 * presented frame, and the input helpers schedule keys and clicks by frame number. expectFrame
 * compares a recorded frame with one that expectedFrame pastes together from the same files. The
 * scheduling helpers, setVars and the comparisons rely on open having run.
 */
#include "bag_rig.h"

const BagLayout kFullLayout = { 269, 261, 22, 32, 314, 52, 0, true, true };
// The life bar does not follow the demo's common shift: it goes from (314, 52) to (23, 53).
const BagLayout kDemoLayout = { 247, 239, 20, 30, 23, 53, -22, false, false };

namespace {

// x and y for each action. expectedFrame adds 1 to y and the layout's shift to x, so action 0 is
// drawn at (121, 18) in the full version and at (99, 18) in the demo.
const int kActionAnchors[3][2] = { { 121, 17 }, { 164, 26 }, { 222, 16 } };

} // namespace

void paste(kit::Picture *pic, const kit::Image &img, int x0, int y0) {
	for (int y = 0; y < img.h; ++y) {
		for (int x = 0; x < img.w; ++x) {
			const uint8_t c = img.at(x, y);
			// The column has to be checked as well as the row: an x beyond the width would still
			// be a valid index, but of a pixel in the next row.
			if (c != 0 && x0 + x >= 0 && x0 + x < pic->w && y0 + y >= 0 && y0 + y < pic->h) {
				pic->pixels[(size_t)(y0 + y) * pic->w + x0 + x] = c;
			}
		}
	}
}

kit::CommonFiles BagRig::bagFiles(bool demo) {
	kit::CommonFiles files = kit::sampleCommonFiles(demo);
	kit::Picture &pic = files.bagPicture;
	pic.w = 398;
	pic.h = 66;
	pic.pixels.resize((size_t)pic.w * pic.h);
	for (int y = 0; y < pic.h; ++y) {
		for (int x = 0; x < pic.w; ++x) {
			// Values run from 200 to 249 in blocks 5 wide and 3 high, so (12, 7) gets 200 + 2 + 2
			// = 204. None is 0, and a panel shifted by a few pixels no longer matches.
			pic.pixels[(size_t)y * pic.w + x] = (uint8_t)(200 + (x / 5 + y / 3) % 50);
		}
	}
	for (int i = 0; i < 256; ++i) {
		// Red equals the index, so no two entries share a colour and a wrong index shows in the
		// RGB comparison. Green and blue wrap at 256: entry 200 is (200, 232, 74).
		pic.palette[i] = kit::Color{ (uint8_t)i, (uint8_t)(i * 37), (uint8_t)(i * 91 + 50) };
	}
	kit::CommonImages &im = files.images;
	for (int i = 0; i < 3; ++i) {
		im.actionIcons[i] = patternedImage(30, 20 + 3 * i, 10 + 20 * i);
	}
	for (int l = 0; l < 11; ++l) {
		for (int f = 0; f < 12; ++f) {
			// The last argument runs from 50 to 181 without repeating, one value for each level
			// and frame.
			im.lifeBar[l][f] = patternedImage(40, 6, 50 + 12 * l + f);
		}
	}
	for (int k = 0; k < 10; ++k) {
		im.bagObjectArea[k] = patternedImage(16, 6, 150 + 3 * k);
		im.bagWeaponArea[k] = patternedImage(8, 7, 30 + 2 * k);
	}
	for (int k = 0; k < 14; ++k) {
		im.weaponIcons[k] = patternedImage(30, 10, 100 + k);
	}
	for (int r = 0; r < 2; ++r) {
		for (int n = 0; n < 5; ++n) {
			im.ammoIcons[r][n] = patternedImage(8, 4, 120 + 5 * r + n);
		}
	}
	im.swordIcon = patternedImage(30, 8, 140);
	return files;
}

void BagRig::open(bool demo) {
	// A width of 0 means that the test supplied no files of its own. Files set before open are
	// kept.
	if (files.bagPicture.w == 0) {
		files = bagFiles(demo);
	}
	rig.writeCommonFiles(files);
	rig.start(demo);
	g = rig.g;
	// Loading must not report anything; a warning about one of the files fails the test here,
	// before any frame is compared.
	testing::internal::CaptureStderr();
	g->loadCommonSprites();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	uint8 pal[256 * 4];
	for (int i = 0; i < 256; ++i) {
		// The platform takes 4 bytes per entry in the order blue, green, red, 0.
		pal[i * 4] = files.bagPicture.palette[i].b;
		pal[i * 4 + 1] = files.bagPicture.palette[i].g;
		pal[i * 4 + 2] = files.bagPicture.palette[i].r;
		pal[i * 4 + 3] = 0;
	}
	rig.stub.setPalette(pal, 256);
	g->_loadDataState = 2;
	g->_sceneNumber = 1;
	// The hook keeps a pointer to this rig, so the object must stay where it is once open has run.
	rig.stub.setUpdateHook([this](HeadlessStub &stub, int) { frames.push_back(stub.presentedPicture()); });
}

void BagRig::tapBefore(int frame, int sym) {
	// A pass sleeps 50 ms, so frame 2 gives press 0 and release 1, frame 3 gives 50 and 51. Both
	// events fall before the following pass.
	rig.stub.scheduleKeyTap(timeBefore(frame), timeBefore(frame) + 1, sym);
}

void BagRig::clickBefore(int frame, int x, int y) {
	// x and y are screen coordinates; a test that thinks in panel coordinates adds xPosWnd() and
	// yPosWnd().
	rig.stub.scheduleMouseButton(timeBefore(frame), 1, true, x, y);
	rig.stub.scheduleMouseButton(timeBefore(frame) + 1, 1, false, x, y);
}

void BagRig::setVars(int damage, int sword, int weapon, int ammunition, int weaponKind) {
	g->_varsTable[0] = (int16)damage;
	g->_varsTable[1] = (int16)sword;
	g->_varsTable[2] = (int16)weapon;
	g->_varsTable[3] = (int16)ammunition;
	g->_varsTable[4] = (int16)weaponKind;
}

kit::Picture BagRig::panelWithSlotFrames(const BagLayout &layout) const {
	kit::Picture pic = files.bagPicture;
	for (int i = 0; i < 4; ++i) {
		paste(&pic, files.images.bagObjectArea[0], layout.slotX + 32 * i, 33);
	}
	return pic;
}

RgbImage BagRig::expectedFrame(const BagLayout &layout, const BagView &view) const {
	const kit::CommonImages &im = files.images;
	kit::Picture pic = panelWithSlotFrames(layout);
	// Elements are pasted in drawing order. The highlight has to come after the slot frames,
	// because it covers one of them in the same place.
	if (view.weaponIcon) {
		paste(&pic, im.weaponIcons[*view.weaponIcon], 22, layout.weaponY);
	}
	if (view.ammo) {
		paste(&pic, im.ammoIcons[view.ammo->first][view.ammo->second], 33, layout.ammoY);
	}
	if (view.sword) {
		paste(&pic, im.swordIcon, 22, 37);
	}
	if (view.lifeBar) {
		paste(&pic, im.lifeBar[view.lifeBar->first][view.lifeBar->second], layout.lifeBarX, layout.lifeBarY);
	}
	if (view.action) {
		const int *anchor = kActionAnchors[*view.action];
		paste(&pic, im.actionIcons[*view.action], anchor[0] + layout.actionDx, anchor[1] + 1);
	}
	for (size_t i = 0; i < view.icons.size(); ++i) {
		const kit::Image &icon = view.icons[i];
		// Centres the icon in its 32 x 40 cell, rounding down: a 7 x 9 icon in the first cell of
		// the full version lands at (261 + 12, 4 + 15) = (273, 19).
		paste(&pic, icon, layout.cellX + 32 * (int)i + (32 - icon.w) / 2, 4 + (40 - icon.h) / 2);
	}
	if (view.highlight) {
		paste(&pic, im.bagObjectArea[view.highlight->second], layout.slotX + 32 * view.highlight->first, 33);
	}
	if (layout.weaponAreas) {
		paste(&pic, im.bagWeaponArea[view.swordArea], 87, 39);
		paste(&pic, im.bagWeaponArea[view.weaponArea], 87, 26);
	}
	RgbImage screen(640, 480);
	for (int y = 0; y < pic.h; ++y) {
		for (int x = 0; x < pic.w; ++x) {
			const int sx = xPosWnd() + x, sy = yPosWnd() + y;
			if (sx >= 0 && sx < 640 && sy >= 0 && sy < 480) {
				screen.setPixel(sx, sy, rig.stub.paletteEntry(pic.at(x, y)));
			}
		}
	}
	return screen;
}

void BagRig::expectFrame(size_t i, const BagLayout &layout, const BagView &view, const std::string &name) const {
	// Stops here if the panel closed too early, since frames[i] would then read past the vector.
	ASSERT_LT(i, frames.size()) << name;
	std::string report;
	EXPECT_TRUE(compareImages(expectedFrame(layout, view), frames[i], name, &report)) << report;
}
