/*
 * Runs qxkit build on a small game in a temporary folder and compares the data files with what the
 * kit's own functions give for the same input. writeTinyGame lays down the sources; a test may
 * then spoil or add some before the build, and checks the exit status, the messages and the files
 * present or absent. One test hands the built data to qxrun, and one makes a video with ffmpeg
 * first. Sources come from the game's folder and from the folder a generator script fills, and
 * sprite sets in either may name frames in the other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit_fixtures.h"
#include "support/child_process.h"

namespace {

bool contains(const std::string &text, const std::string &what) {
	return text.find(what) != std::string::npos;
}

bool exists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

void writeText(const std::string &path, const std::string &text) {
	ASSERT_TRUE(kit::saveBytes(path, bytesOf(text))) << path;
}

void writePicture(const std::string &path, const kit::Picture &pic) {
	ASSERT_TRUE(kit::saveBytes(path, {})) << path; // makes the folders
	kit::writePng(path, pic);
}

// A scene's picture, whose index 0 is black as the engine shows it.
kit::Picture scenePicture() {
	kit::Picture pic = patternPicture(640, 480);
	pic.palette[0] = { 0, 0, 0 };
	return pic;
}

std::string textOf(const std::string &path) {
	const Bytes b = kit::readFileBytes(path);
	return std::string(b.begin(), b.end());
}

// A game of one scene with every kind of source the build knows, in a
// folder "src" of dir: the scene, its picture, an animation, a dialogue with
// a portrait and the dialogue frame, a bag icon, the common files and a
// generator script that uses the kit through QXKIT.
void writeTinyGame(const TempDir &dir) {
	writeText(dir.file("src/scenes/_01.SCN"),
		"SceneNumber 1\n"
		"Screen ..\\wgp\\room.wgp\n"
		"Movies\n"
		"..\\mov\\cat.mov\n"
		"MoviesEnd\n"
		"End\n");
	writePicture(dir.file("src/pictures/room.png"), scenePicture());
	writePicture(dir.file("src/pictures/title.bmp.png"), scenePicture());
	// spot.png is not in this folder: the generator script copies it to the generated one, so this
	// sprite set can be built only after the script has run.
	writeText(dir.file("src/animations/cat.spr.txt"), "motion\nframe solid:4x4:3 0 0\nframe spot.png 0 0\n");
	// Named by made.spr.txt, which the script writes, and by no source here.
	writePicture(dir.file("src/animations/own.png"), patternPicture(5, 3));
	writeText(dir.file("src/animations/cat.mov.txt"),
		"spr cat.spr\nwgp ..\\wgp\\room.wgp\nobject CAT\n\tmode 1\n\tposition 100 200\nend\n"
		"script\nstatement sit\n    do var 20 = 1\nendscript\n");
	// One line ends in LF and the other in CR LF, so both kinds pass through the build's
	// conversion.
	writeText(dir.file("src/dialogue/cat.dlg"), "line one\nline two\r\n");
	writeText(dir.file("src/dialogue/cat-face.spr.txt"), "motion\nframe solid:8x8:2 0 0\n");
	writePicture(dir.file("src/dialogue/frame.png"), patternPicture(16, 8));
	writePicture(dir.file("src/bag/ball.png"), patternPicture(12, 10));
	// The generator draws a picture and a frame the author's sprite set
	// names, and writes a sprite set that names one of the author's frames.
	writePicture(dir.file("src/drawings/drawn.png"), scenePicture());
	writePicture(dir.file("src/drawings/spot.png"), patternPicture(2, 2));
	// The script gets the data, music and generated folders as $1, $2 and $3. What it puts in $1
	// and $2 is final; what it puts in $3 is built like a source or found as a frame.
	writeText(dir.file("src/make-extra.sh"),
		"set -e\n"
		"echo \"$(basename \"$PWD\") $# $1 $2 $3\" > \"$1/script-args.txt\"\n"
		"\"$QXKIT\" icon solid:3x3:1 \"$1/bag/made.ico\"\n"
		"touch \"$2/track03.ogg\"\n"
		"mkdir -p \"$3/pictures\" \"$3/animations\"\n"
		"cp drawings/drawn.png \"$3/pictures/\"\n"
		"cp drawings/spot.png \"$3/animations/\"\n"
		"printf 'motion\\nframe own.png 1 2\\n' > \"$3/animations/made.spr.txt\"\n");
	writePicture(dir.file("src/common/bag.png"), kit::sampleCommonFiles(false).bagPicture);
	// Every image of the chain, each of one colour.
	std::string common = "version full\npicture bag.png\noverlay solid:32x16:4\n";
	// The colour index runs from 1 to 200 and starts again at 1, so it fits a byte and is never 0:
	// image 0 gets 1, image 199 gets 200, image 200 gets 1.
	for (int g = 0; g < kit::kCommonGroupCount; ++g) {
		for (int i = 0; i < kit::kCommonGroups[g].count; ++i) {
			common += std::string(kit::kCommonGroups[g].name) + " solid:8x6:" + std::to_string(1 + i % 200) + "\n";
		}
	}
	writeText(dir.file("src/common/common.txt"), common);
}

TEST(GameBuild, EverySourceBecomesTheDataFileItsFolderNames) {
	TempDir dir;
	writeTinyGame(dir);
	const RunResult r = runQxkit("build src out/data out/music --generated out/gen", dir.path);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "") << "a complete game builds without a warning";
	// Nine of the twelve are a scene, two pictures, a sprite set, an animation, a dialogue, a
	// portrait, the portrait frame and an icon. The common files count as one, and the generated
	// drawn.png and made.spr.txt are the last two. Frames such as own.png, and made.ico, which the
	// script writes itself, are not counted.
	EXPECT_TRUE(contains(r.out, "qxkit build: 12 data files and 1 generator scripts from 'src'")) << r.out;

	const std::string data = dir.file("out/data/");
	EXPECT_EQ(kit::readFileBytes(data + "SCN/_01.SCN"),
		bytesOf("SceneNumber 1\r\nScreen ..\\wgp\\room.wgp\r\nMovies\r\n..\\mov\\cat.mov\r\nMoviesEnd\r\nEnd\r\n"));
	EXPECT_EQ(kit::readFileBytes(data + "dlg/cat.dlg"), bytesOf("line one\r\nline two\r\n"))
		<< "a line that already ends in CR LF keeps one CR";
	EXPECT_EQ(kit::readFileBytes(data + "wgp/room.wgp"), kit::writeWgp(scenePicture()));
	EXPECT_EQ(kit::readFileBytes(data + "wgp/title.bmp"), kit::writeBmp(scenePicture()));
	kit::SpriteSet cat;
	cat.motions.resize(1);
	cat.motions[0].frames.resize(2);
	cat.motions[0].frames[0].image = kit::solidImage(4, 4, 3);
	// The first frame leads on to the second, counted from 0 within the motion; the last frame
	// keeps the default.
	cat.motions[0].frames[0].nextFrame = 1;
	cat.motions[0].frames[1].image = patternImage(2, 2);
	EXPECT_EQ(kit::readFileBytes(data + "mov/cat.spr"), kit::writeSpr(cat)) << "a generated frame is found";
	kit::SpriteSet made;
	made.motions.resize(1);
	made.motions[0].frames.resize(1);
	made.motions[0].frames[0].image = patternImage(5, 3);
	made.motions[0].frames[0].xPos = 1;
	made.motions[0].frames[0].yPos = 2;
	EXPECT_EQ(kit::readFileBytes(data + "mov/made.spr"), kit::writeSpr(made)) << "a generated source finds the author's frame";
	EXPECT_EQ(kit::readFileBytes(data + "wgp/drawn.wgp"), kit::writeWgp(scenePicture()));
	// The expected bytes come from the kit's own loader and writer, so this checks that the build
	// agrees with them, not the mov format itself.
	EXPECT_EQ(kit::readFileBytes(data + "mov/cat.mov"),
		kit::writeMov(kit::loadAnimationSource(dir.file("src/animations/cat.mov.txt"))));
	EXPECT_EQ(kit::readFileBytes(data + "wgp/cat-face.spr"),
		kit::writeSpr(kit::loadSpriteSource(dir.file("src/dialogue/cat-face.spr.txt"))));
	EXPECT_EQ(kit::readFileBytes(data + "wgp/frame.spr"), kit::writePackedImage(patternImage(16, 8)));
	EXPECT_EQ(kit::readFileBytes(data + "bag/ball.ico"), kit::encodeFrameImage(patternImage(12, 10)));

	// The script ran in its own folder with the two output folders, absolute,
	// and could call the kit.
	EXPECT_EQ(textOf(data + "script-args.txt"),
		"src 3 " + dir.path + "/out/data " + dir.path + "/out/music " + dir.path + "/out/gen\n");
	EXPECT_EQ(kit::readFileBytes(data + "bag/made.ico"), kit::encodeFrameImage(kit::solidImage(3, 3, 1)));
	EXPECT_TRUE(exists(dir.file("out/music/track03.ogg")));

	// The same source saved by the library into a folder of its own gives the three files to
	// compare with.
	TempDir ref;
	std::string err;
	ASSERT_TRUE(kit::saveCommonFiles(ref.path, kit::loadCommonSource(dir.file("src/common/common.txt")), &err)) << err;
	for (const char *name : { "corvane.wgp", "corvane.spr", "corvane.ovr" }) {
		EXPECT_EQ(kit::readFileBytes(data + name), kit::readFileBytes(ref.file(name))) << name;
	}
}

TEST(GameBuild, BuiltGameRunsInTheEngine) {
	TempDir dir;
	writeTinyGame(dir);
	const RunResult r = runQxkit("build src data music", dir.path);
	ASSERT_EQ(r.status, 0) << r.err;

	const std::string summary = dir.file("summary.txt");
	const std::string cmd = "cd '" + dir.path + "' && " + programCommand(kQxrunProgram) + " --datapath=data --musicpath=music"
		" --ticks=2 --summary=summary.txt 2>qxrun-err.txt";
	ASSERT_EQ(system(cmd.c_str()), 0) << textOf(dir.file("qxrun-err.txt"));
	const std::string text = textOf(summary);
	EXPECT_TRUE(contains(text, "scene '_01.SCN' number 1")) << text;
	EXPECT_TRUE(contains(text, "object 0 'CAT'")) << text;
}

TEST(GameBuild, EveryFailedSourceIsNamedAndTheOthersStillBuild) {
	TempDir dir;
	writeTinyGame(dir);
	writeText(dir.file("src/animations/cat.spr.txt"), "motion\nframe solid:4x4:3 0 0\nframe nothere.png 0 0\n");
	writeText(dir.file("src/animations/dog.mov.txt"), "spr dog.spr\nwgp ..\\wgp\\room.wgp\nobjekt DOG\n");
	writeText(dir.file("src/scenes/notes.txt"), "to do\n");
	writeText(dir.file("src/make-broken.sh"), "exit 3\n");
	// The script runs in src/bag, so it finds ball.png there; its copy in the generated folder
	// claims the same data file as the author's icon.
	writeText(dir.file("src/bag/make-clash.sh"), "mkdir -p \"$3/bag\" && cp ball.png \"$3/bag/\"\n");
	const RunResult r = runQxkit("build src data music", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "src/animations/cat.spr.txt:3:")) << r.err;
	EXPECT_TRUE(contains(r.err, "src/animations/dog.mov.txt:3:")) << r.err;
	EXPECT_TRUE(contains(r.err, "qxkit build: error: 'src/make-broken.sh' failed with exit status 3")) << r.err;
	EXPECT_TRUE(contains(r.err, "qxkit build: warning: 'src/scenes/notes.txt' is not a source this folder holds; not built"))
		<< r.err;
	EXPECT_TRUE(contains(r.err, "'src/bag/ball.png' is also made by a generator script")) << r.err;
	// The four are cat.spr.txt, dog.mov.txt, make-broken.sh and the ball.png made twice; notes.txt
	// is a warning and does not count.
	EXPECT_TRUE(contains(r.err, "4 sources of 'src' failed")) << r.err;
	EXPECT_FALSE(exists(dir.file("data/mov/cat.spr")));
	EXPECT_TRUE(exists(dir.file("data/mov/cat.mov"))) << "the other sources are built";
	EXPECT_TRUE(exists(dir.file("data/script-args.txt"))) << "the other scripts run";
}

// A frame re-saved by a paint program with a palette of its own: its
// colours stand at other indexes than in the scene's picture.
kit::Picture resavedFrame(kit::Color second) {
	const kit::Picture room = scenePicture();
	kit::Picture frame;
	frame.w = 2;
	frame.h = 1;
	// Pixel value 1 has exactly the room's colour 40 and value 2 the colour the caller chooses, so
	// the values must change when the frame takes the room's palette.
	frame.pixels = { 1, 2 };
	frame.palette[1] = room.palette[40];
	frame.palette[2] = second;
	return frame;
}

TEST(GameBuild, SpriteFramesAreDrawnInThePaletteOfTheirScenesPicture) {
	TempDir dir;
	writeTinyGame(dir);
	const kit::Color nearly = { 90, 167, 13 }; // index 89 is (89,166,12): a shade off
	// The script also copies a spot.png to the generated folder; the pixels expected below are
	// those of this one, beside the sprite source.
	writePicture(dir.file("src/animations/spot.png"), resavedFrame(nearly));
	const RunResult r = runQxkit("build src data music", dir.path);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.err, "qxkit build: warning: src/animations/cat.spr.txt:3: 'spot.png' is drawn in the palette of "
		"'src/pictures/room.png': 2 colours of its own palette mapped to the picture's, 1 of them to the nearest it has\n")) << r.err;
	const Bytes spr = kit::readFileBytes(dir.file("data/mov/cat.spr"));
	const kit::SpriteSet set = kit::spriteSetOf(kit::readSprFile(spr.data(), spr.size()));
	ASSERT_EQ(set.motions.size(), 1u);
	ASSERT_EQ(set.motions[0].frames.size(), 2u);
	// Index 1 becomes 40, an exact match, and index 2 becomes 89, one step away in each of red,
	// green and blue.
	EXPECT_EQ(set.motions[0].frames[1].image.pixels, std::vector<uint8_t>({ 40, 89 }));
}

TEST(GameBuild, AFrameColourFarFromEveryColourOfItsPictureIsRefusedByItsLine) {
	TempDir dir;
	writeTinyGame(dir);
	writePicture(dir.file("src/animations/spot.png"), resavedFrame({ 0, 0, 255 }));
	const RunResult r = runQxkit("build src data music", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "qxkit build: error: src/animations/cat.spr.txt:3: 'spot.png' has the colour (0,0,255), which the "
		"palette of 'src/pictures/room.png', the picture it is drawn on, has nothing near: draw the frame in that picture's "
		"colours, or give the picture this colour\n")) << r.err;
	EXPECT_FALSE(exists(dir.file("data/mov/cat.spr")));
}

TEST(GameBuild, AFilmsVideoBecomesAFilmOfItsNameInCapitals) {
	TempDir dir;
	const std::string cmd = "mkdir -p '" + dir.file("src/films") + "' && ffmpeg -nostdin -v error -y -f lavfi "
		"-i testsrc=size=160x120:rate=10 -t 0.4 '" + dir.file("src/films/intro.mkv") + "'";
	ASSERT_EQ(0, system(cmd.c_str())) << "ffmpeg (scripts/install-deps.sh installs it)";
	writeText(dir.file("src/films/make-nothing.sh"), "true\n");
	const RunResult r = runQxkit("build src data music", dir.path);
	EXPECT_EQ(r.status, 0) << r.err;
	const Bytes film = kit::readFileBytes(dir.file("data/DATA/INTRO.AVI"));
	// The test video has 10 frames a second, so its 0.4 s hold 4; at the film's 15 they become 0.4
	// x 15 = 6.
	EXPECT_EQ(kit::aviChunks(film, "dc").size(), 6u) << "0.4 s at 15 frames a second";
	EXPECT_FALSE(exists(dir.file("data/DATA/MAKE-NOTHING.AVI"))) << "a generator script is not a film";
}

TEST(GameBuild, AFolderThatIsNotThereIsRefused) {
	TempDir dir;
	const RunResult r = runQxkit("build nothere data music", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "'nothere' is not a folder of game sources")) << r.err;
	// Status 2 is for a wrong command line, here one without the music folder; a source folder
	// that is not there gives 1.
	EXPECT_EQ(runQxkit("build nothere data", dir.path).status, 2);
}

} // namespace
