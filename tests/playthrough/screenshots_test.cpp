// The screenshots of the sample game's main screens in docs/screenshots,
// which the README shows: each is played again here at the device's size
// and must be the same picture. QX_UPDATE_SCREENSHOTS=1 writes the frames
// played over them instead, after a change to the game.
#include <cstdlib>
#include <filesystem>
#include "playthrough.h"

namespace {

namespace fs = std::filesystem;

const std::string kScreenshots = QX_SOURCE_DIR "/docs/screenshots/";

struct Screen {
	const char *name;
	const char *input;
	int frame;
	const char *startScene; // a scene of the sample made the start-up one, or none
};

const Screen kScreens[] = {
	// The garden after the opening film, its hint over the sky.
	{ "garden", "", 2, "" },
	// The bag, the key just picked up and chosen: its slot blinks.
	{ "bag",
		"at 2 press right\n"
		"at 107 release right\n"
		"at 109 tap return\n"
		"at 111 tap right\n"
		"at 113 tap right\n"
		"at 115 tap right\n",
		116, "" },
	// The talk with the owl: the hero's two answers, the chosen one almost
	// white, the other orange.
	{ "talk",
		"at 2 press left\n"
		"at 90 release left\n"
		"at 93 tap lalt\n",
		160, "" },
	// Stung in the orchard: the hero flashes red, his life bar is up.
	{ "stung", "at 2 press left\n", 254, "" },
	// The game lost to the wasps.
	{ "game-over", "at 2 press left\nat 279 release left\n", 400, "" },
	// The ending.
	{ "the-end", "", 2, "END.SCN" },
};

TEST_F(Playthrough, TheReadmesScreenshotsAreTheGameAsItPlays) {
	const bool update = std::getenv("QX_UPDATE_SCREENSHOTS") != nullptr;
	for (const Screen &s : kScreens) {
		dataDir.clear();
		if (s.startScene[0]) {
			// A copy of the data whose start-up scene "-01.SCN" (which wins
			// over "_01.SCN") is that scene.
			dataDir = dir + "/data";
			fs::remove_all(dataDir);
			fs::copy(QX_BINARY_DIR "/game/data", dataDir, fs::copy_options::recursive);
			fs::copy_file(dataDir + "/SCN/" + s.startScene, dataDir + "/SCN/-01.SCN");
		}
		play(s.input, s.frame, { s.frame }, true);
		const RgbImage played = shot(s.frame);
		const std::string path = kScreenshots + s.name + ".png";
		if (update) {
			EXPECT_TRUE(writePngRgb(path, played)) << path;
			continue;
		}
		RgbImage committed;
		ASSERT_TRUE(readPng(path, &committed)) << path << " (QX_UPDATE_SCREENSHOTS=1 writes it)";
		std::string report;
		EXPECT_TRUE(compareImages(committed, played, std::string("screenshot-") + s.name, &report))
			<< report << " (QX_UPDATE_SCREENSHOTS=1 writes the new one)";
	}
}

} // namespace
