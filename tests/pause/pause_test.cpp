// The pause panel on the sample game, driven by the headless runner's input
// scripts: it opens in every place Escape reaches, holds the game still,
// steps the current slot, saves and loads, and quits on a second Escape.
#include "pause_rig.h"

namespace {

const std::string kWalks = QX_SOURCE_DIR "/tests/playthrough/walks/";

// The frame picture's middle, which fills the panel where nothing is drawn.
uint32 frameMiddle() {
	RgbImage frame;
	EXPECT_TRUE(readPng(QX_SOURCE_DIR "/game/dialogue/frame.png", &frame));
	return frame.pixel(frame.w / 2, frame.h / 2);
}

bool showsThePanel(const RgbImage &image) {
	return image.pixel(kPanelX + 100, kPanelY + kPanelH - 30) == frameMiddle();
}

struct Place {
	const char *name;
	std::string input;
	// The panel opens after this tick; the run goes on to `ticks`.
	int at;
	int ticks;
	// How the panel is resumed.
	std::string resume;
};

const std::string kClickResume = "click " + std::to_string(kLineLeft + 20) + " " + std::to_string(lineTop(0) + 16);

const std::string kToTheOrchard =
	"at 2 press left\n"
	"at 279 release left\n"
	"at 400 press right\n"
	"at 410 release right\n";

// Opened and resumed with Enter, the panel costs one frame and nothing
// else: the game goes on from where it stood, to the same last tick and
// the same last picture, one frame later.
TEST_F(PauseRig, TheGameStandsStillWhileThePanelIsOpenWhereverItOpens) {
	const Place places[] = {
		{ "scene, walking right", readText(kWalks + "house.txt"), 60, 110, "tap lalt" },
		{ "bag", readText(kWalks + "house.txt"), 307, 320, "tap return" },
		{ "talk", readText(kWalks + "owl.txt"), 101, 130, kClickResume },
		{ "game over, walking right", kToTheOrchard, 405, 414, "tap lalt" },
		{ "scene, by a click", readText(kWalks + "house.txt"), 120, 150, kClickResume },
	};
	for (const Place &p : places) {
		SCOPED_TRACE(p.name);
		const RunnerRun plain = play(p.input, p.ticks, { p.at + 1, p.ticks }, "plain");
		const RunnerRun paused = play(withPanelAt(p.input, p.at, p.resume), p.ticks + 1, { p.at + 1, p.ticks + 1 }, "paused");
		ASSERT_EQ(plain.status, 0) << plain.err;
		ASSERT_EQ(paused.status, 0) << paused.err;
		EXPECT_EQ(paused.err, plain.err);
		EXPECT_EQ(withoutClock(paused.summary), withoutClock(plain.summary));
		const RgbImage panel = shot("paused", p.at + 1);
		EXPECT_TRUE(showsThePanel(panel)) << saveFailureImage(panel, std::string("pause-") + p.name);
		EXPECT_FALSE(showsThePanel(shot("plain", p.at + 1)));
		std::string report;
		EXPECT_TRUE(compareImages(shot("plain", p.ticks), shot("paused", p.ticks + 1), std::string("pause-after-") + p.name, &report))
			<< report;
	}
}

TEST_F(PauseRig, TheWaspsStingNoLessWhenThePanelWasOpen) {
	const RunnerRun plain = play(kToTheOrchard, 330);
	const RunnerRun paused = play(withPanelAt(kToTheOrchard, 290), 331);
	EXPECT_EQ(withoutClock(paused.summary), withoutClock(plain.summary));
}

// The frames a panel stays open: the script's clock stands, whatever the
// runner's clock does.
TEST_F(PauseRig, NoTickRunsWhileThePanelStaysOpen) {
	const std::string walk = "at 1 press right\nat 5 tap escape\n";
	const RunnerRun opened = play(walk, 6);
	const RunnerRun later = play(walk, 30);
	ASSERT_EQ(opened.status, 0) << opened.err;
	EXPECT_EQ(withoutClock(later.summary), withoutClock(opened.summary));
	EXPECT_NE(summaryLine(later.summary, "time "), summaryLine(opened.summary, "time "));
}

// What the runner played, as 16-bit stereo values after the WAV header.
std::vector<int16> wavSamples(const std::string &path) {
	const std::string bytes = readText(path);
	std::vector<int16> samples;
	for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
		samples.push_back((int16)((uint8)bytes[i] | ((uint8)bytes[i + 1] << 8)));
	}
	return samples;
}

// The garden's music plays from the first tick; while the panel is open
// the output is silence, and afterwards the music goes on.
TEST_F(PauseRig, TheMusicIsHeldWhileThePanelIsOpen) {
	const std::vector<std::string> music = { "--musicpath=" QX_BINARY_DIR "/game/music" };
	auto audio = [&](const std::string &input, const std::string &tag) {
		std::vector<std::string> options = music;
		options.push_back("--audio=" + work.file(tag + ".wav"));
		EXPECT_EQ(play(input, 60, {}, tag, options).status, 0);
		return wavSamples(work.file(tag + ".wav"));
	};
	const std::vector<int16> plain = audio("", "plain");
	const std::vector<int16> paused = audio("at 5 tap escape\nat 25 tap lalt\n", "paused");
	// Ticks 10 to 20 of the game, well inside the panel's frames.
	const size_t from = 2 * (size_t)(22050 * 11 / 20), to = 2 * (size_t)(22050 * 21 / 20);
	ASSERT_GT(plain.size(), to);
	ASSERT_GT(paused.size(), to + 2 * 22050);
	const auto loud = [](const std::vector<int16> &s, size_t a, size_t b) {
		size_t n = 0;
		for (size_t i = a; i < b; ++i) {
			n += s[i] != 0;
		}
		return n;
	};
	EXPECT_GT(loud(plain, from, to), (to - from) / 2) << "no music to hold";
	EXPECT_EQ(loud(paused, from, to), 0u);
	EXPECT_GT(loud(paused, paused.size() - 2 * 22050, paused.size()), 22050u) << "the music did not go on";
}

TEST_F(PauseRig, ASecondEscapeQuitsAndSoDoesTheQuitLineByKeysOrPointer) {
	struct Case {
		const char *how;
		std::string input;
		int lastTick;
	} cases[] = {
		{ "a second Escape", "at 10 tap escape\nat 12 tap escape\n", 12 },
		{ "Up to Quit and Enter", "at 10 tap escape\nat 12 tap up\nat 14 tap lalt\n", 14 },
		{ "Down three times and Return", "at 10 tap escape\nat 12 tap down\nat 14 tap down\nat 16 tap down\nat 18 tap return\n", 18 },
		{ "a click on Quit", "at 10 tap escape\nat 12 click " + std::to_string(kLineLeft + 20) + " " + std::to_string(lineTop(3) + 16) + "\n", 12 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.how);
		const RunnerRun r = play(c.input, 100);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(summaryLine(r.summary, "tick "), "tick " + std::to_string(c.lastTick + 1)) << "(the opening's frame counts)";
		EXPECT_EQ(r.err, "");
	}
	// Escape alone opens the panel and quits nothing.
	const RunnerRun once = play("at 10 tap escape\n", 40);
	EXPECT_EQ(summaryLine(once.summary, "tick "), "tick 41");
}

TEST_F(PauseRig, ResumeByEnterReturnOrAClickClosesThePanel) {
	const std::string resumes[] = {
		"at 10 tap lalt\n",
		"at 10 tap return\n",
		"at 10 click " + std::to_string(kLineLeft + 20) + " " + std::to_string(lineTop(0) + 16) + "\n",
		// Down to Save, Up again to Resume.
		"at 10 tap down\nat 12 tap up\nat 14 tap lalt\n",
	};
	for (const std::string &resume : resumes) {
		SCOPED_TRACE(resume);
		const RunnerRun r = play("at 8 tap escape\n" + resume, 30, { 9, 30 });
		EXPECT_TRUE(showsThePanel(shot("a", 9)));
		EXPECT_FALSE(showsThePanel(shot("a", 30)));
	}
}

// Left, Right, the shoulder buttons Tab and Backspace and the two arrows
// step the slot the load and save keys use, never below 1.
TEST_F(PauseRig, TheSlotStepsFromOneAndNeverBelow) {
	const std::string input = "at 5 tap escape\n"
		"at 7 tap left\n"
		"at 9 tap tab\n"
		"at 11 tap right\n"
		"at 13 tap backspace\n"
		"at 15 click " + std::to_string(kRightArrowX) + " " + std::to_string(kArrowsY) + "\n"
		"at 17 click " + std::to_string(kLeftArrowX) + " " + std::to_string(kArrowsY) + "\n"
		"at 19 tap lalt\n";
	const RunnerRun r = play(input, 25);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(linesStartingWith(r.out, "Current game state slot is "),
		std::vector<std::string>({ "Current game state slot is 2", "Current game state slot is 3", "Current game state slot is 4",
			"Current game state slot is 3" }));
	// Neither key saved nor loaded inside the panel.
	EXPECT_EQ(r.out.find("Saved state"), std::string::npos);
	EXPECT_EQ(r.err, "");
}

TEST_F(PauseRig, TheSlotStepsUpTo999AndNoFurther) {
	std::string input = "at 5 tap escape\n";
	int t = 7;
	for (int i = 0; i < 1000; ++i, t += 2) {
		input += "at " + std::to_string(t) + " tap right\n";
	}
	const RunnerRun r = play(input + "at " + std::to_string(t) + " tap backspace\n", t + 4);
	ASSERT_EQ(r.status, 0) << r.err;
	const std::vector<std::string> steps = linesStartingWith(r.out, "Current game state slot is ");
	ASSERT_EQ(steps.size(), 998u);
	EXPECT_EQ(steps.back(), "Current game state slot is 999");
}

// The slot the panel chose is the one the keys save and load afterwards.
TEST_F(PauseRig, SaveAndLoadInThePanelUseTheChosenSlot) {
	const RunnerRun saved = play("at 5 tap escape\nat 7 tap right\nat 9 tap down\nat 11 tap lalt\nat 13 tap escape\n", 20);
	ASSERT_EQ(saved.status, 0) << saved.err;
	EXPECT_NE(saved.out.find("Saved state to slot 2\n"), std::string::npos) << saved.out;
	EXPECT_FALSE(readText(saveDir + "/corvane.002").empty());
	EXPECT_FALSE(readText(saveDir + "/corvane.002.pic").empty());

	const RunnerRun loaded = play("at 5 tap escape\nat 7 tap right\nat 9 tap down\nat 10 tap down\nat 12 tap lalt\n", 20, { 11, 15 }, "b");
	ASSERT_EQ(loaded.status, 0) << loaded.err;
	EXPECT_NE(loaded.out.find("Loaded state from slot 2 scene '_01.SCN'\n"), std::string::npos) << loaded.out;
	EXPECT_TRUE(showsThePanel(shot("b", 11)));
	EXPECT_FALSE(showsThePanel(shot("b", 15))) << "the panel stayed open after the load";
}

// An empty slot cannot be loaded: the panel stays open and says so.
TEST_F(PauseRig, LoadingAnEmptySlotKeepsThePanelOpen) {
	const RunnerRun r = play("at 5 tap escape\nat 7 tap down\nat 9 tap down\nat 11 tap lalt\n", 16, { 16 });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(showsThePanel(shot("a", 16)));
	EXPECT_EQ(r.out.find("Loaded state"), std::string::npos);
	EXPECT_NE(r.err.find("WARNING: Unable to load game state to file"), std::string::npos) << r.err;
}

// A film has no panel: Escape ends the game at once, as before.
TEST_F(PauseRig, EscapeDuringTheOpeningFilmQuitsAtOnce) {
	work.write("film.txt", "at 4 tap escape\n");
	const ChildResult r = runChild({ kQxrunProgram, "--datapath=" QX_BINARY_DIR "/game/data", "--musicpath=" + work.path(),
		"--savepath=" + saveDir, "--input=" + work.file("film.txt"), "--ticks=100" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "tick "), "tick 4");
	EXPECT_NE(summaryLine(r.out, "film frame "), "");
}

} // namespace

namespace {

// The runner has no window: its screen stays the handheld's.
TEST_F(PauseRig, TheRunnerRefusesTheWindowsOptionsAndAWrongSaveTime) {
	for (const char *option : { "--scale=2", "--fullscreen", "--save-time=-1", "--save-time=soon", "--save-time=" }) {
		SCOPED_TRACE(option);
		const ChildResult r = runChild({ kQxrunProgram, "--datapath=" QX_BINARY_DIR "/game/data", option });
		EXPECT_EQ(r.status, 2);
		EXPECT_NE(r.err.find(std::string(option).substr(0, std::string(option).find('='))), std::string::npos) << r.err;
	}
}

} // namespace
