/*
 * Checks the parsers that turn the kit's text sources into sprite sets, animations and common
 * image files. Each parser takes the text, the name to show in messages and the directory that
 * relative file names start from; the load functions take a path instead. Good sources are
 * compared field by field with values built by hand, and bad ones must throw a KitError whose
 * message gives the source name and line. The last test carries the sample sources on through the
 * writers and readers, so that parsed data is also shown to survive as a file.
 */
#include <gtest/gtest.h>

#include "kit_fixtures.h"

namespace {

// The message of the KitError that parse() throws, or "" when it throws none.
template<typename Parse>
std::string failureOf(Parse parse) {
	// Only KitError is turned into text; another exception type escapes and fails the test. When
	// nothing is thrown the result is empty, which contains none of the expected messages, so an
	// accepted mistake fails as well.
	try {
		parse();
	} catch (const kit::KitError &e) {
		return e.what();
	}
	return "";
}

TEST(SpriteSource, SuccessorsDefaultToTheFollowingFrameAndLoop) {
	TempDir dir;
	kit::writePng(dir.file("sheet.png"), patternPicture(6, 2));
	// The first motion mixes frames with and without a NEXT value; the second takes its frames
	// from a sheet. A 6x2 sheet cut into 2x2 cells gives 3 frames, which all share the anchor 7,8.
	const kit::SpriteSet set = kit::parseSpriteSource(
		"# two motions\n"
		"motion\n"
		"frame solid:2x3:5 1 -2\n"
		"frame sheet.png 4 5 0\n"
		"frame solid:1x1:9 0 0\n"
		"motion\n"
		"frames sheet.png 2 2 7 8\n",
		"hero.txt", dir.path);
	ASSERT_EQ(set.motions.size(), 2u);
	const std::vector<kit::Frame> &a = set.motions[0].frames;
	ASSERT_EQ(a.size(), 3u);
	EXPECT_EQ(a[0].image, kit::solidImage(2, 3, 5));
	EXPECT_EQ(a[0].xPos, 1);
	EXPECT_EQ(a[0].yPos, -2);
	// With no NEXT given, frame 0 leads to frame 1. The successor is an index within the motion,
	// counted from 0.
	EXPECT_EQ(a[0].nextFrame, 1);
	EXPECT_EQ(a[1].nextFrame, 0) << "explicit successor";
	EXPECT_EQ(a[1].image, patternImage(6, 2));
	EXPECT_EQ(a[2].nextFrame, 0) << "the last frame loops to the first";
	const std::vector<kit::Frame> &b = set.motions[1].frames;
	ASSERT_EQ(b.size(), 3u);
	EXPECT_EQ(b[2].image, kit::cutSheet(patternImage(6, 2), 2, 2)[2]);
	EXPECT_EQ(b[2].xPos, 7);
	// Frames cut from a sheet are chained like single ones: 0 to 1, 1 to 2, and the last back to
	// 0.
	EXPECT_EQ(b[1].nextFrame, 2);
	EXPECT_EQ(b[2].nextFrame, 0);
}

TEST(SpriteSource, MistakesNameTheFileAndLine) {
	struct Case {
		const char *text;
		const char *expected;
	};
	// Line numbers count blank lines too, as the third and fourth cases show. A motion without
	// frames is noticed later, at the next motion or at the end of the text, but is blamed on its
	// own 'motion' line. The value 40000 does not fit a signed 16-bit anchor, and a sheet 5 pixels
	// wide cannot be cut into cells of 2.
	const Case cases[] = {
		{ "frame solid:1x1:1 0 0\n", "s.txt:1: a frame must follow a 'motion' line" },
		{ "motion\nmotion\nframe solid:1x1:1 0 0\n", "s.txt:1: this motion has no frames" },
		{ "motion\nframe solid:1x1:1 0 0\nmotion\n\n", "s.txt:3: this motion has no frames" },
		{ "motion\n\nframe solid:1x1:1 0\n", "s.txt:3: expected: frame IMAGE XPOS YPOS [NEXT]" },
		{ "motion\nframe solid:1x1:1 0 40000\n", "s.txt:2: yPos: 40000 is outside -32768 to 32767" },
		{ "motion\nframe missing.png 0 0\n", "s.txt:2: cannot open" },
		{ "motion\nframes solid:5x2:1 2 2 0 0\n", "s.txt:2: a sheet of 5x2 pixels" },
		{ "motions\n", "s.txt:1: unknown line 'motions'" },
		{ "motion\nframe \"solid:1x1:1 0 0\n", "s.txt:2: a quoted name is not closed" },
	};
	for (const Case &c : cases) {
		// The directory does not exist, so the case that names a PNG fails on opening it; solid
		// images need no file and are unaffected.
		const std::string msg = failureOf([&] { kit::parseSpriteSource(c.text, "s.txt", "/nonexistent"); });
		EXPECT_NE(msg.find(c.expected), std::string::npos) << c.text << " gave: " << msg;
	}
}

TEST(AnimationSource, EveryLineReachesItsField) {
	// The box line mixes number styles on purpose: 010 must read as 10, 0x10 as 16 and -0x6 as -6.
	// One sound name is quoted because it holds a space, and backslashes must come through as they
	// are, not as escapes.
	const kit::Animation a = kit::parseAnimationSource(
		"spr HERO.SPR\n"
		"wgp ..\\wgp\\room.wgp   # backslashes stay\n"
		"speed 80\n"
		"sound ..\\wav\\a.wav\n"
		"sound \"..\\wav\\with space.wav\"\n"
		"box 2 1 -3 010 0x10 -0x6\n"
		"motion-offset 7\n"
		"object HERO\n"
		"\tclass PLAYER\n"
		"\tmode 2 5\n"
		"\tposition 10 -1\n"
		"\tz 3\n"
		"\tflip 2\n"
		"\tframe 1\n"
		"\tmotion 4\n"
		"\tvar 9 -2\n"
		"\ttag 7000 1 2\n"
		"end\n"
		"object DOOR\n"
		"end\n"
		"script\n"
		"statement door   # the assembler's own lines\n"
		"    if self_is \"DOOR\"\n"
		"    do x self += 4\n"
		"endscript\n",
		"hero.mov.txt", "");
	EXPECT_EQ(a.sprName, "HERO.SPR");
	EXPECT_EQ(a.wgpName, "..\\wgp\\room.wgp");
	EXPECT_EQ(a.speed, 80);
	EXPECT_EQ(a.sounds, (std::vector<std::string>{ "..\\wav\\a.wav", "..\\wav\\with space.wav" }));
	ASSERT_EQ(a.boxes.size(), 1u);
	EXPECT_EQ(a.boxes[0].set, 2);
	EXPECT_EQ(a.boxes[0].state, 1);
	EXPECT_EQ(a.boxes[0].x1, -3);
	EXPECT_EQ(a.boxes[0].y1, 10) << "a leading zero is not octal";
	EXPECT_EQ(a.boxes[0].x2, 16);
	EXPECT_EQ(a.boxes[0].y2, -6);
	EXPECT_EQ(a.motionOffset, 7);
	ASSERT_EQ(a.objects.size(), 2u);
	// The expected object is built by hand and compared as a whole, so a line stored in the wrong
	// field shows up in two places.
	kit::MovObject hero;
	hero.name = "HERO";
	hero.className = "PLAYER";
	hero.mode = 2;
	hero.modeRndMul = 5;
	hero.x = 10;
	hero.y = 0xFFFF; // negative words keep their 16-bit pattern
	hero.z = 3;
	hero.flip = 2;
	hero.frame = 1;
	hero.motion = 4;
	// The variable's value -2 is kept as its 16-bit pattern, 65536 - 2 = 0xFFFE.
	hero.vars = { { 9, 0xFFFE } };
	hero.rawTags = { { 7000, { 1, 2 } } };
	expectSameObject(hero, a.objects[0]);
	EXPECT_EQ(a.objects[1].name, "DOOR");
	// DOOR has no mode line, so its mode must stay unset, which is different from a mode of 0.
	EXPECT_FALSE(a.objects[1].mode.has_value());

	std::vector<uint8_t> expected;
	std::string err;
	// The same statement is assembled directly, with other indentation and no comment. Equal bytes
	// show that the parser passes the script block on intact and that layout does not reach the
	// output.
	ASSERT_TRUE(kit::assembleScript("statement door\n if self_is \"DOOR\"\n do x self += 4\n", "x", expected, err)) << err;
	EXPECT_EQ(a.script, expected);
	EXPECT_EQ(kit::countScriptStatements(a.script.data(), a.script.size()), 1u);
}

TEST(AnimationSource, ScriptFilesAreAssembledOrTakenAsBytes) {
	TempDir dir;
	ASSERT_TRUE(kit::saveBytes(dir.file("s.qxs"), bytesOf("statement a\n do x self += 1\n")));
	ASSERT_TRUE(kit::saveBytes(dir.file("s.bin"), Bytes{ 1, 2, 3 }));
	// A script line with a file name assembles that file, while script-bytes further down takes
	// the content unchanged: 1, 2, 3 stay 1, 2, 3. Both names are looked up in the directory given
	// as the last argument.
	const kit::Animation assembled = kit::parseAnimationSource("spr A\nwgp B\nscript s.qxs\n", "a.txt", dir.path);
	std::vector<uint8_t> expected;
	std::string err;
	ASSERT_TRUE(kit::assembleScript("statement a\n do x self += 1\n", "x", expected, err)) << err;
	EXPECT_EQ(assembled.script, expected);
	EXPECT_EQ(kit::parseAnimationSource("spr A\nwgp B\nscript-bytes s.bin\n", "a.txt", dir.path).script, (Bytes{ 1, 2, 3 }));
}

TEST(AnimationSource, MistakesNameTheFileAndLine) {
	struct Case {
		const char *text;
		const char *expected;
	};
	const Case cases[] = {
		{ "wgp B\n", "a.txt:1: an animation needs both its 'spr' and its 'wgp' line" },
		{ "spr A\nwgp B\nobject X\nz 1\n", "a.txt:3: object 'X' has no 'end' line" },
		{ "spr A\nwgp B\nobject X\nmode 2\nend\n", "a.txt:4: mode 2 needs its random multiplier" },
		{ "spr A\nwgp B\nobject X\nmode 1 3\nend\n", "a.txt:4: only mode 2 takes a random multiplier" },
		{ "spr A\nwgp B\nobject X\nsize 1\nend\n", "a.txt:4: unknown object line 'size'" },
		{ "spr A\nwgp B\nbox 1 0 0 0 0\n", "a.txt:3: expected: box SET STATE X1 Y1 X2 Y2" },
		{ "spr A\nwgp B\nbox 1 256 0 0 0 0\n", "a.txt:3: box state: 256 is outside 0 to 255" },
		{ "spr A\nwgp B\nspeed fast\n", "a.txt:3: speed: 'fast' is not a number" },
		{ "spr A\nwgp B\nscript\nstatement a\n", "a.txt:3: the script has no 'endscript' line" },
		{ "spr A\nwgp B\nscript\nstatement a\n do nothing_at_all\nendscript\n", "a.txt:6: script: a.txt:5: expected an operator mnemonic" },
		{ "spr A\nwgp B\nscript-bytes a.bin\nscript-bytes a.bin\n", "a.txt:3: cannot open" },
	};
	for (const Case &c : cases) {
		const std::string msg = failureOf([&] { kit::parseAnimationSource(c.text, "a.txt", "/nonexistent"); });
		EXPECT_NE(msg.find(c.expected), std::string::npos) << c.text << " gave: " << msg;
	}
}

// Each group is checked by the solid colour expected at a chosen place, often a late index, so an
// image that landed in the wrong slot would show a different colour or size.
TEST(CommonSource, GroupsFillTheirRolesFromSheetsAndSingleImages) {
	const kit::CommonFiles files = kit::loadCommonSource(sampleSource("common-full.txt"));
	EXPECT_FALSE(files.demo);
	EXPECT_EQ(files.overlay, kit::solidImage(40, 20, 250));
	EXPECT_EQ(files.images.actionIcons[2], kit::solidImage(22, 22, 3));
	// The group has 132 images, 11 rows of 12, so [10][11] is the last of them and proves that the
	// whole group was filled in order.
	EXPECT_EQ(files.images.lifeBar[10][11], kit::solidImage(16, 6, 40));
	EXPECT_EQ(files.images.ammoIcons[1][4], kit::solidImage(10, 8, 80));
	EXPECT_EQ(files.images.bagWeaponArea[9], kit::solidImage(40, 30, 93));
	EXPECT_EQ(files.bagPicture.w, 32);
	// The full chain holds 182 images, and a complete source must leave no problems to report.
	EXPECT_EQ(kit::commonChain(files.images, false).size(), 182u);
	EXPECT_TRUE(kit::commonFilesProblems(files).empty());

	const kit::CommonFiles demo = kit::loadCommonSource(sampleSource("common-demo.txt"));
	EXPECT_TRUE(demo.demo);
	EXPECT_EQ(demo.images.actionIcons[1], kit::solidImage(22, 22, 1));
}

TEST(CommonSource, MissingAndForbiddenGroupsAreRefused) {
	const std::string pic = "picture " + sampleSource("bag.png") + "\n";
	struct Case {
		std::string text;
		const char *expected;
	};
	// The sheet cases depend on the cell count: 44x22 in cells of 22x22 gives 2 action icons, one
	// short, while 66x22 gives the 3 needed, so the check moves on to the life bar, which has
	// none. The version decides which groups are allowed, which is why it must come first.
	const Case cases[] = {
		{ "version demo\nsword-icon solid:1x1:1\n", "c.txt:2: the demo has no sword-icon" },
		{ "version demo\noverlay solid:1x1:1\n", "c.txt:2: the demo has no game-over overlay" },
		{ "overlay solid:1x1:1\nversion demo\n", "c.txt:2: 'version' must be the first line" },
		{ "version beta\n", "c.txt:1: the version is 'full' or 'demo'" },
		{ "version demo\n", "c.txt:1: the bag picture ('picture') is missing" },
		// A missing line is blamed on the line that asks for it: the version
		// line, else the picture's; a short group on its own last line.
		{ "# the bag\n" + pic, "c.txt:2: the full version needs its game-over overlay" },
		{ "# the bag\nversion full\n" + pic, "c.txt:2: the full version needs its game-over overlay" },
		{ "version demo\n" + pic + "action-icons solid:44x22:1 22 22\n# more\n", "c.txt:3: action-icons has 2 images, it needs 3" },
		{ "version demo\n" + pic + "action-icons solid:1x1:1\nlife-bar solid:1x1:1\n", "c.txt:3: action-icons has 1 images" },
		{ "version demo\n" + pic + "action-icons solid:66x22:1 22 22\n", "c.txt:3: life-bar has 0 images, it needs 132" },
		{ "version demo\n" + pic + "life-bar solid:2x2:1 2\n", "c.txt:3: a sheet needs both its cell width and its cell height" },
		{ "version demo\n" + pic + "lifebar solid:2x2:1\n", "c.txt:3: unknown line 'lifebar'" },
	};
	for (const Case &c : cases) {
		const std::string msg = failureOf([&] { kit::parseCommonSource(c.text, "c.txt", ""); });
		EXPECT_NE(msg.find(c.expected), std::string::npos) << c.text << " gave: " << msg;
	}
}

TEST(SampleSources, BuildIntoFilesThatReadBack) {
	// Parsing alone does not prove that the engine's limits are kept, so the problem list must be
	// empty before the set is written and read back.
	const kit::SpriteSet set = kit::loadSpriteSource(sampleSource("hero.spr.txt"));
	EXPECT_TRUE(kit::spriteSetProblems(set).empty());
	const Bytes spr = kit::writeSpr(set);
	EXPECT_EQ(kit::readSprFile(spr.data(), spr.size()).motions.size(), 2u);

	const kit::Animation anim = kit::loadAnimationSource(sampleSource("hero.mov.txt"));
	EXPECT_TRUE(kit::animationProblems(anim).empty());
	const Bytes mov = kit::writeMov(anim);
	// The reader works on the bytes just written, so the names and the statement count have passed
	// through both writer and reader.
	const kit::MovFile f = kit::readMovFile(mov.data(), mov.size());
	EXPECT_EQ(f.sprName, "hero.spr");
	ASSERT_EQ(f.objects.size(), 1u);
	EXPECT_EQ(f.objects[0].name, "HERO");
	EXPECT_EQ(kit::countScriptStatements(f.script.data(), f.script.size()), 1u);
}

} // namespace
