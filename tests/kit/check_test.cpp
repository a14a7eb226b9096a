// qxkit check: a game loaded by the engine, and every mistake reported with its place.
#include <fstream>
#include <sys/wait.h>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "kit_fixtures.h"
#include "support/child_process.h"

namespace {

// Path under src to the file's text. The map keeps the paths sorted, so the files are written in
// the same order on every run.
typedef std::map<std::string, std::string> Sources;

bool contains(const std::string &text, const std::string &what) {
	return text.find(what) != std::string::npos;
}

// A plain 44-byte-header WAV of silence; with a LIST chunk before its data,
// as ffmpeg writes by default.
Bytes wavFile(bool listChunk) {
	kit::ByteWriter w;
	// The length is passed because the chunk holds zero bytes, at which the text would otherwise
	// end. Its size field says 10, which with the 8 bytes of name and size makes 18.
	const std::string list("LIST\x0a\0\0\0INFOISFT\x02\0\0\0x\0", 18);
	const uint32_t data = 16;
	w.append((const uint8_t *)"RIFF", 4);
	// The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk with its
	// header, the LIST chunk if there is one, 8 for the data header and 16 of data. Without LIST
	// that is 52, for a file of 60 bytes.
	w.u32(4 + 24 + (listChunk ? (uint32_t)list.size() : 0) + 8 + data);
	w.append((const uint8_t *)"WAVEfmt ", 8);
	w.u32(16);
	// Format 1 is PCM, then one channel at 22050 samples a second; the 44100 bytes a second and 2
	// bytes a sample follow from the 16 bits a sample in the last field.
	w.u16(1);
	w.u16(1);
	w.u32(22050);
	w.u32(44100);
	w.u16(2);
	w.u16(16);
	// The LIST chunk stands between format and data, so the data chunk begins at byte 36 + 18 = 54
	// and not at byte 36.
	if (listChunk) {
		w.append((const uint8_t *)list.data(), list.size());
	}
	w.append((const uint8_t *)"data", 4);
	w.u32(data);
	for (uint32_t i = 0; i < data; ++i) {
		w.u8(0);
	}
	return w.bytes;
}

// Two scenes that lead to each other, a hero with a sound and a dialogue,
// and the common files: everything the check looks at, each without fault.
Sources tinyGame() {
	Sources s;
	s["scenes/_01.SCN"] =
		"SceneNumber 1\n"
		"Screen ..\\wgp\\room.wgp\n"
		"Movies\n"
		"..\\mov\\hero.mov\n"
		"MoviesEnd\n"
		"Scene\n"
		"2 _02.SCN\n"
		"SceneEnd\n"
		"Box\n"
		"1 Enable (630,0) (639,479)\n"
		"BoxEnd\n"
		"Object: HERO\n"
		"Coord (10,400)\n"
		"ObjectEnd\n"
		"End\n";
	// The track of this Midi line is not made here. It is looked at when the check is given a
	// music folder, so a check without --music stays silent about it.
	s["scenes/_02.SCN"] =
		"SceneNumber 2\n"
		"Screen ..\\wgp\\room.wgp\n"
		"Midi ..\\midi\\jungle1.mid 0\n"
		"Movies\n"
		"..\\mov\\hero.mov\n"
		"MoviesEnd\n"
		"Scene\n"
		"1 _01.SCN\n"
		"SceneEnd\n"
		"End\n";
	// One motion of two frames: motion 2 and frame 3 are the first numbers out of range for scenes
	// and scripts, which count from 1.
	s["animations/hero.spr.txt"] = "motion\nframe solid:8x8:5 0 0\nframe solid:8x8:6 0 0\n";
	s["animations/hero.mov.txt"] =
		"spr hero.spr\nwgp ..\\wgp\\room.wgp\nsound ..\\wav\\step.wav\n"
		"object HERO\n\tmode 1\n\tposition 10 400\n\tmotion 1\n\tframe 1\nend\nscript hero.qxs\n";
	// walk is statement 0 and talk statement 1, so one appended by a test is statement 2. Both
	// begin with the same self_is line, and an edit of "HERO" through replace changes the one in
	// walk alone.
	s["animations/hero.qxs"] =
		"statement walk\n"
		"    if self_is \"HERO\"\n"
		"    if key_held 39\n"
		"    do x self += 4\n"
		"    do play_sound 1 5\n"
		"statement talk\n"
		"    if self_is \"HERO\"\n"
		"    if key_held 13\n"
		"    do dialogue \"jhi\" \"..\\\\dlg\\\\talk.dlg\" \"..\\\\wgp\\\\face.spr\" \"..\\\\wgp\\\\face.spr\"\n";
	// The step jhi goes on to bye, which ends the dialogue; both entries name the one sound file.
	// The script starts the dialogue at jhi.
	s["dialogue/talk.dlg"] = "jhi Goto bye ..\\wav\\step.wav -> Hello!\nbye End 1 ..\\wav\\step.wav -> Bye.\n";
	// The script names this one file for both speakers, so when it is missing two reports are
	// expected.
	s["dialogue/face.spr.txt"] = "motion\nframe solid:8x8:5 0 0\n";
	// Nothing in the script names it, but every dialogue loads it when it starts, so without it
	// the game is not free of mistakes.
	s["dialogue/kiss.spr.txt"] = "motion\nframe solid:8x8:6 0 0\n";
	std::string common = "version full\npicture bag.png\noverlay solid:32x16:4\n";
	for (int g = 0; g < kit::kCommonGroupCount; ++g) {
		// Each group is one strip, 8 pixels wide for each image it counts and 6 high, with the
		// size 8 6 behind it: a group of 3 gives solid:24x6:5 8 6.
		common += std::string(kit::kCommonGroups[g].name) + " solid:" + std::to_string(8 * kit::kCommonGroups[g].count) + "x6:5 8 6\n";
	}
	s["common/common.txt"] = common;
	return s;
}

// The picture's palette gives colours to indexes 1 to 9 only, which it uses.
kit::Picture roomPicture(int w = 640, int h = 480) {
	kit::Picture pic;
	pic.w = w;
	pic.h = h;
	for (int i = 1; i < 10; ++i) {
		// Nine times 20 is 180, so red fits its byte; every index from 1 to 9 gets a colour other
		// than black.
		pic.palette[i] = { (uint8_t)(20 * i), 100, 50 };
	}
	pic.pixels.resize((size_t)w * h);
	for (size_t i = 0; i < pic.pixels.size(); ++i) {
		// The pixels cycle through 1 to 9 and so use the very indexes that have colours. Frames in
		// 5 and 6 raise no report; 200 is both black and unused, which the check does report.
		pic.pixels[i] = (uint8_t)(1 + i % 9);
	}
	return pic;
}

kit::Picture picture101() {
	kit::Picture pic;
	// The frame's width decides how wide the dialogue text may be: at 101 it is 258 font pixels, a
	// number the expected reports repeat.
	pic.w = 101;
	pic.h = 20;
	pic.palette[5] = { 10, 20, 30 };
	pic.pixels.assign(101 * 20, 5);
	return pic;
}

// Sets the NEXT of the first frame of a built sprite set, which the kit
// itself never writes outside its motion.
void patchFirstSuccessor(const std::string &path, int16_t next) {
	Bytes b = kit::readFileBytes(path);
	// ASSERT and not EXPECT, since the reads and writes below would run past the end of a shorter
	// file.
	ASSERT_GT(b.size(), 8u);
	// The first frame's NEXT stands behind a 6-byte header and as many bytes as the word at offset
	// 4 says: with 1 there, it begins at byte 7.
	const size_t at = 6 + le16(b, 4);
	ASSERT_LT(at + 1, b.size());
	b[at] = (uint8_t)(next & 0xFF);
	// The cast to unsigned comes before the shift, so a negative NEXT also gives its plain high
	// byte: 7 is written as 07 00, -1 as FF FF.
	b[at + 1] = (uint8_t)((uint16_t)next >> 8);
	ASSERT_TRUE(kit::saveBytes(path, b));
}

// Builds the game in data's folder again with a portrait frame of 200 x 160
// pixels, which does not fit the room the dialogue screen keeps for it.
void rebuildWithBigPortraitFrame(const std::string &data) {
	kit::Picture frame = picture101();
	// Size and pixels change together: 200 x 160 needs 32000 pixels where picture101 has 2020.
	// With 4 bytes more this unpacks to 32004, past the 25000 the dialogue screen keeps.
	frame.w = 200;
	frame.h = 160;
	frame.pixels.assign(200 * 160, 5);
	kit::writePng(data + "/../src/dialogue/frame.png", frame);
	// data is the game's own data folder, so its parent holds src. The build runs a second time
	// over the same folders.
	const RunResult r = runQxkit("build src data music", data + "/..");
	EXPECT_EQ(r.status, 0) << r.err;
}

// The game's PNG picture in place of a data file.
void copyPngOver(const std::string &data, const std::string &name) {
	// A PNG file begins with the bytes 89 50, which are neither WP, BM nor S5, so it is reported
	// by its first word.
	ASSERT_TRUE(kit::saveBytes(data + "/" + name, kit::readFileBytes(data + "/../src/pictures/room.png")));
}

struct CheckResult {
	// Exit status of qxkit or qxrun; playGame sets -1 when the program did not exit by itself.
	int status;
	std::string err;
};

// The game's sources in dir/src, with its pictures, and its one sound in
// dir/data, which no source makes.
void writeGame(const TempDir &dir, const Sources &sources) {
	for (const auto &f : sources) {
		EXPECT_TRUE(kit::saveBytes(dir.file("src/" + f.first), bytesOf(f.second))) << f.first;
	}
	// Saving an empty file makes the pictures folder, which no text source has made yet; the
	// folders common and dialogue already exist from the loop above.
	EXPECT_TRUE(kit::saveBytes(dir.file("src/pictures/room.png"), {}));
	kit::writePng(dir.file("src/pictures/room.png"), roomPicture());
	kit::writePng(dir.file("src/common/bag.png"), kit::sampleCommonFiles(false).bagPicture);
	// The portrait frame leaves the dialogue's text 617 - 101 pixels, 258 font pixels, a line.
	kit::writePng(dir.file("src/dialogue/frame.png"), picture101());
	// The sound goes straight into the data folder before the build, which must leave files there
	// that it did not make.
	EXPECT_TRUE(kit::saveBytes(dir.file("data/wav/step.wav"), wavFile(false)));
}

// Builds the game with qxkit build, lets `damage` spoil the data, and checks it.
CheckResult checkGame(const Sources &sources, const std::function<void(const std::string &data)> &damage = nullptr,
	const std::string &options = "") {
	TempDir dir;
	writeGame(dir, sources);
	// The build must succeed even for the spoilt games: the mistakes tested here are ones it lets
	// through without --check.
	const RunResult built = runQxkit("build src data music", dir.path);
	EXPECT_EQ(built.status, 0) << built.err;
	// Damage comes after the build, which would otherwise write the data files anew over it.
	if (damage) {
		damage(dir.file("data"));
	}
	const RunResult r = runQxkit("check data " + options, dir.path);
	// The reports go to the error stream; standard output must stay empty, also when there are
	// mistakes.
	EXPECT_EQ(r.out, "");
	return { r.status, r.err };
}

TEST(QxkitCheck, AGameWithoutFaultIsSilent) {
	const CheckResult r = checkGame(tinyGame());
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
}

TEST(QxkitCheck, TheSampleGameIsSilent) {
	// The folder is a macro holding a string literal, joined to its neighbours by the compiler.
	// The sample game must already be built there for this test to pass.
	const RunResult r = runQxkit("check '" QX_BINARY_DIR "/game/data' --music '" QX_BINARY_DIR "/game/music'", QX_BINARY_DIR);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.out, "");
}

struct Mistake {
	const char *what;
	// Changes the sources before the build, for mistakes that can be written in a game's own
	// files.
	std::function<void(Sources &)> edit;
	// Changes the built data, for states the build does not produce, such as a missing file or a
	// scene with LF line ends. Either function may be null.
	std::function<void(const std::string &data)> damage;
	// Added to the command line as it stands: --source src makes the check name places in the
	// sources instead of in the built files, --music names the music folder.
	std::string options;
	// Every report it must give, in this order: the message, then its place.
	std::vector<std::string> reports;
	// Texts it must not give: reports that would only follow from the one given.
	std::vector<std::string> absent = {};
};

// The game without fault, with one edit made to its sources.
Sources editedTinyGame(const std::function<void(Sources &)> &edit) {
	// Each call starts from a fresh game, so no edit reaches the next case.
	Sources sources = tinyGame();
	if (edit) {
		edit(sources);
	}
	return sources;
}

// Every report in this order (the message, then its place), and none of the
// texts that would only follow from one of them.
void expectReports(const std::string &err, const std::vector<std::string> &reports, const std::vector<std::string> &absent) {
	// The search goes on from the end of the last report found, which is what enforces the order.
	// A missing report leaves the position as it is, so the later ones are still looked for and
	// told one by one.
	size_t from = 0;
	for (const std::string &report : reports) {
		const size_t at = err.find(report, from);
		EXPECT_NE(at, std::string::npos) << "missing, or out of order:\n" << report << "\nin:\n" << err;
		from = at == std::string::npos ? from : at + report.size();
	}
	// These are looked for in the whole text, before, between and behind the reports.
	for (const std::string &text : absent) {
		EXPECT_FALSE(contains(err, text)) << "a follow-on report:\n" << err;
	}
}

void replace(Sources &s, const std::string &file, const std::string &from, const std::string &to) {
	// Finds the first occurrence only. A text that is not there fails the test, so an edit that no
	// longer matches the game cannot pass unnoticed; a mistyped path does too, because the
	// subscript then gives an empty text.
	const size_t at = s[file].find(from);
	ASSERT_NE(at, std::string::npos) << from;
	s[file].replace(at, from.size(), to);
}

TEST(QxkitCheck, EveryMistakeIsReportedWithItsPlace) {
	const Mistake mistakes[] = {
		{ "two misspelt keywords of one file",
			[](Sources &s) {
				// The second scene is edited first, yet the report on _01.SCN is expected first:
				// the order follows the scenes, not the edits.
				replace(s, "scenes/_02.SCN", "Screen", "Scren");
				replace(s, "scenes/_01.SCN", "1 Enable", "1 Enabel");
			}, nullptr, "",
			{ "ERROR: Unexpected token 49 state 6!\n_01.SCN:10: \"Enabel\" is no box mode; a box is Disable, Enable, Mix\n",
				"ERROR: Unexpected token 49 state 0!\n_02.SCN:2: unknown keyword \"Scren\"; the keywords of this section are SceneNumber, Screen, "
				"Midi, Movies, Scene, Box, Bag, Object:, IfNewObject:, GlobalMemory, End (keywords keep their case)\n",
				// Its value is marked as following it, not taken for a second mistake.
				"ERROR: Unexpected token 49 state 0!\n_02.SCN:2: \"..\\wgp\\room.wgp\" follows the mistake \"Scren\" on this line, "
				"and is left out with it\n" } },
		{ "a misspelt object keyword",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "Cord (10,400)"); }, nullptr, "",
			{ "ERROR: Unexpected token 49 state 4!\n_01.SCN:13: unknown keyword \"Cord\"; the keywords of this section are Class, Memory, "
			  "Coord, AddCoordX, AddCoordY, CoordX, CoordY, Depth, Move, Cel, Mirror, Init, LoadStatus, ObjectEnd (keywords keep their case)\n" } },
		{ "a mistake in the ending scene, which no exit names",
			[](Sources &s) {
				// A copy of the second scene with its own number. No exit leads to END.SCN, so its
				// mistake is found only because the check loads it besides the scenes that exits
				// name.
				s["scenes/END.SCN"] = s["scenes/_02.SCN"];
				replace(s, "scenes/END.SCN", "SceneNumber 2", "SceneNumber 3");
				replace(s, "scenes/END.SCN", "Screen", "Scren");
			}, nullptr, "",
			{ "ERROR: Unexpected token 49 state 0!\nEND.SCN:2: unknown keyword \"Scren\"" } },
		{ "an exit to a scene that is not there",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "2 _02.SCN", "2 _09.scn"); }, nullptr, "",
			{ "ERROR: Unable to open '_09.SCN'!\n_01.SCN:7: near \"_09.scn\"\n" } },
		{ "a motion out of range",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "Move 3"); }, nullptr, "",
			{ "ERROR: Object 'HERO' starts with motion 3 of a sprite set of 1 motions!\n_01.SCN:13: near \"Move\"\n" } },
		{ "an object section for no object of the scene",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Object: HERO", "Object: HEROO"); }, nullptr, "",
			{ "ERROR: Object 'HEROO' is in none of the scene's animations: its section changes nothing!\n_01.SCN:12: near \"HEROO\"\n" } },
		{ "a frame out of range, set by the animation",
			[](Sources &s) { replace(s, "animations/hero.mov.txt", "frame 1", "frame 5"); }, nullptr, "",
			{ "ERROR: Object 'HERO' starts with frame 5 of motion 1, which has 2 frames!\n..\\mov\\hero.mov: object HERO\n" } },
		{ "an object name differing in case",
			[](Sources &s) { replace(s, "animations/hero.qxs", "\"HERO\"", "\"Hero\""); }, nullptr, "",
			{ "ERROR: Object name \"Hero\" matches no object: names in scripts keep their case, and the object is HERO!\n"
			  "..\\mov\\hero.mov: script, byte 0x4\n" } },
		{ "an object name of no object",
			[](Sources &s) { replace(s, "animations/hero.qxs", "if self_is \"HERO\"\n    if key_held 13", "if self_is \"OWL\"\n    if key_held 13"); },
			nullptr, "",
			{ "ERROR: Object name \"OWL\" matches no object of the scenes that load ..\\mov\\hero.mov!\n..\\mov\\hero.mov: script, byte 0x" } },
		{ "a motion the script's own sprite set does not have",
			[](Sources &s) { replace(s, "animations/hero.qxs", "do x self += 4", "do set_motion self 3"); }, nullptr, "",
			{ "ERROR: motion 3 of a sprite set of 1 motions!\n..\\mov\\hero.mov: script, byte 0x" } },
		{ "motions and frames a script asks of its own sprite set and of a named object's",
			[](Sources &s) {
				replace(s, "animations/hero.qxs", "do x self += 4", "do set_start_motion_frame self 1 9\n    do set_motion_dxdy \"HERO\" 4 0 0\n"
					"    do set_motion_frame_dx \"HERO\" 1 2 0 _");
			}, nullptr, "--source src",
			{ "ERROR: frame 9 of motion 1, which has 2 frames!\nsrc/animations/hero.qxs:4\n",
				"ERROR: motion 4 of a sprite set of 1 motions!\nsrc/animations/hero.qxs:5\n" },
			{ "hero.qxs:6" } },
		{ "a sound the animation does not have",
			[](Sources &s) { replace(s, "animations/hero.qxs", "play_sound 1 5", "play_sound 2 5"); }, nullptr, "",
			{ "ERROR: Sound 2 of an animation of 1 sounds!\n..\\mov\\hero.mov: script, byte 0x" } },
		{ "a WAV file with a LIST chunk",
			nullptr, [](const std::string &data) { ASSERT_TRUE(kit::saveBytes(data + "/wav/step.wav", wavFile(true))); }, "",
			{ "ERROR: Wav file '..\\wav\\step.wav' is never played: its 'data' chunk does not follow the 16-byte format chunk at byte 36 "
			  "(a 'LIST' chunk is there); write it with sox, or with ffmpeg -fflags +bitexact -map_metadata -1!\n"
			  "..\\mov\\hero.mov: sound 1\n" } },
		{ "a WAV file that is not there",
			nullptr, [](const std::string &data) { ASSERT_EQ(remove((data + "/wav/step.wav").c_str()), 0); }, "",
			{ "ERROR: Unable to open wav file '..\\wav\\step.wav'!\n..\\mov\\hero.mov: sound 1\n" } },
		{ "frames in colours the picture leaves black",
			[](Sources &s) { replace(s, "animations/hero.spr.txt", "solid:8x8:6", "solid:8x8:200"); }, nullptr, "",
			{ "ERROR: Frames use palette indexes 200, which the picture '..\\wgp\\room.wgp' leaves black and never uses!\n"
			  "..\\mov\\hero.mov: its sprite set, motion 1 frame 2\n" } },
		{ "scene lines ended by LF alone",
			nullptr, [](const std::string &data) {
				// The build turns LF into CR LF, so the source text is copied over the built scene
				// to bring back lines ended by LF alone.
				ASSERT_TRUE(kit::saveBytes(data + "/SCN/_02.SCN", bytesOf(tinyGame()["scenes/_02.SCN"])));
			}, "",
			{ "ERROR: Line ended by LF alone: the engine reads lines ended by CR LF!\n_02.SCN:1\n" } },
		{ "a dialogue step that is not in its file, and an entry going nowhere",
			[](Sources &s) {
				// Now the script asks for jho, which no entry has, and jhi goes on to by, which no
				// entry has either: one report from the script, one from the dialogue file.
				replace(s, "animations/hero.qxs", "\"jhi\"", "\"jho\"");
				replace(s, "dialogue/talk.dlg", "Goto bye", "Goto by");
			}, nullptr, "",
			{ "ERROR: Dialogue step 'jho' is not in '..\\dlg\\talk.dlg'!\n..\\mov\\hero.mov: script, byte 0x",
				"ERROR: Dialogue entry 'jhi' goes on with the step 'by', which the file does not hold!\n..\\dlg\\talk.dlg:1: near \"jhi\"\n" } },
		{ "dialogue lines too long for the screen",
			[](Sources &s) {
				// 100 times 7 characters make one line of 20 rows, past the 9 a line may take. The
				// six lines cut to 100 characters are each short enough, but the step as a whole
				// is not: one row for Bye., nine for the long line and three for each of the six
				// add up to the 28 reported.
				std::string words;
				for (int i = 0; i < 100; ++i) {
					words += " a word";
				}
				// More breaks than a line may have, then more rows than the screen has.
				s["dialogue/talk.dlg"] += "bye End 2 ..\\wav\\step.wav ->" + words + "\n";
				for (int i = 0; i < 6; ++i) {
					s["dialogue/talk.dlg"] += "bye End 3 ..\\wav\\step.wav ->" + words.substr(0, 100) + "\n";
				}
			}, nullptr, "",
			{ "ERROR: substringCount < 8!\n..\\dlg\\talk.dlg:3: near \"bye\": this line takes 20 rows of the text area (258 font pixels wide); "
			  "a line may take 9: shorten it, or make it two entries\n",
				"ERROR: Dialogue step 'bye' takes 28 rows of text; the dialogue screen shows 14!\n..\\dlg\\talk.dlg:2: near \"bye\"\n" } },
		{ "a music track that is no Ogg Vorbis stream",
			nullptr, [](const std::string &data) { ASSERT_TRUE(kit::saveBytes(data + "/../music/track03.ogg", bytesOf("RIFF...."))); }, "--music music",
			{ "ERROR: Music track 'track03.ogg' of '..\\midi\\jungle1.mid' is no Ogg Vorbis stream the mixer plays!\n_02.SCN:3: near \"..\\midi\\jungle1.mid\"\n" } },
		{ "a music track that is not in the music directory",
			nullptr, [](const std::string &data) { ASSERT_TRUE(kit::saveBytes(data + "/../nomusic/readme", {})); }, "--music nomusic",
			{ "ERROR: Music track 'track03.ogg' of '..\\midi\\jungle1.mid' is not in the music directory!\n_02.SCN:3: near \"..\\midi\\jungle1.mid\"\n" } },
		{ "a scene picture smaller than the screen",
			nullptr, [](const std::string &data) { ASSERT_TRUE(kit::saveBytes(data + "/wgp/room.wgp", kit::writeWgp(roomPicture(320, 240)))); }, "",
			{ "ERROR: Picture '..\\wgp\\room.wgp' is 320x240: a scene's picture is 640x480, and the part of the screen it leaves keeps the "
			  "previous scene's pixels!\n_01.SCN:2: near \"..\\wgp\\room.wgp\"\n" } },
		{ "a scene change to an exit no scene of the script has",
			[](Sources &s) { replace(s, "animations/hero.qxs", "do x self += 4", "do goto_scene 3"); }, nullptr, "",
			{ "ERROR: Exit 3 is in the Scene section of none of the scenes that load ..\\mov\\hero.mov: the scene never changes there, "
			  "and the statement goes on as if the exit were taken!\n..\\mov\\hero.mov: script, byte 0x" } },
		{ "a film by a name the engine never plays",
			nullptr, [](const std::string &data) { ASSERT_TRUE(kit::saveBytes(data + "/DATA/OPENING.AVI", bytesOf("RIFF"))); }, "",
			{ "ERROR: Film 'DATA/OPENING.AVI' is never played: the engine plays DATA/LOGO.AVI and DATA/INTRO.AVI when the game starts and "
			  "DATA/FINAL.AVI at its end, by these names in capitals (a source films/logo.mp4 makes DATA/LOGO.AVI)!\nDATA/OPENING.AVI\n" } },
		{ "dialogue text in UTF-8",
			[](Sources &s) { replace(s, "dialogue/talk.dlg", "Bye.", "Au revoir, ch\xc3\xa8re."); }, nullptr, "",
			{ "ERROR: Text in UTF-8: the dialogue font shows each byte as one character of Windows-1252, so \"\xc3\xa8\" shows as 2 characters; "
			  "save the file in Windows-1252 (iconv -f UTF-8 -t WINDOWS-1252)!\n..\\dlg\\talk.dlg:2: near \"\xc3\xa8\"\n" } },
		{ "no closing animation for the dialogues",
			[](Sources &s) { s.erase("dialogue/kiss.spr.txt"); }, nullptr, "",
			{ "ERROR: Unable to open '..\\wgp\\kiss.spr': every dialogue loads this closing animation when it starts (build it from "
			  "dialogue/kiss.spr.txt)!\n..\\mov\\hero.mov: script, byte 0x" } },
		{ "a number with a leading 0, read as octal",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "Coord (040,400)\nMemory [010] 0x10"); }, nullptr, "",
			{ "ERROR: Number 040 begins with 0 and is read as an octal number, 32: write 40 for the decimal number!\n_01.SCN:13: near \"040\"\n",
				"ERROR: Number 010 begins with 0 and is read as an octal number, 8: write 10 for the decimal number!\n_01.SCN:14: near \"010\"\n" },
			{ "0x10" } },
		{ "a scene without objects",
			[](Sources &s) { replace(s, "scenes/_02.SCN", "Movies\n..\\mov\\hero.mov\nMoviesEnd\n", ""); }, nullptr, "",
			{ "ERROR: _sceneObjectsCount != 0!\n_02.SCN: the scene has no object; its Movies section must name at least one animation file "
			  "with an object\n" } },
		{ "a missing picture, and nothing that only follows from it",
			nullptr, [](const std::string &data) { ASSERT_EQ(remove((data + "/wgp/room.wgp").c_str()), 0); }, "",
			{ "ERROR: Unable to open '..\\wgp\\room.wgp'!\n_01.SCN:2: near \"..\\wgp\\room.wgp\"\n" },
			{ "is in none of the scene's animations", "leaves black" } },
		{ "a missing animation, and not the scene's want of objects that follows from it",
			[](Sources &s) { replace(s, "scenes/_02.SCN", "..\\mov\\hero.mov\nMoviesEnd", "..\\mov\\heroo.mov\nMoviesEnd"); }, nullptr, "",
			{ "ERROR: Unable to open '..\\mov\\heroo.mov'!\n_02.SCN:5: near \"..\\mov\\heroo.mov\"\n" },
			{ "_sceneObjectsCount" } },
		{ "a global variable past the table",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "GlobalMemory [400] == 1 -> Coord (10,400)"); }, nullptr, "",
			{ "ERROR: var >= 0 && var < Game::NUM_VARS!\n_01.SCN:13: GlobalMemory [400] names no global variable: they are [1] to [310]\n" } },
		{ "a mask's colours past the palette",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "1 Enable (630,0) (639,479)", "1 Mix 5 200 100 (630,0) (639,479)"); }, nullptr, "",
			{ "ERROR: b->startColor + b->endColor <= 256!\n_01.SCN:10: a Mix box's colours run from its FIRST 200 for COUNT 100, past index 255: "
			  "FIRST + COUNT is at most 256\n" } },
		{ "more exits than a scene holds",
			[](Sources &s) {
				std::string exits;
				for (int i = 0; i < 21; ++i) {
					exits += std::to_string(3 + i) + " _02.SCN\n";
				}
				replace(s, "scenes/_01.SCN", "2 _02.SCN\n", "2 _02.SCN\n" + exits);
			}, nullptr, "",
			{ "ERROR: g->_sceneConditionsCount < Game::NUM_NEXT_SCENES!\n_01.SCN:27: a scene has at most 20 exits in its Scene section\n" } },
		{ "an unknown mirror mode and a word for a number",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "Mirror Left\nDepth deep"); }, nullptr, "",
			{ "ERROR: Unexpected mirror mode Left!\n_01.SCN:13: \"Left\" is no mirror mode; Mirror is followed by No, X, Y or XY\n",
				"ERROR: Parse error for integer 'deep'!\n_01.SCN:14: \"deep\" is no whole number: a number is asked for here (decimal, or 0x "
				"and hexadecimal digits)\n" } },
		{ "dialogue entries with a misspelt keyword and without their arrow",
			[](Sources &s) { replace(s, "dialogue/talk.dlg", "jhi Goto bye ..\\wav\\step.wav -> Hello!", "jhi goto bye ..\\wav\\step.wav Hello!"); },
			nullptr, "",
			{ "ERROR: Unexpected token 4!\n..\\dlg\\talk.dlg:1: \"goto\" is neither Goto nor End; an entry is ID Goto|End NEXT SOUND -> TEXT "
			  "(keywords keep their case)\n",
				"ERROR: Unexpected token 4!\n..\\dlg\\talk.dlg:1: \"Hello!\" stands where \"->\" belongs; an entry is ID Goto|End NEXT SOUND -> TEXT\n" } },
		{ "a step of more lines than the dialogue screen offers",
			[](Sources &s) {
				// Ten more entries beside the one already there give step jhi 11 lines, one past
				// the limit.
				for (int i = 0; i < 10; ++i) {
					s["dialogue/talk.dlg"] += "jhi End " + std::to_string(i) + " ..\\wav\\step.wav -> More.\n";
				}
			}, nullptr, "",
			{ "ERROR: _dialogueChoiceCounter < NUM_DIALOG_CHOICES!\n..\\dlg\\talk.dlg:1: near \"jhi\": step 'jhi' has more than 10 lines "
			  "(entries of that ID)\n" } },
		{ "more dialogue entries than a file holds",
			[](Sources &s) {
				for (int i = 0; i < 40; ++i) {
					s["dialogue/talk.dlg"] += "x" + std::to_string(i) + " End 1 ..\\wav\\step.wav -> More.\n";
				}
			}, nullptr, "",
			{ "ERROR: _dialogueChoiceSize < NUM_DIALOG_ENTRIES!\n..\\dlg\\talk.dlg:41: a dialogue file holds at most 40 entries\n" } },
		{ "a box group past the scene's, and one group of too many boxes",
			[](Sources &s) {
				// The order of the edits matters: the group is changed to 25 in the first scene,
				// which is then copied, so the line to replace in the copy is the one with 25.
				replace(s, "scenes/_01.SCN", "1 Enable (630,0) (639,479)", "25 Enable (630,0) (639,479)");
				s["scenes/_02.SCN"] = s["scenes/_01.SCN"];
				replace(s, "scenes/_02.SCN", "SceneNumber 1", "SceneNumber 2");
				std::string boxes;
				for (int i = 0; i < 11; ++i) {
					boxes += "2 Enable (1,1) (2,2)\n";
				}
				replace(s, "scenes/_02.SCN", "25 Enable (630,0) (639,479)\n", boxes);
			}, nullptr, "",
			{ "ERROR: i >= 0 && i < NUM_BOXES && j >= 0 && j < 10!\n_01.SCN:10: box group 25 is none of the scene's: a scene file's box groups "
			  "are 1 to 20\n",
				"ERROR: i >= 0 && i < NUM_BOXES && j >= 0 && j < 10!\n_02.SCN:20: box group 2 already holds 10 boxes (its animations' box lines "
				"count too): a group holds at most 10\n" } },
		{ "two animations whose box sets hold too many boxes together",
			[](Sources &s) {
				std::string boxes;
				for (int i = 0; i < 5; ++i) {
					replace(s, "animations/hero.mov.txt", "sound ", "box 3 1 0 0 10 10\nsound ");
					boxes += "box 3 1 0 0 10 10\n";
				}
				// The cat's animation names cat.spr, so a copy of the hero's sprite source goes
				// with it.
				s["animations/cat.spr.txt"] = s["animations/hero.spr.txt"];
				s["animations/cat.mov.txt"] = "spr cat.spr\nwgp ..\\wgp\\room.wgp\n" + boxes + "box 3 1 0 0 10 10\nobject CAT\n\tmode 1\nend\n";
				replace(s, "scenes/_01.SCN", "..\\mov\\hero.mov\n", "..\\mov\\hero.mov\n..\\mov\\cat.mov\n");
			}, nullptr, "",
			{ "ERROR: i >= 0 && i < NUM_BOXES && j >= 0 && j < 10!\n_01.SCN:5: ..\\mov\\cat.mov: box set 3 already holds 10 boxes of the scene's "
			  "animations listed so far: a set holds at most 10\n" } },
		{ "an object variable past the object's, written as a raw tag",
			[](Sources &s) { replace(s, "animations/hero.mov.txt", "\tframe 1\n", "\tframe 1\n\ttag 6000 12 3\n"); }, nullptr, "",
			{ "ERROR: var >= 0 && var < 10!\n_01.SCN:4: ..\\mov\\hero.mov: object 'HERO' sets its variable 12: an object's variables are 0 to 9 "
			  "(the animation's var INDEX VALUE, the scene file's Memory [1] to [10])\n" } },
		{ "a box written with its corners the wrong way round",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "(630,0) (639,479)", "(639,0) (630,479)"); }, nullptr, "",
			{ "ERROR: Box (639,0) (630,479) has its corners the wrong way round: a box's first corner is its top-left, with an x and a y at most "
			  "those of its second, and the scripts' box tests fail on it!\n_01.SCN:10: near \"(639,0)\"\n" } },
		{ "a frame's successor outside its motion, told once for the two scenes that load it",
			nullptr, [](const std::string &data) { patchFirstSuccessor(data + "/mov/hero.spr", 7); }, "--source src",
			{ "ERROR: Frame 1 is followed by frame 8 of a motion of 2 frames!\nsrc/animations/hero.spr.txt:2: motion 1 frame 1\n" },
			{ "problems" } },
		{ "a portrait frame and a portrait larger than the dialogue screen keeps room for",
			[](Sources &s) { replace(s, "dialogue/face.spr.txt", "solid:8x8:5", "solid:250x250:5"); },
			[](const std::string &data) { rebuildWithBigPortraitFrame(data); }, "",
			{ "ERROR: Frame 1 of '..\\wgp\\face.spr' is 250 x 250 pixels, 62504 bytes unpacked: the dialogue screen keeps 40535 bytes for a portrait "
			  "(at most 201 x 201 for a square one)!\n..\\mov\\hero.mov: script, byte 0x",
				"ERROR: Picture '..\\wgp\\frame.spr' is 200 x 160 pixels, 32004 bytes unpacked: the dialogue screen keeps 25000 bytes for the portrait "
				"frame (at most 158 x 158 for a square one)!\n..\\dlg\\talk.dlg: the dialogue screen's portrait frame\n" } },
		{ "a PNG file where a picture belongs",
			nullptr, [](const std::string &data) { copyPngOver(data, "wgp/room.wgp"); }, "",
			{ "ERROR: Invalid wgp format 5089!\n_01.SCN:2: '..\\wgp\\room.wgp' begins with the bytes 89 50: a picture begins with \"WP\" "
			  "(qxkit wgp) or \"BM\" (qxkit bmp), both made from an indexed-colour PNG file\n" } },
		{ "a PNG file where a sprite set belongs, and what follows from it marked as such",
			nullptr, [](const std::string &data) { copyPngOver(data, "mov/hero.spr"); }, "",
			{ "ERROR: Invalid spr format 5089!\n_01.SCN:4: '..\\mov\\hero.spr' begins with the bytes 89 50, not \"S5\": it is no spr file (qxkit "
			  "spr makes one), and what is read from it is most likely wrong\n",
				"!\n_01.SCN:4: ..\\mov\\hero.spr: the sprite sets of a scene's animations hold at most 3000 frames together; this may only follow "
				"from the wrong beginning of '..\\mov\\hero.spr' reported above\n" } },
		{ "script and sprite-set mistakes, named in the sources",
			[](Sources &s) {
				replace(s, "animations/hero.qxs", "\"HERO\"", "\"Hero\"");
				replace(s, "animations/hero.spr.txt", "solid:8x8:6", "solid:8x8:200");
				replace(s, "animations/hero.mov.txt", "frame 1", "frame 5");
			}, [](const std::string &data) { ASSERT_EQ(remove((data + "/wav/step.wav").c_str()), 0); }, "--source src",
			{ "ERROR: Object 'HERO' starts with frame 5 of motion 1, which has 2 frames!\nsrc/animations/hero.mov.txt:4\n",
				"ERROR: Frames use palette indexes 200, which the picture '..\\wgp\\room.wgp' leaves black and never uses!\n"
				"src/animations/hero.spr.txt:3: motion 1 frame 2\n",
				"ERROR: Unable to open wav file '..\\wav\\step.wav'!\nsrc/animations/hero.mov.txt:3\n",
				"ERROR: Object name \"Hero\" matches no object: names in scripts keep their case, and the object is HERO!\n"
				"src/animations/hero.qxs:2\n" } },
	};
	for (const Mistake &m : mistakes) {
		// Names the case in each failure message from here on, also in those from the helpers.
		SCOPED_TRACE(m.what);
		const CheckResult r = checkGame(editedTinyGame(m.edit), m.damage, m.options);
		EXPECT_EQ(r.status, 1);
		expectReports(r.err, m.reports, m.absent);
		// The closing line with the data folder's name is expected of every failed check; the
		// number of problems behind it is left open.
		EXPECT_TRUE(contains(r.err, "qxkit check: error: 'data': ")) << r.err;
	}
}

// What the engine reports while the game is played: builds the game,
// spoils it, and runs it in qxrun with the input given.
CheckResult playGame(const Sources &sources, const std::function<void(const std::string &data)> &damage, const std::string &input, int ticks) {
	TempDir dir;
	writeGame(dir, sources);
	const RunResult built = runQxkit("build src data music", dir.path);
	EXPECT_EQ(built.status, 0) << built.err;
	if (damage) {
		damage(dir.file("data"));
	}
	EXPECT_TRUE(kit::saveBytes(dir.file("input.txt"), bytesOf(input)));
	// Saves go to the game's folder and the summary is thrown away; the error stream alone is
	// kept, in a file, since that is where the engine's reports are.
	const std::string cmd = "cd '" + dir.path + "' && " + programCommand(kQxrunProgram) + " --datapath=data --musicpath=music --savepath=. "
		"--summary=/dev/null --input=input.txt --ticks=" + std::to_string(ticks) + " 2>err.txt >/dev/null";
	// system returns a wait status, not the exit code. A program ended by a signal gives -1, which
	// no case expects.
	const int status = system(cmd.c_str());
	const Bytes err = kit::readFileBytes(dir.file("err.txt"));
	return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end()) };
}

void removeData(const std::string &data, const char *name) {
	// If the file is not there to begin with the test fails, for the case would then say nothing
	// about a file gone missing.
	ASSERT_EQ(remove((data + "/" + name).c_str()), 0) << name;
}

// The engine's checks of what an object shows and where, and the files a
// scene, a dialogue or the engine itself asks for, each followed by the
// line that says in words what is wrong, where, and what is allowed.
TEST(QxrunReports, EveryMistakeThePlayedGameMeetsIsToldInWords) {
	// The two inputs set off the two statements of the hero's script: walk presses a key at tick
	// 1, so the lines that the cases edit are run, and talk taps a key to start the dialogue.
	const std::string walk = "at 1 press right\n";
	const std::string talk = "at 1 tap lalt\n";
	const struct {
		const char *what;
		std::function<void(Sources &)> edit;
		std::function<void(const std::string &data)> damage;
		std::string input;
		// Some mistakes end qxrun with status 1, such as a missing sprite set; after others, such
		// as a missing portrait, the game goes on and the status is 0.
		int status;
		std::vector<std::string> reports;
		// Texts that must not appear, as expectReports takes them; empty unless a case names some.
		std::vector<std::string> absent = {};
	} mistakes[] = {
		{ "a scene's Cel past its motion",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "Cel 1 9"); }, nullptr, walk, 1,
			{ "ERROR: i >= 0 && i < _sceneObjectFramesCount!\n..\\mov\\hero.mov: object 'HERO' starts with frame 9 of motion 1, which has 2 "
			  "frames: its animation's frame, the scene file's Cel or a script's set_start_motion_frame counts from 1 within the motion\n" } },
		{ "a scene's Move past the sprite set",
			[](Sources &s) { replace(s, "scenes/_01.SCN", "Coord (10,400)", "Move 9"); }, nullptr, walk, 1,
			{ "ERROR: i >= 0 && i < _sceneObjectMotionsCount!\n..\\mov\\hero.mov: object 'HERO' starts with motion 9 of a sprite set of 1 "
			  "motions: its animation's motion, the scene file's Move or Cel, or a script's set_start_motion counts from 1 within its sprite set\n" } },
		{ "a script's start frame past its motion, met when the object comes back",
			[](Sources &s) { replace(s, "animations/hero.qxs", "do x self += 4", "do set_start_motion_frame \"HERO\" 1 9\n    do activate self 0"); }, nullptr, walk, 1,
			{ "ERROR: i >= 0 && i < _sceneObjectFramesCount!\n..\\mov\\hero.mov: object 'HERO' starts with frame 9 of motion 1, which has 2 "
			  "frames" } },
		{ "a script's frame past its motion",
			[](Sources &s) { replace(s, "animations/hero.qxs", "do x self += 4", "do set_motion_frame \"HERO\" 1 9"); }, nullptr, walk, 0,
			{ "ERROR: i >= 0 && i < _sceneObjectFramesCount!\n..\\mov\\hero.mov: object 'HERO' statement 0: frame 9 of motion 1 is asked for, "
			  "and that motion has 2 frames: frames count from 1 within their motion\n" } },
		{ "a box with its corners the wrong way round, tested by a script",
			[](Sources &s) {
				// Turning the box round is not enough here, since the played game reports it when
				// a script tests the box; the added statement does that. Scripts count groups from
				// 0, so its group 0 is the scene file's group 1.
				replace(s, "scenes/_01.SCN", "(630,0) (639,479)", "(639,0) (630,479)");
				s["animations/hero.qxs"] += "statement edge\n    if in_box 0 self 0 0 0 0\n    do x self += 1\n";
			}, nullptr, walk, 0,
			{ "ERROR: box->x1 <= box->x2 && box->y1 <= box->y2!\n..\\mov\\hero.mov: object 'HERO' statement 2: box 0 of the script's group 0 "
			  "(the scene file's group 1) runs from (639,0) to (630,479): a box's first corner is its top-left, with an x and a y at most those "
			  "of its second\n" } },
		{ "a frame followed by one past the sprite sets",
			nullptr, [](const std::string &data) { patchFirstSuccessor(data + "/mov/hero.spr", 7); }, walk, 1,
			{ "ERROR: i >= 0 && i < _sceneObjectFramesCount!\n..\\mov\\hero.mov: object 'HERO' shows motion 1 frame 1, which is followed by "
			  "its NEXT 7 (NEXT counts a motion's frames from 0), outside its motion of 2 frames\n" } },
		{ "a missing sprite set",
			nullptr, [](const std::string &data) { removeData(data, "mov/hero.spr"); }, walk, 1,
			{ "ERROR: Unable to open '..\\mov\\hero.spr'!\n_01.SCN:4: the animation '..\\mov\\hero.mov' names 'hero.spr' as its sprite set, "
			  "which is read from the animation's own directory; it is looked for as 'mov/hero.spr' in the data directory, letter case aside\n" } },
		{ "an exit to a scene that is missing",
			[](Sources &s) { replace(s, "animations/hero.qxs", "do x self += 4", "do goto_scene 2"); }, [](const std::string &data) { removeData(data, "SCN/_02.SCN"); },
			walk, 1,
			{ "ERROR: Unable to open '_02.SCN'!\nan exit in the Scene section of '_01.SCN' names it (the script's goto_scene); it is looked for "
			  "as 'SCN/_02.SCN' in the data directory, letter case aside\n" } },
		{ "no ending scene for the final sequence to go on with",
			[](Sources &s) { replace(s, "animations/hero.qxs", "do x self += 4", "do var 241 = 1"); }, nullptr, walk, 1,
			{ "ERROR: Unable to open 'END.SCN'!\nthe game goes on with it after the final film; it is looked for as 'SCN/END.SCN' in the data "
			  "directory, letter case aside\n" } },
		{ "missing portraits",
			nullptr, [](const std::string &data) { removeData(data, "wgp/face.spr"); }, talk, 0,
			{ "ERROR: Unable to open '..\\wgp\\face.spr'!\nthe dialogue 'jhi' that a script of '..\\mov\\hero.mov' starts names it as the first "
			  "speaker's portrait; it is looked for as 'wgp/face.spr' in the data directory, letter case aside\n",
				"ERROR: Unable to open '..\\wgp\\face.spr'!\nthe dialogue 'jhi' that a script of '..\\mov\\hero.mov' starts names it as the second "
				"speaker's portrait" } },
		{ "a missing portrait frame",
			nullptr, [](const std::string &data) { removeData(data, "wgp/frame.spr"); }, talk, 0,
			{ "ERROR: Unable to open '..\\wgp\\frame.spr'!\nevery dialogue loads it when it starts, as the frame around the speaker's portrait "
			  "(dialogue/frame.png); it is looked for as 'wgp/frame.spr' in the data directory, letter case aside\n" } },
		{ "a missing closing animation",
			nullptr, [](const std::string &data) { removeData(data, "wgp/kiss.spr"); }, talk, 0,
			{ "ERROR: Unable to open '..\\wgp\\kiss.spr'!\nevery dialogue loads it when it starts, as the closing animation of an End 100 "
			  "(dialogue/kiss.spr.txt); it is looked for as 'wgp/kiss.spr' in the data directory, letter case aside\n" } },
		{ "a missing dialogue file, and not the missing step that follows from it",
			nullptr, [](const std::string &data) { removeData(data, "dlg/talk.dlg"); }, talk, 0,
			{ "ERROR: Unable to open '..\\dlg\\talk.dlg'!\nthe dialogue 'jhi' that a script of '..\\mov\\hero.mov' starts names it as its file; "
			  "it is looked for as 'dlg/talk.dlg' in the data directory, letter case aside\n" },
			{ "has no step" } },
		{ "a missing speech sound of a dialogue line",
			nullptr, [](const std::string &data) { removeData(data, "wav/step.wav"); }, talk, 0,
			{ "WARNING: Unable to open wav file '..\\wav\\step.wav'!\nthe dialogue 'jhi' that a script of '..\\mov\\hero.mov' starts names it "
			  "as the speech of line 1 of a step of its file\n" } },
		{ "a portrait larger than the dialogue screen keeps room for",
			[](Sources &s) { replace(s, "dialogue/face.spr.txt", "solid:8x8:5", "solid:250x250:5"); }, nullptr, talk, 0,
			{ "ERROR: An expanded portrait frame must fit in the 40535 bytes from offset 25000 of _tempDecodeBuffer!\nframe 1 of '..\\wgp\\face.spr' "
			  "does not unpack into the 40535 bytes the dialogue screen keeps for a portrait: a frame of W x H pixels takes W x H + 4 bytes (at "
			  "most 201 x 201 for a square one), or the file is damaged\n" } },
		{ "a portrait frame larger than the dialogue screen keeps room for",
			nullptr, [](const std::string &data) { rebuildWithBigPortraitFrame(data); }, talk, 0,
			{ "ERROR: The expanded frame image must fit in the first 25000 bytes of _tempDecodeBuffer!\n'..\\wgp\\frame.spr' does not unpack into "
			  "the 25000 bytes the dialogue screen keeps for the portrait frame: a frame of W x H pixels takes W x H + 4 bytes (at most 158 x 158 "
			  "for a square one), or the file is damaged\n" } },
		{ "missing common files",
			nullptr, [](const std::string &data) {
				// All three go at once, and one run must report them in this order: overlay,
				// picture, sprites. The game still runs to its last tick and ends with status 0.
				removeData(data, "corvane.ovr");
				removeData(data, "corvane.wgp");
				removeData(data, "corvane.spr");
			}, walk, 0,
			{ "ERROR: Unable to open '..\\corvane.ovr'!\nthe engine shows it as the banner of a lost game in the full version (the common files' "
			  "overlay, qxkit common); it is looked for as 'corvane.ovr' in the data directory, letter case aside\n",
				"ERROR: Unable to open '..\\corvane.wgp'!\nthe engine draws the bag panel on it (the common files' picture, qxkit common); "
				"it is looked for as 'corvane.wgp' in the data directory, letter case aside\n",
				"ERROR: Unable to open '..\\corvane.spr'!\nthe engine draws the bag and status images from it (the common files' groups, qxkit "
				"common); it is looked for as 'corvane.spr' in the data directory, letter case aside\n" } },
	};
	for (const auto &m : mistakes) {
		SCOPED_TRACE(m.what);
		// Six ticks are enough for the input of tick 1 to take effect and the mistake to be met.
		const CheckResult r = playGame(editedTinyGame(m.edit), m.damage, m.input, 6);
		EXPECT_EQ(r.status, m.status) << r.err;
		expectReports(r.err, m.reports, m.absent);
	}
}

TEST(QxkitCheck, ADataDirectoryWithoutAStartUpSceneFails) {
	TempDir dir;
	// The folder is empty, so there is no scene to start from.
	const RunResult r = runQxkit("check .", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "ERROR: Unable to find startup scene file!\n")) << r.err;
}

} // namespace

namespace {

// qxkit mov looks at the sprite set it names, when it is built already, and at its script's names.
TEST(QxkitMov, MotionsAndFramesTheSpriteSetLacksAreRefused) {
	TempDir dir;
	// Motion 1 has two frames and motion 2 has one, so the same frame number 2 is in range in one
	// and not in the other.
	ASSERT_TRUE(kit::saveBytes(dir.file("two.spr.txt"), bytesOf("motion\nframe solid:2x2:1 0 0\nframe solid:2x2:1 0 0\nmotion\nframe solid:2x2:1 0 0\n")));
	// Built into out, where guy.mov will go: the sprite set is looked for beside the output, not
	// beside the source. This must come before the mov runs, or the motions go unchecked with a
	// warning.
	ASSERT_EQ(runQxkit("spr two.spr.txt out/two.spr", dir.path).status, 0);
	// The animation says TWO.SPR and the file is two.spr: letter case does not matter in finding
	// it.
	const std::string head = "spr TWO.SPR\nwgp ..\\wgp\\room.wgp\n";
	const struct {
		const char *what;
		std::string source;
		std::string problem;
	} cases[] = {
		{ "an object's motion", head + "object GUY\n\tmotion 9\nend\n", "Object 'GUY' starts with motion 9 of a sprite set of 2 motions" },
		{ "an object's frame", head + "object GUY\n\tmotion 2\n\tframe 2\nend\n", "Object 'GUY' starts with frame 2 of motion 2, which has 1 frames" },
		{ "the script's motion", head + "object GUY\nend\nscript\nstatement\n    do set_motion self 3\nendscript\n",
			"script, byte 0x8: motion 3 of a sprite set of 2 motions" },
		{ "the script's frame", head + "object GUY\nend\nscript\nstatement\n    do set_motion_frame self 1 3\nendscript\n",
			"script, byte 0x8: frame 3 of motion 1, which has 2 frames" },
		{ "the script's start frame", head + "object GUY\nend\nscript\nstatement\n    do set_start_motion_frame self 2 2\nendscript\n",
			"script, byte 0x8: frame 2 of motion 2, which has 1 frames" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_TRUE(kit::saveBytes(dir.file("guy.mov.txt"), bytesOf(c.source)));
		const RunResult r = runQxkit("mov guy.mov.txt out/guy.mov", dir.path);
		EXPECT_EQ(r.status, 1);
		// The problem is matched with its line end, so text added behind it would fail the test
		// too.
		EXPECT_TRUE(contains(r.err, "'guy.mov.txt' would break the engine's limits:\n  " + c.problem + "\n")) << r.err;
		// An output that was never made cannot be opened. The cases before have made none either,
		// so a file here would come from this run.
		EXPECT_FALSE(std::ifstream(dir.file("out/guy.mov")).good()) << "nothing written";
	}
	// Motions the set has, and a script that moves another animation's object, pass.
	ASSERT_TRUE(kit::saveBytes(dir.file("guy.mov.txt"),
		bytesOf(head + "object GUY\n\tmotion 2\nend\nscript\nstatement\n    do set_motion_frame self 1 2\n    do set_motion \"CAT\" 7\nendscript\n")));
	// CAT is not in this animation, so its motion 7 is not held against the sprite set at hand;
	// frame 2 of motion 1 exists.
	const RunResult ok = runQxkit("mov guy.mov.txt out/guy.mov", dir.path);
	EXPECT_EQ(ok.status, 0) << ok.err;
	EXPECT_EQ(ok.err, "");
}

TEST(QxkitMov, AMissingSpriteSetAndNamesDifferingInCaseAreWarnedOf) {
	TempDir dir;
	ASSERT_TRUE(kit::saveBytes(dir.file("guy.mov.txt"), bytesOf("spr guy.spr\nwgp ..\\wgp\\room.wgp\nobject GUY\nend\n"
		"script\nstatement\n    if self_is \"Guy\"\n    do x \"CAT\" += 1\nendscript\n")));
	const RunResult r = runQxkit("mov guy.mov.txt out/guy.mov", dir.path);
	EXPECT_EQ(r.status, 0) << r.err;
	// The whole error text is compared, so CAT must draw no warning: it is not GUY in other letter
	// case but another name, which may belong to another animation.
	EXPECT_EQ(r.err,
		"qxkit mov: warning: 'guy.spr' is not beside 'out/guy.mov', where the engine looks for it: the motions are not checked\n"
		"qxkit mov: warning: script, byte 0x4: \"Guy\" never matches the object GUY: names in scripts keep their case\n");
	// Warnings do not hold back the output.
	EXPECT_GT(kit::readFileBytes(dir.file("out/guy.mov")).size(), 0u);
}

} // namespace

namespace {

// The script comes from a generator script: the check that follows the
// build still names its source line, in the folder of generated sources.
TEST(QxkitBuildCheck, PlacesInGeneratedSourcesAreNamedToo) {
	TempDir dir;
	Sources sources = tinyGame();
	// The edit comes first, while the script is still in the sources under its own name; the copy
	// below is then taken before the entry is erased.
	replace(sources, "animations/hero.qxs", "\"HERO\"", "\"Hero\"");
	const std::string script = sources["animations/hero.qxs"];
	sources.erase("animations/hero.qxs");
	// The build's check looks at the music too; this game has none.
	replace(sources, "scenes/_02.SCN", "Midi ..\\midi\\jungle1.mid 0\n", "");
	// Under this name the text is not built as a script; the generator puts it under its real name
	// in the generated folder.
	sources["animations/hero.qxs.in"] = script;
	sources["animations/make-script.sh"] = "mkdir -p \"$3/animations\" && cp hero.qxs.in \"$3/animations/hero.qxs\"\n";
	writeGame(dir, sources);
	const RunResult r = runQxkit("build src data music --check", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "ERROR: Object name \"Hero\" matches no object: names in scripts keep their case, and the object is HERO!\n"))
		<< r.err;
	EXPECT_TRUE(contains(r.err, "/animations/hero.qxs:2\n")) << r.err;
	EXPECT_FALSE(contains(r.err, "script, byte")) << r.err;
	// Both scenes load the animation, but the mistake counts once.
	EXPECT_TRUE(contains(r.err, "qxkit build: error: 'data': 1 problem\n")) << r.err;
}

} // namespace
