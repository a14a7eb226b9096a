/*
 * Checks how Game::loadSPR appends a sprite file's motions and frames to the tables all animations
 * share. nextAnimation supplies the slot at _animationsCount, and the tests set that count
 * themselves before loading into a later slot. Successful loads are judged by the indices and
 * counts left in the tables. Refused ones must throw CheckFailure, and after a damaged or
 * oversized file the counts are compared with a snapshot and the unused frame entries must own no
 * data.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "loaders_world.h"

namespace {

// Returns the first unused slot without claiming it: calling twice gives the same slot unless
// _animationsCount is raised in between.
SceneAnimation *nextAnimation(Game &g) {
	return &g._animationsTable[g._animationsCount];
}

// Nothing beyond the frame count owns a block.
void expectNoFrameBlocksBeyondTheCount(const Game &g) {
	for (int i = g._sceneObjectFramesCount; i < Game::NUM_SCENE_OBJECT_FRAMES; ++i) {
		ASSERT_EQ(g._sceneObjectFramesTable[i].data, nullptr) << "frame " << i;
	}
}

TEST(LoadSpr, SignatureAndZeroLoadNoMotion) {
	LoaderWorld world;
	// Each number given to spriteSet is the frame count of one motion. Loading this set first
	// makes the expected firstMotionIndex 1, which an untouched zero could not imitate.
	world.writeSpr("..\\mov\\two.spr", spriteSet({ 2 }));
	world.writeSpr("..\\mov\\none.spr", spriteSet({}));
	Game &g = world.start();
	g.loadSPR("..\\mov\\two.spr", nextAnimation(g));
	SceneAnimation *sa = nextAnimation(g) + 1;
	g.loadSPR("..\\mov\\none.spr", sa);
	EXPECT_EQ(sa->firstMotionIndex, 1);
	EXPECT_EQ(sa->motionsCount, 0);
	EXPECT_EQ(g._sceneObjectMotionsCount, 1);
	EXPECT_EQ(g._sceneObjectFramesCount, 2);
}

TEST(LoadSpr, MotionsAndFramesAreAppendedInFileOrder) {
	LoaderWorld world;
	const std::vector<uint8_t> file = kit::writeSpr(spriteSet({ 3, 2 }));
	world.write("..\\mov\\a.spr", file);
	Game &g = world.start();
	// A nonzero count lets the animNum checks tell a stored number from a default 0.
	g._animationsCount = 2;
	SceneAnimation *sa = nextAnimation(g);
	g.loadSPR("..\\mov\\a.spr", sa);
	EXPECT_EQ(sa->firstMotionIndex, 0);
	EXPECT_EQ(sa->motionsCount, 2);
	ASSERT_EQ(g._sceneObjectMotionsCount, 2);
	EXPECT_EQ(g._sceneObjectMotionsTable[0].firstFrameIndex, 0);
	EXPECT_EQ(g._sceneObjectMotionsTable[0].count, 3);
	EXPECT_EQ(g._sceneObjectMotionsTable[1].firstFrameIndex, 3);
	EXPECT_EQ(g._sceneObjectMotionsTable[1].count, 2);
	// The motions belong to the animation being loaded.
	EXPECT_EQ(g._sceneObjectMotionsTable[0].animNum, 2);
	EXPECT_EQ(g._sceneObjectMotionsTable[1].animNum, 2);
	ASSERT_EQ(g._sceneObjectFramesCount, 5);
	// The expected frames come from the kit's own reader run over the same bytes. The index below
	// runs on across motions, because the frame table is flat.
	const kit::SprFile read = kit::readSprFile(file.data(), file.size());
	int frame = 0;
	for (const std::vector<kit::FrameRecord> &motion : read.motions) {
		for (const kit::FrameRecord &rec : motion) {
			SCOPED_TRACE("frame " + std::to_string(frame));
			const SceneObjectFrame &sof = g._sceneObjectFramesTable[frame++];
			EXPECT_EQ(std::vector<uint8_t>(sof.data, sof.data + rec.len), rec.data);
			EXPECT_EQ(sof.hdr.num, rec.num);
			EXPECT_EQ(sof.hdr.w, rec.w);
			EXPECT_EQ(sof.hdr.h, rec.h);
			EXPECT_EQ(sof.hdr.xPos, rec.xPos);
			EXPECT_EQ(sof.hdr.yPos, rec.yPos);
		}
	}
}

TEST(LoadSpr, FramesOfASecondAnimationFollowThoseOfTheFirst) {
	LoaderWorld world;
	world.writeSpr("..\\mov\\a.spr", spriteSet({ 3, 2 }));
	world.writeSpr("..\\mov\\b.spr", spriteSet({ 4 }));
	Game &g = world.start();
	g.loadSPR("..\\mov\\a.spr", nextAnimation(g));
	g._animationsCount = 1;
	SceneAnimation *sa = nextAnimation(g);
	g.loadSPR("..\\mov\\b.spr", sa);
	// The first file left 2 motions and 3 + 2 = 5 frames, so the new motion gets index 2 and
	// starts at frame 5; its 4 frames bring the total to 9.
	EXPECT_EQ(sa->firstMotionIndex, 2);
	EXPECT_EQ(g._sceneObjectMotionsTable[2].firstFrameIndex, 5);
	EXPECT_EQ(g._sceneObjectMotionsTable[2].animNum, 1);
	EXPECT_EQ(g._sceneObjectFramesCount, 9);
}

TEST(LoadSpr, WrongSignatureIsReportedAndReadOn) {
	LoaderWorld world;
	std::vector<uint8_t> file = kit::writeSpr(spriteSet({ 2 }));
	// Only the signature changes, so the loader can report it and still read both frames.
	WRITE_LE_UINT16(&file[0], 0x1234);
	world.write("..\\mov\\a.spr", file);
	Game &g = world.start();
	StderrCapture err;
	g.loadSPR("..\\mov\\a.spr", nextAnimation(g));
	EXPECT_NE(err.text().find("Invalid spr format 1234"), std::string::npos) << err.text();
	EXPECT_EQ(g._sceneObjectFramesCount, 2);
}

struct RefusedSprite {
	const char *what;
	// Frame counts, one per motion, of the set loaded before the refused file.
	std::vector<int> loadedBefore;
	std::vector<uint8_t> file;
	const char *message;
};

TEST(LoadSpr, LimitsAndDamagedFilesAreRefusedLeavingTheTablesAsTheyWere) {
	std::vector<uint8_t> cut = kit::writeSpr(spriteSet({ 2, 2 }));
	// The missing 6 bytes are at the end of the file, so earlier frames have already been read
	// when the load fails and have to be undone.
	cut.resize(cut.size() - 6);
	// The limits are 300 motions and 3000 frames. 2 + 299 motions is one too many. 2000 + 999
	// frames leave room for one, so the bad file's first motion fits and its second, with 2
	// frames, is refused.
	const RefusedSprite cases[] = {
		{ "the 301st motion", { 1, 1 }, kit::writeSpr(spriteSet(std::vector<int>(299, 1))), "_sceneObjectMotionsCount < NUM_SCENE_MOTIONS" },
		{ "the 3001st frame", { 2000, 999 }, kit::writeSpr(spriteSet({ 1, 2 })), "_sceneObjectFramesCount + count <= NUM_SCENE_OBJECT_FRAMES" },
		{ "a frame cut short", { 3 }, cut, "Unexpected end of sprite set" },
	};
	for (const RefusedSprite &c : cases) {
		SCOPED_TRACE(c.what);
		LoaderWorld world;
		world.writeSpr("..\\mov\\before.spr", spriteSet(c.loadedBefore));
		world.write("..\\mov\\bad.spr", c.file);
		Game &g = world.start();
		g.loadSPR("..\\mov\\before.spr", nextAnimation(g));
		g._animationsCount = 1;
		const SceneCounts before = SceneCounts::of(g);
		StderrCapture err;
		EXPECT_THROW(g.loadSPR("..\\mov\\bad.spr", nextAnimation(g)), CheckFailure);
		EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
		EXPECT_TRUE(SceneCounts::of(g) == before);
		// Equal counts would not reveal a block still held by an entry past the end, so those
		// entries are checked as well.
		expectNoFrameBlocksBeyondTheCount(g);
	}
}

TEST(LoadSpr, MissingFileIsReportedAndUnwinds) {
	LoaderWorld world;
	Game &g = world.start();
	StderrCapture err;
	EXPECT_THROW(g.loadSPR("..\\mov\\none.spr", nextAnimation(g)), CheckFailure);
	EXPECT_NE(err.text().find("Unable to open '..\\mov\\none.spr'"), std::string::npos);
}

} // namespace
