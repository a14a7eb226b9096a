/*
 * Checks the common image chain, which holds the icons, life bars and bag areas in one fixed
 * order, and the files built from it. The sample images are coloured by their chain position, so a
 * pixel tells where an image belongs. The first tests compare chain positions with named roles,
 * the next ones pack the chain and read it back or walk its bytes, and the last ones save the
 * files to a directory. The full version and the demo share the order up to position 168 and part
 * from there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit_fixtures.h"

namespace {

bool exists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// The colour sampleCommonFiles gives chain position i.
uint8_t colourAt(size_t i) {
	// Colours run from 1 to 255 and leave out 0. They repeat only from position 255 on, so the 182
	// images of the longest chain all differ.
	return (uint8_t)(1 + i % 255);
}

// Chain positions of the roles, full version first, demo second.
struct Role {
	// Printed when a check on this role fails.
	const char *what;
	// A plain function pointer is enough because the lambdas in the table capture nothing. It
	// returns a reference into the CommonImages passed in, which must outlive the use.
	const kit::Image &(*get)(const kit::CommonImages &);
	size_t full;
	size_t demo;
};

// Three action icons come first, so life bar level l, frame f is at 3 + 12 * l + f: level 1 frame
// 0 gives 15 and level 10 frame 11 gives 134. The sword icon at 169 is missing from the demo,
// which moves the icon background from 170 to 169 and the panel from 171 to 170.
const Role kRoles[] = {
	{ "first action icon", [](const kit::CommonImages &c) -> const kit::Image & { return c.actionIcons[0]; }, 0, 0 },
	{ "life bar level 0 frame 11", [](const kit::CommonImages &c) -> const kit::Image & { return c.lifeBar[0][11]; }, 14, 14 },
	{ "life bar level 1 frame 0", [](const kit::CommonImages &c) -> const kit::Image & { return c.lifeBar[1][0]; }, 15, 15 },
	{ "last life bar image", [](const kit::CommonImages &c) -> const kit::Image & { return c.lifeBar[10][11]; }, 134, 134 },
	{ "bag object slot", [](const kit::CommonImages &c) -> const kit::Image & { return c.bagObjectArea[0]; }, 135, 135 },
	{ "first weapon icon", [](const kit::CommonImages &c) -> const kit::Image & { return c.weaponIcons[0]; }, 145, 145 },
	{ "ammunition row 1 count 0", [](const kit::CommonImages &c) -> const kit::Image & { return c.ammoIcons[1][0]; }, 164, 164 },
	{ "icon background", [](const kit::CommonImages &c) -> const kit::Image & { return c.iconBackground; }, 170, 169 },
	{ "life-bar panel", [](const kit::CommonImages &c) -> const kit::Image & { return c.lifeBarPanel; }, 171, 170 },
};

TEST(CommonChain, FullVersionHas182ImagesInRoleOrder) {
	const kit::CommonFiles files = kit::sampleCommonFiles(false);
	const std::vector<kit::Image> chain = kit::commonChain(files.images, false);
	// The size is asserted first because the positions below index the vector unchecked.
	ASSERT_EQ(chain.size(), 182u);
	for (const Role &r : kRoles) {
		EXPECT_EQ(r.get(files.images).pixels[0], colourAt(r.full)) << r.what;
		EXPECT_EQ(chain[r.full], r.get(files.images)) << r.what;
	}
	// The sword and the ten weapon area images are the ones the demo lacks, so they are checked
	// here and not in the shared table. 182 - 1 - 10 leaves the demo's 171.
	EXPECT_EQ(chain[169], files.images.swordIcon);
	EXPECT_EQ(chain[172], files.images.bagWeaponArea[0]);
	EXPECT_EQ(chain[181], files.images.bagWeaponArea[9]);
}

TEST(CommonChain, DemoLeavesOutTheSwordAndTheWeaponArea) {
	const kit::CommonFiles files = kit::sampleCommonFiles(true);
	const std::vector<kit::Image> chain = kit::commonChain(files.images, true);
	ASSERT_EQ(chain.size(), 171u);
	for (const Role &r : kRoles) {
		EXPECT_EQ(chain[r.demo], r.get(files.images)) << r.what;
		EXPECT_EQ(chain[r.demo].pixels[0], colourAt(r.demo)) << r.what;
	}
}

TEST(CommonChain, ReadsBackToItsRolesForBothVersions) {
	for (bool demo : { false, true }) {
		const kit::CommonFiles files = kit::sampleCommonFiles(demo);
		const Bytes spr = kit::writeCommonSpr(files.images, demo);
		// Starts as the wrong answer, so the check below passes only if commonImagesOf really sets
		// it.
		bool readDemo = !demo;
		const kit::CommonImages back = kit::commonImagesOf(kit::readPackedImages(spr.data(), spr.size()), &readDemo);
		EXPECT_EQ(readDemo, demo);
		EXPECT_EQ(kit::commonChain(back, demo), kit::commonChain(files.images, demo));
	}
	// 170 images fit neither version, being one short of the demo's 171, so the chain cannot be
	// given roles.
	EXPECT_THROW(kit::commonImagesOf(std::vector<kit::Image>(170), nullptr), kit::KitError);
}

// The engine walks the chain by the stored sizes alone, from the stream two bytes in.
TEST(CommonSpr, ImagesFollowEachOtherByTheirStoredSizes) {
	const kit::CommonFiles files = kit::sampleCommonFiles(false);
	const Bytes spr = kit::writeCommonSpr(files.images, false);
	EXPECT_LE(spr.size(), 65535u);
	const Bytes data = engineExpand(spr, 2, spr.size() - 2);
	// The stream's header opens with its output size, which here lies at offset 2 of the file.
	EXPECT_EQ(le32(spr, 2), data.size());
	size_t p = 0;
	for (size_t i = 0; i < 182; ++i) {
		// Keeps the two sizes and the first pixel inside the data before they are read.
		ASSERT_LT(p + 4, data.size()) << "image " << i;
		// Sizes are stored less one, so a stored 39 and 29 mean 40x30, and the next image starts 4
		// + 1200 bytes further on.
		const size_t w = le16(data, p) + 1, h = le16(data, p + 2) + 1;
		EXPECT_EQ(data[p + 4], colourAt(i)) << "image " << i;
		p += 4 + w * h;
	}
	// The last image must end exactly where the data ends, with nothing left over.
	EXPECT_EQ(p, data.size());
}

TEST(CommonFiles, FullVersionWritesOverlayPictureAndChainAtTheDataRoot) {
	TempDir dir;
	const kit::CommonFiles files = kit::sampleCommonFiles(false);
	ASSERT_TRUE(kit::saveCommonFiles(dir.path, files));
	const Bytes ovr = kit::readFileBytes(dir.file("corvane.ovr"));
	EXPECT_EQ(kit::readPackedImages(ovr.data(), ovr.size()), std::vector<kit::Image>(1, files.overlay));
	const Bytes wgp = kit::readFileBytes(dir.file("corvane.wgp"));
	EXPECT_EQ(kit::readPictureFile(wgp.data(), wgp.size()).picture.pixels, files.bagPicture.pixels);
	const Bytes spr = kit::readFileBytes(dir.file("corvane.spr"));
	EXPECT_EQ(spr, kit::writeCommonSpr(files.images, false));
}

TEST(CommonFiles, DemoHasNoOverlayFile) {
	TempDir dir;
	ASSERT_TRUE(kit::saveCommonFiles(dir.path, kit::sampleCommonFiles(true)));
	EXPECT_FALSE(exists(dir.file("corvane.ovr")));
	EXPECT_TRUE(exists(dir.file("corvane.wgp")));
	EXPECT_TRUE(exists(dir.file("corvane.spr")));
}

TEST(CommonFiles, ChainTooLargeForTheEnginesBufferIsAProblem) {
	kit::CommonFiles files = kit::sampleCommonFiles(false);
	// The untouched sample has no problems, so the one found below comes from the noise.
	EXPECT_TRUE(kit::commonFilesProblems(files).empty());
	kit::Image noise = patternImage(250, 250);
	uint32_t seed = 7;
	for (uint8_t &p : noise.pixels) {
		// A fixed seed gives the same noise on each run. The unsigned product wraps by definition,
		// and the pixel is taken from bits 16 to 23 because the low bits of such a generator
		// repeat quickly.
		seed = seed * 1103515245 + 12345;
		p = (uint8_t)(seed >> 16);
	}
	// 250 * 250 = 62500 pixels that hardly pack leave about 3000 bytes of the 65535 for the other
	// 181 images.
	files.images.lifeBarPanel = noise;
	const std::vector<std::string> problems = kit::commonFilesProblems(files);
	ASSERT_EQ(problems.size(), 1u);
	EXPECT_NE(problems[0].find("65535-byte buffer"), std::string::npos) << problems[0];
}

TEST(DataPath, GameNamesLandWhereTheEngineLooksForThem) {
	EXPECT_EQ(kit::dataPath("/d", "..\\wgp\\frame.spr"), "/d/wgp/frame.spr");
	EXPECT_EQ(kit::dataPath("/d", "..\\corvane.ovr"), "/d/corvane.ovr");
	EXPECT_EQ(kit::dataPath("/d", "PIC4.SCN"), "/d/SCN/PIC4.SCN");
}

} // namespace
