// The headless runner on the sample game and on small scenes.
#include <gtest/gtest.h>
#include <fstream>
#include <regex>
#include <string>
#include "kit/kit.h"
#include "loop_fixtures.h"
#include "support/opening.h"

namespace {

// QX_BINARY_DIR has to be a string literal macro, because it is joined to the rest of the path at
// compile time. runSample only names these folders as the data and music paths; what the tests
// themselves write goes to temporary directories.
const std::string kSampleData = QX_BINARY_DIR "/game/data";
const std::string kSampleMusic = QX_BINARY_DIR "/game/music";

// Binary mode keeps the bytes as they are on disk, so two results can be compared byte for byte. A
// file that cannot be opened gives an empty string, not an error, so a caller has to rule out the
// empty result before it takes two equal strings as proof.
std::string readAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Runner : public testing::Test {
protected:
	// Save directory of every runSample call and the place for scripts, summaries and screenshots.
	// GoogleTest builds a new fixture for each test, so nothing carries over between tests, but
	// several runs inside one test share it.
	TempDir work;

	// Without an input script of the test's own, the opening film is
	// skipped and frame 1 + kOpeningFrames is the game's first tick.
	ChildResult runSample(std::vector<std::string> extra) {
		std::vector<std::string> argv = { kQxrunProgram, "--datapath=" + kSampleData, "--musicpath=" + kSampleMusic,
			"--savepath=" + work.path() };
		bool input = false;
		for (const std::string &arg : extra) {
			// 8 is the length of "--input=". An argument shorter than that simply compares
			// unequal; position 0 is valid even for an empty string, so compare does not throw.
			input |= arg.compare(0, 8, "--input=") == 0;
		}
		if (!input) {
			work.write("skip.txt", kSkipTheOpeningFilm);
			argv.push_back("--input=" + work.file("skip.txt"));
		}
		argv.insert(argv.end(), extra.begin(), extra.end());
		return runChild(argv);
	}
};

// The device shows the top-left pixel of every 2x2 block of the picture. What
// the garden's picture holds, objects included, test_draw's SampleScene checks.
TEST_F(Runner, TheDeviceScreenshotIsTheFullSizePictureAtHalfSize) {
	// Both runs name their files tick-0001.png and tick-0002.png, so the full-size run needs a
	// directory of its own or it would overwrite the device screenshots in work.
	TempDir full;
	ChildResult r = runSample({ "--ticks=2", "--screenshots=1,2", "--screenshot-dir=" + work.path() });
	ASSERT_EQ(r.status, 0) << r.err;
	r = runSample({ "--ticks=2", "--screenshots=1,2", "--full-size", "--screenshot-dir=" + full.path() });
	ASSERT_EQ(r.status, 0) << r.err;
	for (const char *name : { "tick-0001.png", "tick-0002.png" }) {
		RgbImage picture, shot;
		ASSERT_TRUE(readPng(full.file(name), &picture)) << name;
		ASSERT_TRUE(readPng(work.file(name), &shot)) << name;
		ASSERT_EQ(picture.w, 640);
		ASSERT_EQ(picture.h, 480);
		RgbImage expected(320, 240);
		for (int y = 0; y < 240; ++y) {
			for (int x = 0; x < 320; ++x) {
				// The device pixel (319, 239) comes from (638, 478), the last even column and row.
				// The size checks above keep these reads inside the picture.
				expected.setPixel(x, y, picture.pixel(2 * x, 2 * y));
			}
		}
		std::string report;
		EXPECT_TRUE(compareImages(expected, shot, std::string("sample-scene-") + name, &report)) << report;
	}
}

TEST_F(Runner, TheSummaryShowsTheSampleObjectsAndTheirPlacement) {
	const ChildResult r = runSample({ "--ticks=3" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "tick "), "tick 3");
	EXPECT_EQ(summaryLine(r.out, "scene "), "scene '_01.SCN' number 1");
	EXPECT_EQ(summaryLine(r.out, "background "), "background '..\\wgp\\garden.wgp'");
	EXPECT_EQ(summaryLine(r.out, "objects "), "objects 12");
	// The seven groups are index, name, class, initial x and y, depth and mode; the two ".*" pass
	// over the fields this test does not pin. regex_match has to cover the whole line, so mode
	// must stay the last field, and an object with an empty class would not match.
	const std::regex placement("object (\\d+) '(\\w+)' class '(\\w+)' .* init (\\d+) (\\d+) depth (\\d+) .* mode (\\d+)");
	const char *expected[] = {
		"0 HERO PLAYER 60 380 22 1",
		"1 LIFE STATUS 386 19 1 0", // the hero's life bar, shown while he is hurt
		"2 NOTHING STATUS 0 0 2 0", // the answer when look or take finds nothing
		"3 SUN SKY 40 30 90 1",
		"4 BIRD SKY 250 150 20 1", // placed by the scene description
		"5 CAT GARDEN 420 392 10 1",
		"6 BUTTERFLY SKY 236 300 25 1",
		"7 CATERPILLAR GARDEN 600 446 15 1", // mirrored: its right edge
		"8 FLOWER GARDEN 100 430 12 1",
		"9 RABBIT GARDEN 230 362 40 1",
		"10 HINT SKY 100 10 3 1",
		"11 KEY THING 300 448 18 1",
	};
	for (int i = 0; i < 12; ++i) {
		// The space after the number matters: without it "object 1" would also fit the lines of
		// objects 10 and 11.
		const std::string line = summaryLine(r.out, "object " + std::to_string(i) + " ");
		std::smatch m;
		ASSERT_TRUE(std::regex_match(line, m, placement)) << line;
		// Joins the captures with single spaces so that one comparison covers the row; for object
		// 0 that gives "0 HERO PLAYER 60 380 22 1".
		EXPECT_EQ(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str() + " " +
			m[6].str() + " " + m[7].str(), expected[i]);
	}
}

TEST_F(Runner, TicksFollowTheVirtualClock) {
	const ChildResult r = runSample({ "--ticks=7" });
	ASSERT_EQ(r.status, 0) << r.err;
	const ChildResult later = runSample({ "--ticks=13" });
	ASSERT_EQ(later.status, 0) << later.err;
	const std::string at7 = summaryLine(r.out, "time ");
	const std::string at13 = summaryLine(later.out, "time ");
	// Both prefixes are checked before the numbers are cut out, since substr(5) throws on a line
	// shorter than five characters and stoi throws where no number follows.
	ASSERT_EQ(at7.compare(0, 5, "time "), 0) << at7;
	ASSERT_EQ(at13.compare(0, 5, "time "), 0) << at13;
	// From frame 7 to frame 13 are 6 steps of 50 ms, which makes 300. Taking the difference leaves
	// out whatever time the clock shows at the first frame.
	EXPECT_EQ(std::stoi(at13.substr(5)) - std::stoi(at7.substr(5)), 300) << at7 << ", " << at13;
}

TEST_F(Runner, TheInputScriptPlaysTheButtons) {
	work.write("input.txt", "# Escape quits\nat 4 press escape\n");
	// The test brings its own --input, so runSample adds no script to skip the film. 50 is only
	// the upper limit: the run has to stop at tick 4, and quitting by key still counts as status
	// 0.
	const ChildResult r = runSample({ "--ticks=50", "--input=" + work.file("input.txt") });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "tick "), "tick 4");
}

TEST_F(Runner, TheSummaryCanGoToAFile) {
	const ChildResult r = runSample({ "--ticks=" + std::to_string(1 + kOpeningFrames), "--summary=" + work.file("summary.txt") });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out.find("summary"), std::string::npos);
	std::ifstream in(work.file("summary.txt"));
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(summaryLine(text, "objects "), "objects 12");
}

TEST_F(Runner, TracesGoToStandardOutput) {
	const ChildResult r = runSample({ "--ticks=" + std::to_string(1 + kOpeningFrames), "--debug=game" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("switch to scene '_01.SCN'\n"), std::string::npos) << r.out;
}

// After the engine's own line, the opcode as the script's source names it
// and the object whose script runs: the key's first test of its statement.
TEST_F(Runner, TheOpcodeTraceNamesTheObjectAndTheMnemonic) {
	// One frame more than the film and the first tick, so the trace covers the game's first two
	// ticks.
	const ChildResult r = runSample({ "--ticks=" + std::to_string(2 + kOpeningFrames), "--debug=opcodes" });
	ASSERT_EQ(r.status, 0) << r.err;
	// The text spans three lines, so it is found only when they follow each other directly: the
	// engine's condition line, the line with object and mnemonic, then the trace of the opcode's
	// own function.
	EXPECT_NE(r.out.find("statement 0 condition 11 op 2500\nobject 11 'KEY' statement 0: if self_is\nGame::cop_isObjectInScene\n"),
		std::string::npos) << r.out.substr(0, 2000);
	EXPECT_NE(r.out.find("statement 32 operator 0 op 4000\nobject 0 'HERO' statement 32: do object_var\n"), std::string::npos)
		<< "an operator of the hero's";
}

struct BadScript {
	const char *text;
	const char *message;
};

TEST_F(Runner, ABadInputScriptIsRefusedWithItsLine) {
	const BadScript cases[] = {
		{ "at 1 press nokey\n", "line 1: expected 'press <key name>'" },
		{ "\n# fine\nat x quit\n", "line 3: expected 'at <tick> <event>'" },
		{ "at 2 click 10\n", "line 1: expected 'click <x> <y> [left|right]'" },
		{ "at 2 click 10 10 middle\n", "line 1: expected 'click <x> <y> [left|right]'" },
		{ "at 2 jump\n", "line 1: unknown event 'jump'" },
		{ "at -1 quit\n", "line 1: expected 'at <tick> <event>'" },
	};
	for (const BadScript &c : cases) {
		work.write("bad.txt", c.text);
		const ChildResult r = runSample({ "--input=" + work.file("bad.txt") });
		// Status 2 stands for a command line or script that is refused; a fault in the game's data
		// gives 1, as in AFatalFaultStillPrintsTheSummary.
		EXPECT_EQ(r.status, 2) << c.text;
		EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
	}
}

TEST_F(Runner, AWrongOptionIsNamed) {
	// The numeric cases sit right at the limits: 0 is one below the smallest tick count, and -1
	// and 65536 lie one outside the seed range on either side. In the trace list a good name comes
	// before the bad one, so each entry has to be checked, not just the first.
	const struct {
		const char *arg;
		const char *message;
	} cases[] = {
		{ "--tick=3", "qxrun: unknown option '--tick=3'" },
		{ "-x", "qxrun: unknown option '-x'" },
		{ "--ticks=0", "qxrun: --ticks takes a number of frames from 1, not '0'" },
		{ "--ticks=abc", "qxrun: --ticks takes a number of frames from 1, not 'abc'" },
		{ "--screenshots=a", "qxrun: --screenshots takes ticks joined by commas, not 'a'" },
		{ "--seed=65536", "qxrun: --seed takes a number from 0 to 65535, not '65536'" },
		{ "--seed=-1", "qxrun: --seed takes a number from 0 to 65535, not '-1'" },
		{ "--seed=x", "qxrun: --seed takes a number from 0 to 65535, not 'x'" },
		{ "--debug=info,bogus", "qxrun: --debug: unknown trace channel 'bogus' (info, game, opcodes, res, dialogue, mixer, win16, or a number)" },
	};
	for (const auto &c : cases) {
		const ChildResult r = runSample({ c.arg });
		EXPECT_EQ(r.status, 2) << c.arg;
		// Standard error is compared as a whole, so the message and the hint must be all that is
		// printed. The empty standard output below shows that no summary was written either.
		EXPECT_EQ(r.err, std::string(c.message) + "\n'qxrun --help' lists the options\n") << c.arg;
		EXPECT_EQ(r.out, "") << c.arg;
	}
	// The same --ticks=abc gives status 2 in the table above. Here it even stands before --help,
	// so the options cannot be refused one by one as they are read.
	const ChildResult help = runChild({ kQxrunProgram, "--ticks=abc", "--help" });
	EXPECT_EQ(help.status, 0) << "--help wins over anything else";
	EXPECT_EQ(help.out.find("Usage: qxrun"), 0u) << help.out;
	EXPECT_NE(help.out.find("--screenshot-dir=DIR"), std::string::npos) << help.out;
	EXPECT_NE(help.out.find("  --strict               End with status 1 when the game printed any ERROR: line"), std::string::npos) << help.out;
	EXPECT_EQ(help.err, "");
}

TEST_F(Runner, TheScreenshotDirectoryIsCreated) {
	// None of the three levels exists yet, so the parents have to be made as well.
	const ChildResult r = runSample({ "--ticks=1", "--screenshots=1", "--screenshot-dir=" + work.file("shots/of/today") });
	ASSERT_EQ(r.status, 0) << r.err;
	RgbImage shot;
	EXPECT_TRUE(readPng(work.file("shots/of/today/tick-0001.png"), &shot));
	// A plain file in the middle of the path makes creating the directory fail whatever rights the
	// user has, which a directory without write permission would not do for root.
	work.write("file", "not a directory");
	const ChildResult refused = runSample({ "--ticks=1", "--screenshots=1", "--screenshot-dir=" + work.file("file/shots") });
	EXPECT_EQ(refused.status, 2);
	EXPECT_NE(refused.err.find("qxrun: cannot create the screenshot directory '" + work.file("file/shots") + "'"),
		std::string::npos) << refused.err;
}

// Groups as the scripts count them, one less than the scene file: the
// garden's groups 1 (the fence's mask), 2 (the lawn, two boxes), 3 (the
// doorstep) and 5 (the gate).
TEST_F(Runner, TheSummaryShowsTheBoxes) {
	const ChildResult r = runSample({ "--ticks=" + std::to_string(1 + kOpeningFrames) });
	ASSERT_EQ(r.status, 0) << r.err;
	// 5 is the sum over the groups: one box each for the fence, the doorstep and the gate, and two
	// for the lawn.
	EXPECT_EQ(summaryLine(r.out, "boxes "), "boxes 5");
	// Group 1 here is the scene file's group 2, the lawn, and box 1 is the second of its two, as
	// both numbers count from 0. In the same way "box 0 0" below is the fence's mask.
	EXPECT_EQ(summaryLine(r.out, "box 1 1 "), "box 1 1 state 1 from 0 400 to 639 479 z 0 mask 0 0");
	EXPECT_EQ(summaryLine(r.out, "box 0 0 "), "box 0 0 state 2 from 0 373 to 341 400 z 30 mask 11 8");
}

// Left alone, the hero looks around at moments the random generator picks:
// a seed fixes them, so that two runs give the same frames byte for byte.
TEST_F(Runner, TheSameSeedGivesTheSameFramesAndAnotherSeedOthers) {
	std::string shots;
	// Builds "10,20,...,300", thirty ticks; the comma goes in front of every number but the first.
	for (int t = 10; t <= 300; t += 10) {
		shots += (shots.empty() ? "" : ",") + std::to_string(t);
	}
	const char *seeds[] = { "7", "7", "8" };
	// One directory per run, because all three runs use the same file names.
	TempDir dirs[3];
	for (int i = 0; i < 3; ++i) {
		const ChildResult r = runSample({ "--ticks=300", "--seed=" + std::string(seeds[i]), "--screenshots=" + shots,
			"--screenshot-dir=" + dirs[i].path() });
		ASSERT_EQ(r.status, 0) << r.err;
	}
	int differing = 0;
	for (int t = 10; t <= 300; t += 10) {
		char name[32];
		snprintf(name, sizeof(name), "tick-%04d.png", t);
		const std::string first = readAll(dirs[0].file(name));
		// Without this check a screenshot missing from both runs with seed 7 would pass as two
		// equal empty strings.
		ASSERT_FALSE(first.empty()) << name;
		EXPECT_EQ(first, readAll(dirs[1].file(name))) << name << " differs between two runs with seed 7";
		// Adds 1 for each frame that differs. The hero does not look around in every frame, so the
		// two seeds may agree on many of them and a single difference is enough.
		differing += first != readAll(dirs[2].file(name));
	}
	EXPECT_GT(differing, 0) << "seeds 7 and 8 gave the same 30 frames";
}

// Scene _01's object leaves by exit 2 at once; scene _02's one object, of
// mode 0, never comes in by itself, in the slot the first object had.
void writeTwoScenes(const TempDir &data) {
	// Has to come first: it also writes the room picture and the common files, and the writes
	// below then replace its description and animation of _01.
	writeScene(data, "_01");
	// The Scene section ties exit number 2 to _02.SCN; the walker's "goto_scene 2" refers to that
	// number.
	data.write("SCN/_01.SCN", "SceneNumber 1\r\nScreen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\_01.mov\r\nMoviesEnd\r\n"
		"Scene\r\n2 _02.SCN\r\nSceneEnd\r\nEnd\r\n");
	kit::Animation walker;
	walker.sprName = "_01.spr";
	walker.wgpName = "..\\wgp\\room.wgp";
	kit::MovObject thing;
	thing.name = "WALKER";
	thing.mode = 1;
	thing.x = 123;
	thing.y = 45;
	thing.motion = 1;
	thing.frame = 1;
	walker.objects.push_back(thing);
	std::string err;
	// A failed ASSERT returns from this helper only. The test is marked as failed, but the caller
	// goes on with the files written so far.
	ASSERT_TRUE(kit::assembleScript("statement\n    do goto_scene 2\n", "walker.qxs", walker.script, err)) << err;
	data.write("mov/_01.mov", kit::writeMov(walker));
	// The copy keeps the walker's sprite and picture names, so scene _02 needs no files of its own
	// for them. The script has to be cleared, or the ghost would carry the walker's exit
	// statement.
	kit::Animation ghost = walker;
	ghost.script.clear();
	ghost.objects[0].name = "GHOST";
	ghost.objects[0].mode = 0;
	ghost.objects[0].x = 300;
	ghost.objects[0].y = 200;
	data.write("mov/_02.mov", kit::writeMov(ghost));
	data.write("SCN/_02.SCN", "SceneNumber 2\r\nScreen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\_02.mov\r\nMoviesEnd\r\nEnd\r\n");
}

TEST_F(Runner, AnObjectNeverPlacedInItsSceneShowsNoPositionOfTheSlotsEarlierOccupant) {
	TempDir data;
	writeTwoScenes(data);
	const ChildResult r = runChild({ kQxrunProgram, "--datapath=" + data.path(), "--savepath=" + work.path(), "--ticks=4" });
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(summaryLine(r.out, "scene "), "scene '_02.SCN' number 2");
	// The slot held the walker at 123, 45 before. The line must show the ghost's own initial 300,
	// 200 and the words "not placed yet" in place of a current position.
	EXPECT_EQ(summaryLine(r.out, "object 0 "),
		"object 0 'GHOST' class '' state 0 not placed yet init 300 200 depth 0 mirror 0 move 0 cel 0 mode 0");
}

// A bogus keyword is reported and the game runs on: only --strict fails the run for it.
TEST_F(Runner, StrictEndsWithStatus1AfterAnErrorLine) {
	TempDir data;
	writeScene(data, "_01");
	data.write("SCN/_01.SCN", "SceneNumber 1\r\nScreen ..\\wgp\\room.wgp\r\nBogus\r\nMovies\r\n..\\mov\\_01.mov\r\nMoviesEnd\r\nEnd\r\n");
	const std::vector<std::string> argv = { kQxrunProgram, "--datapath=" + data.path(), "--savepath=" + work.path(), "--ticks=2" };
	const ChildResult lenient = runChild(argv);
	EXPECT_EQ(lenient.status, 0) << lenient.err;
	EXPECT_NE(lenient.err.find("ERROR: Unexpected token 49 state 0!\n"), std::string::npos) << lenient.err;
	std::vector<std::string> strictArgv = argv;
	strictArgv.push_back("--strict");
	const ChildResult strict = runChild(strictArgv);
	EXPECT_EQ(strict.status, 1);
	// Strict mode must leave the game's messages unchanged and add just its own line, so the
	// lenient run's output serves as the expected beginning.
	EXPECT_EQ(strict.err, lenient.err + "qxrun: --strict: the game printed 1 ERROR: line\n");
	EXPECT_EQ(summaryLine(strict.out, "tick "), "tick 2") << "the run went to its end all the same";
	// A run without errors passes --strict.
	writeScene(data, "_01");
	// writeScene has put a description without the bogus keyword back in place, so the same
	// arguments, --strict included, now have to give 0.
	const ChildResult clean = runChild(strictArgv);
	EXPECT_EQ(clean.status, 0) << clean.err;
}

TEST_F(Runner, AFatalFaultStillPrintsTheSummary) {
	TempDir empty;
	// The directory is empty, so the run fails for want of a start-up scene before any frame, and
	// the summary has to cope with having none to describe.
	const ChildResult r = runChild({ kQxrunProgram, "--datapath=" + empty.path() });
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(summaryLine(r.out, "no frame"), "no frame was shown");
}

} // namespace
