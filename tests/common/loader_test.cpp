// The common images: the game-over overlay, the bag picture and the chain
// of bag and status images, read from the files the kit writes.
#include <random>
#include "common_rig.h"

namespace {

// One image field of the Game and the kit's image for the same role.
struct Role {
	std::string what;
	// Points into the Game's expanded chain, and is null while the chain is not loaded.
	const uint8 *image;
	// Points into the CommonImages handed to rolesOf or fullOnlyRolesOf, so that object must
	// outlive any use of this pointer.
	const kit::Image *expected;
};

// Pairs the image fields that the demo and the full version both fill: 3 + 11 * 12 + 10 + 14 + 2 *
// 5 + 2 = 171 entries. Their order here does not matter to the tests, as each entry is checked
// through its own pointer.
std::vector<Role> rolesOf(const Game &g, const kit::CommonImages &im) {
	std::vector<Role> roles;
	for (int i = 0; i < 3; ++i) {
		roles.push_back({ "action icon " + std::to_string(i), g._corvaneSprDataTable[i], &im.actionIcons[i] });
	}
	for (int l = 0; l < 11; ++l) {
		for (int f = 0; f < 12; ++f) {
			roles.push_back({ "life bar " + std::to_string(l) + "/" + std::to_string(f), g._lifeBarImageTable[l][f], &im.lifeBar[l][f] });
		}
	}
	for (int i = 0; i < 10; ++i) {
		roles.push_back({ "bag object area " + std::to_string(i), g._bagObjectAreaBlinkImageTable[i], &im.bagObjectArea[i] });
	}
	for (int i = 0; i < 14; ++i) {
		roles.push_back({ "weapon icon " + std::to_string(i), g._weaponIconImageTable[i], &im.weaponIcons[i] });
	}
	for (int r = 0; r < 2; ++r) {
		for (int n = 0; n < 5; ++n) {
			roles.push_back({ "ammunition " + std::to_string(r) + "/" + std::to_string(n), g._ammoIconImageTable[r][n], &im.ammoIcons[r][n] });
		}
	}
	roles.push_back({ "icon background", g._iconBackgroundImage, &im.iconBackground });
	roles.push_back({ "life-bar panel", g._lifeBarImage, &im.lifeBarPanel });
	return roles;
}

// The other 11 images, one sword icon and ten weapon areas. They are kept apart because the full
// version must have them and the demo must leave their fields null.
std::vector<Role> fullOnlyRolesOf(const Game &g, const kit::CommonImages &im) {
	std::vector<Role> roles;
	roles.push_back({ "sword icon", g._swordIconImage, &im.swordIcon });
	for (int i = 0; i < 10; ++i) {
		roles.push_back({ "bag weapon area " + std::to_string(i), g._bagWeaponAreaBlinkImageTable[i], &im.bagWeaponArea[i] });
	}
	return roles;
}

// The image at p, read back with the kit, which must find it inside the chain.
kit::Image imageAt(const Game &g, const uint8 *p, size_t chainSize) {
	// A pointer before the start of the chain wraps to a huge offset, so the one comparison below
	// catches both ends.
	const size_t offset = p - g._corvaneSprData;
	EXPECT_LT(offset, chainSize);
	return kit::decodeFrameImage(p, chainSize - offset);
}

// Length of the expanded chain: each image takes four header bytes and then one byte a pixel, so a
// 3x2 image takes 10. The demo flag selects which images are counted.
size_t chainSize(const kit::CommonFiles &files) {
	size_t size = 0;
	for (const kit::Image &img : kit::commonChain(files.images, files.demo)) {
		size += 4 + img.pixels.size();
	}
	return size;
}

// Each image of its own size and pattern, so that a role taken from the
// wrong place in the chain, or a row out of place, shows.
kit::CommonFiles distinctFiles(bool demo) {
	kit::CommonFiles files = kit::sampleCommonFiles(demo);
	// Runs on across the groups instead of restarting in each, so that images at the same place in
	// different groups still differ.
	int n = 0;
	for (int g = 0; g < kit::kCommonGroupCount; ++g) {
		kit::Image *first = kit::commonGroupImages(files.images, g);
		for (int i = 0; i < kit::kCommonGroups[g].count; ++i, ++n) {
			// Sizes repeat only after 7 * 5 = 35 images, and the start value n then tells them
			// apart: images 0 and 35 are both 3x2, but their second pixels are 2 and 37.
			first[i] = patternedImage(3 + n % 7, 2 + n % 5, n);
		}
	}
	return files;
}

// Each test gets a data directory and a Game of its own through the rig. Files have to be written
// before the Game is started, and g is null until then.
class CommonImages : public testing::Test {
protected:
	CommonRig rig;
	Game *g = nullptr;

	// Writes the files, starts the Game and loads the images; returns what was reported.
	std::string load(const kit::CommonFiles &files) {
		rig.writeCommonFiles(files);
		return startAndLoad(files.demo);
	}

	std::string startAndLoad(bool demo) {
		rig.start(demo);
		g = rig.g;
		// Capturing begins after the start, so the returned text holds only what loadCommonSprites
		// reported.
		testing::internal::CaptureStderr();
		g->loadCommonSprites();
		return testing::internal::GetCapturedStderr();
	}

	bool noStatusImage() const {
		// Only r.image may be read in this loop: the CommonImages is a temporary, and the expected
		// pointers refer into it.
		for (const Role &r : rolesOf(*g, kit::CommonImages())) {
			if (r.image) {
				return false;
			}
		}
		// The last weapon area stands for its whole table, and the chain's own pointer must be
		// gone as well.
		return !g->_swordIconImage && !g->_bagWeaponAreaBlinkImageTable[9] && !g->_corvaneSprData;
	}
};

TEST_F(CommonImages, EveryRoleOfTheFullChainIsItsImage) {
	const kit::CommonFiles files = distinctFiles(false);
	EXPECT_EQ(load(files), "");
	const size_t size = chainSize(files);
	std::vector<Role> roles = rolesOf(*g, files.images);
	for (const Role &r : fullOnlyRolesOf(*g, files.images)) {
		roles.push_back(r);
	}
	// 171 shared roles and 11 of the full version; a role dropped from either list would otherwise
	// go unchecked without notice.
	ASSERT_EQ(roles.size(), 182u);
	for (const Role &r : roles) {
		ASSERT_NE(r.image, nullptr) << r.what;
		EXPECT_EQ(imageAt(*g, r.image, size), *r.expected) << r.what;
	}
	EXPECT_EQ(g->_corvaneSprDataTable[0], g->_corvaneSprData) << "the chain starts the expanded data";
}

TEST_F(CommonImages, TheDemoChainHasNoSwordNorWeaponArea) {
	const kit::CommonFiles files = distinctFiles(true);
	// A game-over file beside the demo's files is not read.
	rig.writeFile("..\\corvane.ovr", kit::writePackedImage(kit::solidImage(4, 4, 9)));
	// Empty standard error also shows that the demo does not report the absent overlay, sword icon
	// or weapon areas.
	EXPECT_EQ(load(files), "");
	const size_t size = chainSize(files);
	for (const Role &r : rolesOf(*g, files.images)) {
		ASSERT_NE(r.image, nullptr) << r.what;
		EXPECT_EQ(imageAt(*g, r.image, size), *r.expected) << r.what;
	}
	for (const Role &r : fullOnlyRolesOf(*g, files.images)) {
		EXPECT_EQ(r.image, nullptr) << r.what;
	}
	// The icon background follows the last ammunition icon directly.
	const uint8 *lastAmmo = g->_ammoIconImageTable[1][4];
	// Stepping over the four header bytes and the pixels of one image gives the address of the
	// next.
	EXPECT_EQ(g->_iconBackgroundImage, lastAmmo + 4 + files.images.ammoIcons[1][4].pixels.size());
	EXPECT_EQ(g->_corvaneOvrData, nullptr);
	EXPECT_EQ(g->_corvaneOvrDataSize, 0u);
}

TEST_F(CommonImages, AnImageOfOnePixelIsFiveBytesLong) {
	kit::CommonFiles files = distinctFiles(false);
	// The smallest step through the chain: four header bytes, both 16-bit fields 0, and a single
	// pixel. The second icon must therefore start at byte 5, with no padding between them.
	files.images.actionIcons[0] = kit::solidImage(1, 1, 7);
	EXPECT_EQ(load(files), "");
	EXPECT_EQ(READ_LE_UINT16(g->_corvaneSprDataTable[0]), 0);
	EXPECT_EQ(READ_LE_UINT16(g->_corvaneSprDataTable[0] + 2), 0);
	EXPECT_EQ(g->_corvaneSprDataTable[1], g->_corvaneSprDataTable[0] + 5);
	EXPECT_EQ(imageAt(*g, g->_corvaneSprDataTable[1], chainSize(files)), files.images.actionIcons[1]);
}

TEST_F(CommonImages, TheOverlayIsTheWholeFile) {
	kit::CommonFiles files = distinctFiles(false);
	files.overlay = patternedImage(30, 11, 40);
	EXPECT_EQ(load(files), "");
	// The expected bytes are read back from disk, since the overlay is kept in memory as it is
	// stored, still packed.
	const std::vector<uint8_t> file = kit::readFileBytes(rig.path("..\\corvane.ovr"));
	ASSERT_NE(g->_corvaneOvrData, nullptr);
	// Must stop the test on a mismatch, because the next line reads file.size() bytes from the
	// Game's buffer.
	ASSERT_EQ(g->_corvaneOvrDataSize, file.size());
	EXPECT_EQ(std::vector<uint8_t>(g->_corvaneOvrData, g->_corvaneOvrData + file.size()), file);
}

// The first scene overwrites the bitmap buffers the bag picture came through.
TEST_F(CommonImages, TheBagPictureKeepsRowsOfItsOwn) {
	kit::CommonFiles files = distinctFiles(false);
	kit::Picture &pic = files.bagPicture;
	// A width that is not a multiple of four, so that the padding of the rows shows: 101 pixels
	// are stored in a pitch of 104.
	pic.w = 101;
	pic.h = 7;
	pic.pixels.clear();
	for (int y = 0; y < pic.h; ++y) {
		for (int x = 0; x < pic.w; ++x) {
			pic.pixels.push_back((uint8_t)(1 + (x + 13 * y) % 250));
		}
	}
	// Same size as the bag picture but filled with 3, so loading it would overwrite the bag's rows
	// if they still lay in a shared buffer.
	kit::Picture scene = pic;
	std::fill(scene.pixels.begin(), scene.pixels.end(), 3);
	rig.writeFile("..\\wgp\\scene.wgp", kit::writeWgp(scene));
	EXPECT_EQ(load(files), "");
	const SceneBitmap &bag = g->_bagBackgroundImage;
	// The bitmap holds its last column and row, not its counts: 101 by 7 gives 100 and 6.
	EXPECT_EQ(bag.w, 100);
	EXPECT_EQ(bag.h, 6);
	EXPECT_EQ(bag.pitch, 104);
	ASSERT_NE(bag.bits, nullptr);
	EXPECT_NE(bag.bits, g->_bitmapBuffer1.bits);

	// Loaded after the common images, as a scene is; the rows compared below must have survived
	// it.
	g->loadWGP("..\\wgp\\scene.wgp");
	for (int y = 0; y < pic.h; ++y) {
		// Stored rows are bottom-up.
		const uint8 *row = bag.bits + (pic.h - 1 - y) * bag.pitch;
		// Compares the 101 pixels of the row and leaves out its three padding bytes. Screen row 0
		// is found at 6 * 104 = 624.
		EXPECT_EQ(std::vector<uint8_t>(row, row + pic.w), std::vector<uint8_t>(&pic.pixels[y * pic.w], &pic.pixels[(y + 1) * pic.w])) << "row " << y;
	}
}

// The second call must find nothing left to free. The rig's destructor unloads too, so a test that
// has already unloaded depends on this.
TEST_F(CommonImages, UnloadingTwiceIsHarmless) {
	EXPECT_EQ(load(distinctFiles(false)), "");
	ASSERT_NE(g->_corvaneSprData, nullptr);
	g->unloadCommonSprites();
	EXPECT_EQ(g->_corvaneOvrData, nullptr);
	EXPECT_EQ(g->_corvaneOvrDataSize, 0u);
	EXPECT_EQ(g->_bagBackgroundImage.bits, nullptr);
	EXPECT_EQ(g->_bagBackgroundImage.w, 0);
	EXPECT_TRUE(noStatusImage());
	g->unloadCommonSprites();
	EXPECT_TRUE(noStatusImage());
}

// Random pixels do not pack: the file grows past the buffer it is read into.
kit::Image noise(int w, int h) {
	// A fixed seed gives the same pixels, and so the same file size, on each run.
	std::mt19937 rnd(7);
	kit::Image img = kit::solidImage(w, h, 1);
	for (uint8_t &p : img.pixels) {
		p = (uint8_t)(1 + rnd() % 255);
	}
	return img;
}

// What goes wrong with a file, what is reported, and which images are left out.
struct Fault {
	const char *what;
	// Applied to a complete set of files before the Game starts. A plain function pointer is
	// enough, since the lambdas in the table capture nothing.
	void (*damage)(CommonRig &rig);
	// Null where only the presence of an error is checked and not its wording.
	const char *report; // the whole of standard error
	bool overlay, picture, chain; // what is still loaded
};

std::vector<uint8_t> readGameFile(CommonRig &rig, const char *name) {
	return kit::readFileBytes(rig.path(name));
}

// The chain's stream header announces `size` bytes; the chain itself is whole.
template <uint32_t size>
void announceChainSize(CommonRig &rig) {
	std::vector<uint8_t> spr = readGameFile(rig, "..\\corvane.spr");
	// The announced size is the 32-bit little-endian value at bytes 2 to 5. It is a template
	// argument so that each size yields a plain function that fits Fault::damage.
	WRITE_LE_UINT32(&spr[2], size);
	rig.writeFile("..\\corvane.spr", spr);
}

// Each row spoils one of the three files, so exactly one of its last three flags is false. The
// sizes in the messages follow from the damage: a 300x300 overlay expands to 4 + 90000 = 90004
// bytes, and 0x7FFFFF00 is 2147483392.
const Fault kFaults[] = {
	{ "no corvane.ovr", [](CommonRig &rig) { std::filesystem::remove(rig.path("..\\corvane.ovr")); },
		"ERROR: Unable to open '..\\corvane.ovr'!\n"
		"the engine shows it as the banner of a lost game in the full version (the common files' overlay, qxkit common); it is looked for as 'corvane.ovr' in the data directory, letter case aside\n", false, true, true },
	{ "no corvane.wgp", [](CommonRig &rig) { std::filesystem::remove(rig.path("..\\corvane.wgp")); },
		"ERROR: Unable to open '..\\corvane.wgp'!\n"
		"the engine draws the bag panel on it (the common files' picture, qxkit common); it is looked for as 'corvane.wgp' in the data directory, letter case aside\n", true, false, true },
	{ "no corvane.spr", [](CommonRig &rig) { std::filesystem::remove(rig.path("..\\corvane.spr")); },
		"ERROR: Unable to open '..\\corvane.spr'!\n"
		"the engine draws the bag and status images from it (the common files' groups, qxkit common); it is looked for as 'corvane.spr' in the data directory, letter case aside\n", true, true, false },
	{ "a bag picture that is no picture", [](CommonRig &rig) { rig.writeFile("..\\corvane.wgp", { 'X', 'X', 0, 0 }); },
		"ERROR: Invalid wgp format 5858!\n'..\\corvane.wgp' begins with the bytes 58 58: a picture begins with \"WP\" (qxkit wgp) or \"BM\" "
		"(qxkit bmp), both made from an indexed-colour PNG file\n", true, false, true },
	{ "an overlay of two bytes", [](CommonRig &rig) { rig.writeFile("..\\corvane.ovr", { 0, 0 }); },
		"ERROR: The image of the game-over overlay is shorter than its stream header announces!\n", false, true, true },
	{ "an overlay too large to draw", [](CommonRig &rig) { rig.writeFile("..\\corvane.ovr", kit::writePackedImage(kit::solidImage(300, 300, 5))); },
		"ERROR: The image of the game-over overlay expands to 90004 bytes, more than the 65535-byte decode buffer!\n", false, true, true },
	{ "the demo's chain for the full version",
		[](CommonRig &rig) { rig.writeFile("..\\corvane.spr", kit::writeCommonSpr(kit::sampleCommonFiles(true).images, true)); },
		"ERROR: '..\\corvane.spr' holds 171 of the 182 images of the full version!\n", true, true, false },
	{ "a chain cut short",
		[](CommonRig &rig) {
			std::vector<uint8_t> spr = readGameFile(rig, "..\\corvane.spr");
			// The header keeps its old size, so the stream runs out before the announced length is
			// reached.
			spr.resize(spr.size() - 16);
			rig.writeFile("..\\corvane.spr", spr);
		},
		"ERROR: '..\\corvane.spr' is shorter than its stream header announces!\n", true, true, false },
	{ "a stream that expands past its announced size", announceChainSize<100>, nullptr, true, true, false },
	{ "a stream header announcing 2 GB", announceChainSize<0x7FFFFF00>,
		"ERROR: '..\\corvane.spr' announces 2147483392 bytes, more than its stream can hold!\n", true, true, false },
	{ "a stream header announcing 4 GB", announceChainSize<0xFFFFFFF0>,
		"ERROR: '..\\corvane.spr' announces 4294967280 bytes, more than its stream can hold!\n", true, true, false },
};

TEST_F(CommonImages, ADamagedOrMissingFileIsReportedAndLeavesOnlyItsImagesOut) {
	for (const Fault &f : kFaults) {
		SCOPED_TRACE(f.what);
		// A fresh rig for each fault, so that neither damaged files nor loaded images carry over
		// to the next one. The fixture's own rig stays unstarted.
		CommonRig local;
		local.writeCommonFiles(distinctFiles(false));
		// After the files are written, so there is something to damage, and before the start, so
		// that the Game never sees them whole.
		f.damage(local);
		local.start(false);
		testing::internal::CaptureStderr();
		local.g->loadCommonSprites();
		const std::string err = testing::internal::GetCapturedStderr();
		if (f.report) {
			EXPECT_EQ(err, f.report);
		} else {
			EXPECT_NE(err.find("ERROR: "), std::string::npos) << "reported";
		}
		EXPECT_EQ(local.g->_corvaneOvrData != nullptr, f.overlay);
		// The size has to agree with the pointer: a refused overlay leaves both cleared.
		EXPECT_EQ(local.g->_corvaneOvrDataSize != 0, f.overlay);
		EXPECT_EQ(local.g->_bagBackgroundImage.bits != nullptr, f.picture);
		EXPECT_EQ(local.g->_corvaneSprData != nullptr, f.chain);
		// The panel, the first action icon and the last weapon area sample the chain's tables: a
		// faulty chain must leave none of them set, not just those past the fault.
		EXPECT_EQ(local.g->_lifeBarImage != nullptr, f.chain);
		EXPECT_EQ(local.g->_corvaneSprDataTable[0] != nullptr, f.chain);
		EXPECT_EQ(local.g->_bagWeaponAreaBlinkImageTable[9] != nullptr, f.chain);
	}
}

TEST_F(CommonImages, AChainLargerThanTheBufferIsRefusedUnread) {
	kit::CommonFiles files = kit::sampleCommonFiles(false);
	// 260 * 260 = 67600 random pixels, already more than the 65535 bytes available before packing
	// is considered.
	files.images.weaponIcons[0] = noise(260, 260);
	const std::vector<uint8_t> spr = kit::writeCommonSpr(files.images, false);
	// Guards the premise of the test: should the packed file ever fit, the refusal below would not
	// be what is tested.
	ASSERT_GT(spr.size(), 65535u);
	rig.writeCommonFiles(files);
	const std::string err = startAndLoad(false);
	// The figure reported is the size of the packed file, not the expanded size that is given for
	// an overlay too large to draw.
	EXPECT_EQ(err, "ERROR: File '..\\corvane.spr' does not fit in its buffer (" + std::to_string(spr.size()) + " bytes, 65535 available)!\n");
	EXPECT_TRUE(noStatusImage());
}

TEST_F(CommonImages, LoadingAgainReplacesTheImages) {
	kit::CommonFiles files = distinctFiles(false);
	EXPECT_EQ(load(files), "");
	// A panel of another size also changes the length of the chain, so the second load cannot pass
	// by leaving the old data in place.
	files.images.lifeBarPanel = patternedImage(9, 4, 77);
	// The same names: the file list made at the start still finds them.
	rig.writeCommonFiles(files);
	// Called without unloading first; the second load has to replace what the first one left.
	g->loadCommonSprites();
	EXPECT_EQ(imageAt(*g, g->_lifeBarImage, chainSize(files)), files.images.lifeBarPanel);
}

TEST_F(CommonImages, TheWorkBuffersComeFirst) {
	rig.writeCommonFiles(distinctFiles(false));
	rig.start(false);
	g = rig.g;
	// Takes away the buffers that start() allocated. The rig's destructor calls deallocateTables
	// again, so it must bear a second call.
	g->deallocateTables();
	testing::internal::CaptureStderr();
	EXPECT_THROW(g->loadCommonSprites(), CheckFailure);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: _tempDecodeBuffer != 0 && _bitmapBuffer0 != 0 && _bitmapBuffer2 != 0!\n");
	// The check comes before any image field is set, so a refused load leaves nothing half done.
	EXPECT_TRUE(noStatusImage());
}

} // namespace
