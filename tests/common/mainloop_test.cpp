// The common images over the whole run of the main loop: loaded before the
// first scene, kept while it plays, released at the end; a game without
// them plays on.
#include "common_rig.h"

namespace {

// A one-object scene of a plain picture, for the main loop to play.
void writeScene(const CommonRig &rig) {
	kit::Picture pic;
	pic.w = kGameScreenWidth;
	pic.h = kGameScreenHeight;
	pic.palette[5] = kit::Color{ 90, 120, 150 };
	pic.pixels.assign((size_t)pic.w * pic.h, 5);
	rig.writeFile("..\\wgp\\plain.wgp", kit::writeWgp(pic));
	kit::SpriteSet set;
	kit::Motion motion;
	kit::Frame frame;
	frame.image = kit::solidImage(8, 8, 6);
	motion.frames.push_back(frame);
	set.motions.push_back(motion);
	rig.writeFile("..\\mov\\plain.spr", kit::writeSpr(set));
	kit::Animation anim;
	anim.sprName = "plain.spr";
	anim.wgpName = "..\\wgp\\plain.wgp";
	kit::MovObject obj;
	obj.name = "THING";
	obj.mode = 1;
	obj.x = 10;
	obj.y = 10;
	obj.motion = 1;
	obj.frame = 1;
	anim.objects.push_back(obj);
	rig.writeFile("..\\mov\\plain.mov", kit::writeMov(anim));
	const std::string scn = "SceneNumber 1\r\nScreen ..\\wgp\\plain.wgp\r\nMovies\r\n..\\mov\\plain.mov\r\nMoviesEnd\r\nEnd\r\n";
	rig.writeFile("_01.SCN", std::vector<uint8_t>(scn.begin(), scn.end()));
}

struct Seen {
	bool chain = false, picture = false, overlay = false;
};

// Plays three frames; returns what the game held while it played, and what
// was reported.
Seen play(CommonRig &rig, std::string *err) {
	writeScene(rig);
	rig.g = nullptr;
	rig.game.reset(new Game(&rig.stub, rig.dir.c_str(), "/nonexistent-saves", "/nonexistent-music"));
	Game *g = rig.game.get();
	Seen seen;
	rig.stub.setUpdateHook([&](HeadlessStub &stub, int frame) {
		seen.chain = g->_corvaneSprData != 0 && g->_lifeBarImage != 0;
		seen.picture = g->_bagBackgroundImage.bits != 0;
		seen.overlay = g->_corvaneOvrData != 0;
		if (frame == 3) {
			stub._quit = true;
		}
	});
	testing::internal::CaptureStderr();
	g->mainLoop();
	*err = testing::internal::GetCapturedStderr();
	return seen;
}

TEST(CommonImagesInTheMainLoop, AreLoadedBeforeTheFirstSceneAndReleasedAtTheEnd) {
	CommonRig rig;
	rig.writeCommonFiles(kit::sampleCommonFiles(false));
	std::string err;
	const Seen seen = play(rig, &err);
	EXPECT_EQ(err, "");
	EXPECT_TRUE(seen.chain);
	EXPECT_TRUE(seen.picture);
	EXPECT_TRUE(seen.overlay);
	Game *g = rig.game.get();
	EXPECT_EQ(rig.stub.updateCount(), 3);
	EXPECT_EQ(g->_corvaneSprData, nullptr);
	EXPECT_EQ(g->_lifeBarImage, nullptr);
	EXPECT_EQ(g->_bagBackgroundImage.bits, nullptr);
	EXPECT_EQ(g->_corvaneOvrData, nullptr);
}

TEST(CommonImagesInTheMainLoop, AGameWithoutThemPlaysOnAfterReportingThem) {
	CommonRig rig;
	std::string err;
	const Seen seen = play(rig, &err);
	// Each followed by what the engine wants the file for.
	EXPECT_EQ(err, "ERROR: Unable to open '..\\corvane.ovr'!\n"
		"the engine shows it as the banner of a lost game in the full version (the common files' overlay, qxkit common); it is looked for as 'corvane.ovr' in the data directory, letter case aside\n"
		"ERROR: Unable to open '..\\corvane.wgp'!\n"
		"the engine draws the bag panel on it (the common files' picture, qxkit common); it is looked for as 'corvane.wgp' in the data directory, letter case aside\n"
		"ERROR: Unable to open '..\\corvane.spr'!\n"
		"the engine draws the bag and status images from it (the common files' groups, qxkit common); it is looked for as 'corvane.spr' in the data directory, letter case aside\n");
	EXPECT_EQ(rig.stub.updateCount(), 3);
	EXPECT_FALSE(seen.chain);
	EXPECT_FALSE(seen.picture);
	EXPECT_FALSE(seen.overlay);
}

} // namespace
