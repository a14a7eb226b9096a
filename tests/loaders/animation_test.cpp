/*
 * Runs Game::loadMOV on animation files built with the kit and checks what it leaves in the scene
 * tables. A test writes its files into a MovWorld, calls start() for the Game, sets up any table
 * entries that matter, loads, and then reads the tables. Successful loads are checked for where
 * objects, motions, sounds, boxes and scripts land, also behind entries already there. Refused
 * loads must throw CheckFailure, explain themselves on stderr and leave the counts as they were,
 * which is checked by comparing SceneCounts taken before and after.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <gtest/gtest.h>
#include "loaders_world.h"

namespace fs = std::filesystem;

namespace {

const char *const kBackground = "..\\wgp\\bg.wgp";

// A world with the background and animation "..\mov\<name>.mov" for each
// given animation, whose sprite set "<name>.spr" has the given motions.
struct MovWorld : LoaderWorld {
	MovWorld() {
		writeWgp(kBackground, patternPicture(32, 16));
	}
	// Each entry in motions stands for one motion, so { 2, 1 } adds two. The sprite set goes into
	// the same directory as the animation, under the name the animation carries, because that is
	// where loadMOV looks for it.
	void add(const std::string &name, const kit::Animation &anim, const std::vector<int> &motions = { 1 }) {
		writeMov("..\\mov\\" + name + ".mov", anim);
		writeSpr("..\\mov\\" + anim.sprName, spriteSet(motions));
	}
};

// Packs words one after another, so that a test can spell out a section by hand, including ones a
// regular kit::Animation would not produce.
std::vector<uint8_t> u16Bytes(std::initializer_list<unsigned> words) {
	kit::ByteWriter out;
	for (unsigned w : words) {
		out.u16(w);
	}
	return out.bytes;
}

TEST(LoadMov, ObjectWithoutTagsStartsFromZeroAtTheNextMotion) {
	MovWorld world;
	// Animation a brings two motions, 0 and 1, and one object, so B1 lands in object slot 1 and
	// its first motion is 2.
	world.add("a", animation("a.spr", { object("A1") }), { 2, 1 });
	world.add("b", animation("b.spr", { object("B1") }));
	Game &g = world.start();
	g.loadMOV("..\\mov\\a.mov");
	// Leftovers of an earlier scene in the slot the next object takes.
	SceneObject *so = &g._sceneObjectsTable[1];
	// Any 16-bit field the loader forgets to reset would read 0x5555, not 0.
	memset(so, 0x55, sizeof(*so));
	g.loadMOV("..\\mov\\b.mov");
	ASSERT_EQ(g._sceneObjectsCount, 2);
	EXPECT_STREQ(so->name, "B1");
	EXPECT_EQ(so->motionInit, 2);
	const int16 zeroed[] = { so->xInit, so->yInit, so->zInit, so->flipInit, so->motionNum, so->motionFrameNum, so->mode, so->statePrev, so->state };
	for (int16 v : zeroed) {
		EXPECT_EQ(v, 0);
	}
}

TEST(LoadMov, TagsSetTheFieldsTheyName) {
	kit::MovObject plain = object("P");
	// No multiplier is given here, because mode 1 does not have one; mode 2 below does.
	plain.mode = 1;
	plain.z = 7;
	kit::MovObject random = object("R");
	random.mode = 2;
	random.modeRndMul = 9;
	random.z = 8;
	kit::MovObject placed = object("Q");
	placed.className = "Door";
	placed.x = 100;
	// The word 65535 is read into a signed field and becomes -1.
	placed.y = 65535;
	placed.flip = 2;
	placed.frame = 1;
	placed.motion = 1;
	placed.vars = { { 0, 11 }, { 9, 12 } };
	kit::MovObject zero = object("Z");
	// A stored 0 is not the same as an absent tag: the loader subtracts 1 and gets -1, while an
	// object without these tags gets 0.
	zero.frame = 0;
	zero.motion = 0;
	MovWorld world;
	world.add("a", animation("a.spr", { plain, random, placed, zero }));
	Game &g = world.start();
	// This value must survive the load, which shows that a mode 1 object does not write its
	// multiplier.
	g._sceneObjectsTable[0].modeRndMul = 77;
	g.loadMOV("..\\mov\\a.mov");
	ASSERT_EQ(g._sceneObjectsCount, 4);
	const SceneObject *so = g._sceneObjectsTable;
	// Mode 1 reads one value: the depth after it is still read as a tag.
	EXPECT_EQ(so[0].mode, 1);
	EXPECT_EQ(so[0].modeRndMul, 77);
	EXPECT_EQ(so[0].zInit, 7);
	EXPECT_EQ(so[1].mode, 2);
	EXPECT_EQ(so[1].modeRndMul, 9);
	EXPECT_EQ(so[1].zInit, 8);
	EXPECT_STREQ(so[2].className, "Door");
	EXPECT_EQ(so[2].xInit, 100);
	EXPECT_EQ(so[2].yInit, -1);
	EXPECT_EQ(so[2].flipInit, 2);
	// The file counts frames and motions from 1.
	EXPECT_EQ(so[2].motionFrameNum, 0);
	EXPECT_EQ(so[2].motionNum, 0);
	EXPECT_EQ(so[2].varsTable[0], 11);
	EXPECT_EQ(so[2].varsTable[9], 12);
	EXPECT_EQ(so[3].motionFrameNum, -1);
	EXPECT_EQ(so[3].motionNum, -1);
}

TEST(LoadMov, FirstAnimationOfAnEmptySceneBringsThePictureAndClearsTheTables) {
	MovWorld world;
	world.add("a", animation("a.spr", { object("A1") }), { 2 });
	Game &g = world.start();
	for (int i = 0; i < Game::NUM_SCENE_OBJECTS; ++i) {
		// Every slot is marked, not just the one A1 takes, so the loop at the end shows that the
		// whole table was cleared.
		g._sceneObjectsTable[i].varsTable[3] = 5;
	}
	g._sceneObjectsCount = 7;
	// With state 0 the load counts as the first of a scene: the picture is read, the tables are
	// cleared and the count of 7 is dropped, so A1 becomes the only object. The load leaves state
	// 2 behind.
	g._loadDataState = 0;
	g.loadMOV("..\\mov\\a.mov");
	EXPECT_STREQ(g._currentSceneWgp, kBackground);
	// The buffer keeps the width less one, so the 32 pixel wide background gives 31.
	EXPECT_EQ(g._bitmapBuffer1.w, 31);
	EXPECT_EQ(g._sceneObjectsCount, 1);
	EXPECT_EQ(g._loadDataState, 2);
	for (int i = 0; i < Game::NUM_SCENE_OBJECTS; ++i) {
		ASSERT_EQ(g._sceneObjectsTable[i].varsTable[3], 0) << "object " << i;
	}
}

TEST(LoadMov, LaterAnimationIgnoresItsPictureAndAppends) {
	MovWorld world;
	world.add("a", animation("a.spr", { object("A1") }), { 2, 1 });
	// This picture has no file. The load still has to succeed, because by then the first animation
	// has supplied the picture and the state is no longer 0.
	world.add("b", animation("b.spr", { object("B1") }, "..\\wgp\\missing.wgp"));
	Game &g = world.start();
	g._loadDataState = 0;
	g.loadMOV("..\\mov\\a.mov");
	g.loadMOV("..\\mov\\b.mov");
	ASSERT_EQ(g._animationsCount, 2);
	EXPECT_STREQ(g._currentSceneWgp, kBackground);
	const SceneAnimation &first = g._animationsTable[0];
	const SceneAnimation &second = g._animationsTable[1];
	EXPECT_EQ(second.firstObjectIndex, 1);
	EXPECT_EQ(second.objectsCount, 1);
	EXPECT_EQ(second.firstMotionIndex, 2);
	EXPECT_EQ(g._sceneObjectsTable[1].motionInit, first.firstMotionIndex + first.motionsCount);
	// Motion 2 is the first one after the two of a.mov, and it must point back to animation 1, its
	// owner.
	EXPECT_EQ(g._sceneObjectMotionsTable[2].animNum, 1);
}

TEST(LoadMov, NameIsKeptInLowerCase) {
	MovWorld world;
	world.add("big", animation("BIG.SPR"));
	Game &g = world.start();
	// The file was added as big.mov, so the load has to find it in spite of the different case and
	// then store the lower-case name.
	g.loadMOV("..\\MOV\\Big.MOV");
	EXPECT_STREQ(g._animationsTable[0].name, "..\\mov\\big.mov");
}

TEST(LoadMov, SoundsBoxesScriptAndMotionOffsetAreRead) {
	kit::Animation anim = animation("a.spr");
	anim.sounds = { "..\\wav\\one.wav", "..\\wav\\two.wav" };
	kit::MovBox box;
	box.set = 3;
	box.state = 1;
	box.x1 = 10;
	box.y1 = 20;
	box.x2 = 30;
	box.y2 = -40;
	// Two equal boxes in one set take the group from the one box set up below to three.
	anim.boxes = { box, box };
	anim.motionOffset = 6;
	anim.script = { 1, 2, 3, 4, 5 };
	MovWorld world;
	world.add("a", anim);
	Game &g = world.start();
	// One sound buffer and one box count as already loaded, so the new entries have to start at
	// index 1 and not overwrite index 0.
	g._soundBuffersCount = 1;
	g._boxesCountTable[2] = 1;
	// This is the slot the first new box takes; its z is not in the file and so must keep this
	// value.
	g._boxesTable[2][1].z = 99;
	g.loadMOV("..\\mov\\a.mov");
	const SceneAnimation &sa = g._animationsTable[0];
	EXPECT_EQ(sa.firstSoundBufferIndex, 1);
	EXPECT_EQ(sa.soundBuffersCount, 2);
	EXPECT_STREQ(g._soundBuffersTable[1].filename, "..\\wav\\one.wav");
	EXPECT_STREQ(g._soundBuffersTable[2].filename, "..\\wav\\two.wav");
	// Box set 3 is group 2; the boxes go after the one it held.
	EXPECT_EQ(g._boxesCountTable[2], 3);
	const Box &b = g._boxesTable[2][1];
	EXPECT_EQ(b.state, 1);
	EXPECT_EQ(b.x1, 10);
	EXPECT_EQ(b.y1, 20);
	EXPECT_EQ(b.x2, 30);
	EXPECT_EQ(b.y2, -40);
	// Only the fields in the file are touched.
	EXPECT_EQ(b.z, 99);
	EXPECT_EQ(sa.unk26, 6);
	// The size must be right before the next line reads that many bytes through the pointer.
	ASSERT_EQ(sa.scriptSize, 5);
	EXPECT_EQ(std::vector<uint8>(sa.scriptData, sa.scriptData + 5), anim.script);
}

TEST(LoadMov, ScriptOnlyFileMakesAnAnimationWithItsSpritesAndNothingElse) {
	MovWorld world;
	world.add("a", animation("a.spr"), { 2, 2 });
	Game &g = world.start();
	// Taken before the load, so that the box counts of all groups can be compared with it
	// afterwards.
	const SceneCounts before = SceneCounts::of(g);
	g.loadMOV("..\\mov\\a.mov");
	const SceneAnimation &sa = g._animationsTable[0];
	EXPECT_EQ(sa.objectsCount, 0);
	EXPECT_EQ(sa.soundBuffersCount, 0);
	EXPECT_EQ(sa.motionsCount, 2);
	EXPECT_EQ(sa.unk26, 0);
	EXPECT_EQ(memcmp(before.boxes, g._boxesCountTable, sizeof(before.boxes)), 0);
	EXPECT_EQ(g._animationsCount, 1);
	EXPECT_EQ(g._loadDataState, 2);
}

TEST(LoadMov, EmptyScriptAllocatesNothing) {
	kit::Animation anim = animation("a.spr");
	anim.script.clear();
	MovWorld world;
	world.add("a", anim);
	Game &g = world.start();
	g.loadMOV("..\\mov\\a.mov");
	EXPECT_EQ(g._animationsTable[0].scriptSize, 0);
	// An empty script has to leave a null pointer, not a block of no bytes.
	EXPECT_EQ(g._animationsTable[0].scriptData, nullptr);
}

TEST(LoadMov, BoxSetZeroEndsTheList) {
	kit::Animation anim = animation("a.spr");
	// Set 2 with one box, then the end of the list, then a motion offset section.
	std::vector<uint8_t> section = u16Bytes({ 2, 2 });
	section.push_back(1);
	// The words 1 to 4 are the corners, 0 stands where the next set number would be and ends the
	// list, and 5 opens a motion offset section with the value 7. If the 0 were taken for a set,
	// the words after it would be read as box data.
	const std::vector<uint8_t> corners = u16Bytes({ 1, 2, 3, 4, 0, 5, 7 });
	section.insert(section.end(), corners.begin(), corners.end());
	anim.rawSections = { section };
	MovWorld world;
	world.add("a", anim);
	Game &g = world.start();
	g.loadMOV("..\\mov\\a.mov");
	EXPECT_EQ(g._boxesCountTable[1], 1);
	EXPECT_EQ(g._boxesTable[1][0].y2, 4);
	EXPECT_EQ(g._animationsTable[0].unk26, 7);
}

TEST(LoadMov, DuplicateObjectNameIsReportedAndLoaded) {
	MovWorld world;
	world.add("a", animation("a.spr", { object("Hero") }));
	world.add("b", animation("b.spr", { object("Hero"), object("hero") }));
	Game &g = world.start();
	g.loadMOV("..\\mov\\a.mov");
	// Capturing starts after the first load, so the message counted must come from the second
	// file. Its two objects are still added to the one already there, which makes 3.
	StderrCapture err;
	g.loadMOV("..\\mov\\b.mov");
	EXPECT_EQ(countOf(err.text(), "Duplicate object name Hero"), 1) << err.text();
	EXPECT_EQ(g._sceneObjectsCount, 3);
}

TEST(LoadMov, WrongSignatureIsReportedAndReadOn) {
	MovWorld world;
	world.add("a", animation("a.spr", { object("A1") }));
	std::vector<uint8_t> bytes = kit::writeMov(animation("a.spr", { object("A1") }));
	// The signature is the first word of the file. A different value is reported in hexadecimal,
	// but the sections after it are still read, so A1 is loaded.
	WRITE_LE_UINT16(&bytes[0], 0x4321);
	world.write("..\\mov\\a.mov", bytes);
	Game &g = world.start();
	StderrCapture err;
	g.loadMOV("..\\mov\\a.mov");
	EXPECT_NE(err.text().find("Invalid mov format 4321"), std::string::npos) << err.text();
	EXPECT_EQ(g._sceneObjectsCount, 1);
}

// Runs the test body with a fresh working directory and puts the old one back.
struct WorkingDirectory {
	std::string saved;
	explicit WorkingDirectory(const std::string &dir) {
		// The old path must be read before the change, since the working directory belongs to the
		// whole process and would otherwise stay changed for later tests.
		saved = fs::current_path().string();
		fs::create_directories(dir);
		fs::current_path(dir);
	}
	// Tests declare this object after their world, so it is destroyed first and the process has
	// left the world's directory by the time the world goes.
	~WorkingDirectory() {
		fs::current_path(saved);
	}
};

std::vector<uint8_t> readBytes(const std::string &path) {
	// If the file cannot be opened, both iterators are equal at once and the result is empty, so a
	// comparison with a non-empty script fails.
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LoadMov, SpriteSetLiesBesideTheAnimationAndTheScriptIsCopiedToDumps) {
	kit::Animation anim = animation("A.SPR");
	anim.script = { 9, 8, 7 };
	MovWorld world;
	// Three motions here against one in the scene directory: the motion count tells which of the
	// two sprite sets was read.
	world.add("A", anim, { 1, 1, 1 });
	// A sprite set of the same name in the scene directory must not be the one read.
	world.writeSpr("A.SPR", spriteSet({ 1 }));
	Game &g = world.start();
	WorkingDirectory cwd(world.root() + "/cwd");
	// The loader writes its copy into an existing dumps directory and does not create one, so the
	// test has to.
	fs::create_directories("dumps");
	g.loadMOV("..\\MOV\\A.MOV");
	EXPECT_EQ(g._animationsTable[0].motionsCount, 3);
	EXPECT_EQ(readBytes("dumps/A.MOV.script"), anim.script);
}

TEST(LoadMov, WithoutABackslashTheSpriteSetIsInTheSceneDirectoryAndNothingIsDumped) {
	MovWorld world;
	world.writeMov("B.MOV", animation("B.SPR"));
	world.writeSpr("B.SPR", spriteSet({ 1, 1 }));
	Game &g = world.start();
	WorkingDirectory cwd(world.root() + "/cwd");
	fs::create_directories("dumps");
	g.loadMOV("B.MOV");
	EXPECT_EQ(g._animationsTable[0].motionsCount, 2);
	EXPECT_TRUE(fs::is_empty("dumps"));
}

TEST(LoadMov, ScriptCopyNeverLeavesTheDumpsDirectory) {
	MovWorld world;
	// After the last backslash comes "mov/c.mov": a path, not a file name.
	world.writeMov("..\\mov\\c.mov", animation("c.spr"));
	// The directory part of the name ends at the last backslash, which leaves "..\" and puts the
	// sprite set there, not in mov.
	world.writeSpr("..\\c.spr", spriteSet({ 1 }));
	Game &g = world.start();
	WorkingDirectory cwd(world.root() + "/cwd");
	// The subdirectory exists so that a copy to dumps/mov/c.mov.script could be written. Its
	// absence therefore shows that the loader declined the name, not that a directory was lacking.
	fs::create_directories("dumps/mov");
	g.loadMOV("..\\mov/c.mov");
	EXPECT_EQ(g._animationsCount, 1);
	EXPECT_FALSE(fs::exists("dumps/mov/c.mov.script"));
	EXPECT_TRUE(fs::is_empty("dumps/mov"));
}

TEST(LoadMov, WithoutADumpsDirectoryNothingIsWrittenOrReported) {
	MovWorld world;
	world.add("a", animation("a.spr"));
	Game &g = world.start();
	WorkingDirectory cwd(world.root() + "/cwd");
	StderrCapture err;
	g.loadMOV("..\\mov\\a.mov");
	EXPECT_EQ(err.text(), "");
	// An empty directory also shows that no dumps directory was created.
	EXPECT_TRUE(fs::is_empty("."));
}

// One animation that must be refused, with the text its refusal has to print. An entry's limits
// take into account what the test below loads and sets up before it.
struct RefusedAnimation {
	const char *what;
	kit::Animation anim;
	const char *message;
	// Cuts the file to this many bytes from its end when not 0.
	size_t cut;
};

kit::Animation withObjects(int n) {
	std::vector<kit::MovObject> objects;
	for (int i = 0; i < n; ++i) {
		objects.push_back(object("O" + std::to_string(i)));
	}
	return animation("bad.spr", objects);
}

std::vector<RefusedAnimation> refusedAnimations() {
	std::vector<RefusedAnimation> cases;
	kit::Animation a = animation("bad.spr");
	// The test starts with three sound buffers in use, so 77 of these fill the table and the next
	// is the 81st.
	for (int i = 0; i < 80; ++i) {
		a.sounds.push_back("s" + std::to_string(i) + ".wav");
	}
	cases.push_back({ "the 81st sound", a, "_soundBuffersCount < Game::NUM_SOUND_BUFFERS", 0 });
	// The base animation already holds one object, so the last of these 50 is the 51st.
	cases.push_back({ "the 51st object", withObjects(50), "_sceneObjectsCount < Game::NUM_SCENE_OBJECTS", 0 });
	a = animation("bad.spr");
	kit::MovBox box;
	box.set = 21;
	a.boxes = { box };
	cases.push_back({ "box set 21", a, "i >= 0 && i < NUM_BOXES && j >= 0 && j < 10", 0 });
	// Set 4 is group 3, where the test has already counted two boxes. Eight of these eleven bring
	// it to ten, and the ninth is refused.
	box.set = 4;
	a.boxes = std::vector<kit::MovBox>(11, box);
	cases.push_back({ "the 11th box of a set", a, "i >= 0 && i < NUM_BOXES && j >= 0 && j < 10", 0 });
	kit::MovObject o = object("V");
	o.vars = { { 10, 1 } };
	// A valid object comes before the bad one, so undoing the load has to cover an object that was
	// already read.
	cases.push_back({ "variable index 10", animation("bad.spr", { object("ok"), o }), "var >= 0 && var < 10", 0 });
	a = animation("bad.spr", { object("ok") });
	a.rawSections = { u16Bytes({ 9 }) };
	cases.push_back({ "section type 9", a, "Unexpected section type 9", 0 });
	o = object("T");
	o.rawTags = { { 1234, { 0 } } };
	cases.push_back({ "object tag 1234", animation("bad.spr", { o }), "Unexpected object tag 1234", 0 });
	// A field of 20 holds 19 characters and the terminator, so a name of 20 is the shortest that
	// does not fit.
	cases.push_back({ "object name of 20 characters", animation("bad.spr", { object("ABCDEFGHIJKLMNOPQRST") }), "too long for its field of 20", 0 });
	o = object("C");
	o.className = std::string(20, 'c');
	cases.push_back({ "class name of 20 characters", animation("bad.spr", { o }), "too long for its field of 20", 0 });
	a = animation("bad.spr");
	a.sounds = { std::string(40, 's') };
	cases.push_back({ "sound name of 40 characters", a, "too long for its field of 40", 0 });
	// A name of 20 bytes without its terminator.
	a = animation("bad.spr");
	// Section type 3 is an object and 20 is the length of its name. The name then fills all 20
	// bytes and no zero follows.
	std::vector<uint8_t> raw = u16Bytes({ 3, 20 });
	raw.insert(raw.end(), 20, 'n');
	a.rawSections = { raw };
	cases.push_back({ "object name without a terminator", a, "too long for its field of 20", 0 });
	cases.push_back({ "sprite set name of 128 characters", animation(std::string(128, 's')), "too long for its field of 128", 0 });
	cases.push_back({ "picture name of 128 characters", animation("bad.spr", {}, std::string(128, 'w')), "too long for its field of 128", 0 });
	// A name of 121 characters fits its field of 128, but with the 7 characters of "..\mov\" in
	// front the path comes to 128 and leaves no room for the terminator.
	cases.push_back({ "sprite set path of 128 characters", animation(std::string(121, 's')), "Sprite set path", 0 });
	cases.push_back({ "missing sprite set", animation("none.spr", { object("X") }), "Unable to open '..\\mov\\none.spr'", 0 });
	a = animation("bad.spr", { object("X") });
	a.script = { 1, 2, 3, 4 };
	// The file ends with the script, so cutting two bytes leaves half of the four it promises.
	cases.push_back({ "script cut short", a, "Unexpected end of animation", 2 });
	cases.push_back({ "file ending before the script", animation("bad.spr", { object("X") }), "Unexpected end of animation", 5 });
	return cases;
}

// Every refusal unwinds, says why, and leaves the tables as they were with
// no block beyond their counts.
TEST(LoadMov, LimitsAndDamagedFilesAreRefusedLeavingTheTablesAsTheyWere) {
	const std::vector<RefusedAnimation> cases = refusedAnimations();
	for (const RefusedAnimation &c : cases) {
		SCOPED_TRACE(c.what);
		MovWorld world;
		world.add("base", animation("base.spr", { object("B") }), { 2 });
		std::vector<uint8_t> bytes = kit::writeMov(c.anim);
		bytes.resize(bytes.size() - c.cut);
		world.write("..\\mov\\bad.mov", bytes);
		world.writeSpr("..\\mov\\bad.spr", spriteSet({ 1, 1 }));
		Game &g = world.start();
		g.loadMOV("..\\mov\\base.mov");
		// Sounds and boxes already in use make sure that a refused load goes back to these counts
		// and not to zero. They must be set before the snapshot below is taken.
		g._soundBuffersCount = 3;
		g._boxesCountTable[3] = 2;
		const SceneCounts before = SceneCounts::of(g);
		StderrCapture err;
		EXPECT_THROW(g.loadMOV("..\\mov\\bad.mov"), CheckFailure);
		EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
		EXPECT_TRUE(SceneCounts::of(g) == before);
		// The base animation has slot 0, so slot 1 is the one the refused animation was using.
		EXPECT_EQ(g._animationsTable[1].scriptData, nullptr);
		// Frames of bad.spr would lie beyond the restored count, where nothing may still hold
		// data.
		for (int i = g._sceneObjectFramesCount; i < Game::NUM_SCENE_OBJECT_FRAMES; ++i) {
			ASSERT_EQ(g._sceneObjectFramesTable[i].data, nullptr) << "frame " << i;
		}
	}
}

TEST(LoadMov, TheFiftyFirstAnimationIsRefused) {
	MovWorld world;
	world.add("a", animation("a.spr"));
	Game &g = world.start();
	for (int i = 0; i < Game::NUM_SCENE_ANIMATIONS; ++i) {
		// The same file can be loaded again and again, each time taking a new slot, until the
		// table is full.
		g.loadMOV("..\\mov\\a.mov");
	}
	const SceneCounts before = SceneCounts::of(g);
	StderrCapture err;
	EXPECT_THROW(g.loadMOV("..\\mov\\a.mov"), CheckFailure);
	EXPECT_NE(err.text().find("_animationsCount < NUM_SCENE_ANIMATIONS"), std::string::npos) << err.text();
	EXPECT_TRUE(SceneCounts::of(g) == before);
}

TEST(LoadMov, NameOfTwentyCharactersDoesNotFit) {
	MovWorld world;
	// With "..\mov\" and ".mov" this name has 7 + 9 + 4 = 20 characters and needs 21 bytes with
	// its terminator. The next one is a letter shorter and just fits a field of 20.
	world.writeMov("..\\mov\\abcdefghi.mov", animation("a.spr"));
	world.writeMov("..\\mov\\abcdefgh.mov", animation("a.spr"));
	world.writeSpr("..\\mov\\a.spr", spriteSet({ 1 }));
	Game &g = world.start();
	StderrCapture err;
	EXPECT_THROW(g.loadMOV("..\\mov\\abcdefghi.mov"), CheckFailure);
	EXPECT_NE(err.text().find("is too long"), std::string::npos) << err.text();
	EXPECT_EQ(g._animationsCount, 0);
	// The game must still be usable after the refusal, and the next animation takes slot 0.
	g.loadMOV("..\\mov\\abcdefgh.mov");
	EXPECT_STREQ(g._animationsTable[0].name, "..\\mov\\abcdefgh.mov");
}

TEST(LoadMov, MissingFileIsReportedAndUnwinds) {
	MovWorld world;
	Game &g = world.start();
	StderrCapture err;
	EXPECT_THROW(g.loadMOV("..\\mov\\none.mov"), CheckFailure);
	EXPECT_NE(err.text().find("Unable to open '..\\mov\\none.mov'"), std::string::npos);
	EXPECT_EQ(g._animationsCount, 0);
}

} // namespace
