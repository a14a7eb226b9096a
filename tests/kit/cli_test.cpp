/*
 * Runs the built qxkit inside a scratch directory and judges each run by its exit status, its two
 * output streams and the files it leaves there. The statuses form a contract that the tests hold
 * throughout: 0 for success, 2 for a command line that makes no sense, 1 for input that cannot be
 * processed. Later tests chain commands through files in one TempDir, so a step that others build
 * on uses ASSERT and stops the test, while independent checks use EXPECT. Expected texts are
 * matched as substrings, which leaves the wording around them free to change.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include "kit_fixtures.h"

namespace {

bool exists(const std::string &path) {
	struct stat st;
	// stat also succeeds for a directory, so true means that something of this name is there, not
	// that it is a regular file.
	return stat(path.c_str(), &st) == 0;
}

bool contains(const std::string &text, const std::string &what) {
	return text.find(what) != std::string::npos;
}

// Wraps a path in single quotes, because runQxkit takes its arguments as shell words and a space
// would split the path in two. The path itself must not hold a single quote, which would end the
// quoting early.
std::string quoted(const std::string &path) {
	return "'" + path + "'";
}

TEST(Qxkit, HelpListsEveryCommandAndSucceeds) {
	TempDir dir;
	const RunResult r = runQxkit("--help", dir.path);
	EXPECT_EQ(r.status, 0);
	for (const char *cmd : { "compress", "decompress", "wgp", "bmp", "spr", "mov", "common", "image", "icon", "asm", "info", "disasm", "film", "build", "check" }) {
		// The two leading spaces and the trailing one tie the match to a command's own entry in
		// the list, so a short name such as "mov" is not found inside a longer word.
		EXPECT_TRUE(contains(r.out, std::string("  ") + cmd + " ")) << cmd << " missing from:\n" << r.out;
	}
	const RunResult one = runQxkit("spr --help", dir.path);
	EXPECT_EQ(one.status, 0);
	EXPECT_TRUE(contains(one.out, "usage: qxkit spr SOURCE OUTPUT.spr")) << one.out;
	EXPECT_TRUE(contains(runQxkit("build --help", dir.path).out, "usage: qxkit build SRCDIR DATADIR MUSICDIR [--generated DIR] [--check]\n"));
	EXPECT_TRUE(contains(runQxkit("check --help", dir.path).out, "usage: qxkit check DATADIR [--music MUSICDIR] [--source SRCDIR]\n"));
}

TEST(Qxkit, UnknownCommandFailsWithItsName) {
	TempDir dir;
	const RunResult r = runQxkit("frobnicate x", dir.path);
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(contains(r.err, "unknown command 'frobnicate'")) << r.err;
	// An empty argument text counts as misuse, with the same status as an unknown command, and not
	// as a request for help.
	EXPECT_EQ(runQxkit("", dir.path).status, 2) << "no command at all";
}

TEST(Qxkit, WrongArgumentsShowTheCommandsUsage) {
	TempDir dir;
	const RunResult r = runQxkit("mov only-one", dir.path);
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(contains(r.err, "usage: qxkit mov SOURCE OUTPUT.mov")) << r.err;
	const RunResult opt = runQxkit("bmp a b --chunk 5", dir.path);
	EXPECT_EQ(opt.status, 2);
	EXPECT_TRUE(contains(opt.err, "bmp has no option --chunk")) << opt.err;
	const RunResult as = runQxkit("info a --as zip", dir.path);
	EXPECT_EQ(as.status, 2);
	EXPECT_TRUE(contains(as.err, "--as takes")) << as.err;
}

TEST(Qxkit, MissingInputFailsNamingTheFileAndWritesNothing) {
	TempDir dir;
	// These commands read different kinds of source, yet a missing input must end the same way for
	// each: status 1, the file named as the user typed it, and no output file left behind.
	for (const char *cmd : { "compress", "spr", "mov", "wgp", "icon" }) {
		const RunResult r = runQxkit(std::string(cmd) + " nothere.txt out.bin", dir.path);
		EXPECT_EQ(r.status, 1) << cmd;
		EXPECT_TRUE(contains(r.err, "cannot open 'nothere.txt'")) << cmd << ": " << r.err;
		EXPECT_FALSE(exists(dir.file("out.bin"))) << cmd;
	}
}

TEST(Qxkit, TrueColourPictureIsRefused) {
	TempDir dir;
	// One greyscale pixel is enough, since the refusal depends on the PNG's colour type and not on
	// its size or content.
	const uint8_t grey = 7;
	writeLibpngImage(dir.file("g.png"), PNG_FORMAT_GRAY, 1, 1, &grey);
	const RunResult r = runQxkit("wgp g.png g.wgp", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "'g.png' is not an indexed-colour PNG (it is greyscale)")) << r.err;
}

TEST(Qxkit, SourceBreakingTheEnginesLimitsIsRefused) {
	TempDir dir;
	ASSERT_TRUE(kit::saveBytes(dir.file("s.txt"), bytesOf("motion\nframe solid:2x2:1 0 0 5\n")));
	const RunResult r = runQxkit("spr s.txt s.spr", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "s.txt:2: motion 1 frame 1 is followed by its NEXT 5 (NEXT counts a motion's frames from 0), outside its motion of 1 frames")) << r.err;
	EXPECT_FALSE(exists(dir.file("s.spr")));
}

TEST(Qxkit, CompressAndDecompressRoundTrip) {
	TempDir dir;
	const Bytes data = bytesOf("a stream, a stream, a stream of bytes");
	ASSERT_TRUE(kit::saveBytes(dir.file("in"), data));
	ASSERT_EQ(runQxkit("compress in packed", dir.path).status, 0);
	const Bytes packed = kit::readFileBytes(dir.file("packed"));
	// The packed file is expanded with the engine's decoder first, so a mistake shared by the
	// kit's own compressor and decompressor could not cancel itself out here. The text is 37
	// characters long, which is the size that info must report below.
	EXPECT_EQ(engineExpand(packed, 0, packed.size()), data);
	const RunResult info = runQxkit("info packed", dir.path);
	EXPECT_EQ(info.status, 0);
	EXPECT_TRUE(contains(info.out, "LZSS stream")) << info.out;
	EXPECT_TRUE(contains(info.out, "output size 37 bytes")) << info.out;
	ASSERT_EQ(runQxkit("decompress packed out", dir.path).status, 0);
	EXPECT_EQ(kit::readFileBytes(dir.file("out")), data);
	// The plain text file is fed in as if it were packed; the decompressor has to reject it and
	// name it.
	const RunResult bad = runQxkit("decompress in out2", dir.path);
	EXPECT_EQ(bad.status, 1);
	EXPECT_TRUE(contains(bad.err, "'in'")) << bad.err;
}

// Each built file summarised: the command, the file and lines its summary must hold.
TEST(Qxkit, SampleSourcesBuildAndSummarise) {
	TempDir dir;
	struct Build {
		std::string command;
		std::string file;
		std::vector<std::string> summary;
	};
	// Several expected numbers follow from the sources: 2268 decoded bytes in chunks of 1000 make
	// 3 chunks, a 30x10 image takes 300 pixels plus 4 bytes of size, and a 3x2 icon takes 6 plus
	// 4. Images are numbered from 0, so 181 is the last of 182.
	const Build builds[] = {
		{ "spr " + quoted(sampleSource("hero.spr.txt")) + " hero.spr", "hero.spr",
			{ "SPR sprite set", "motions 2, frames 3", "frame 1: 6x8 anchor 3,8 next 0" } },
		{ "mov " + quoted(sampleSource("hero.mov.txt")) + " hero.mov", "hero.mov",
			{ "MOV animation file", "sprite set 'hero.spr'", "sections: 1 2 3 4", "sounds 1", "boxes 2",
				"set 11 state 2: 10,5 to 20,15", "objects 1", "'HERO', class 'PLAYER', mode 1, position 12 24",
				"script 25 bytes, statements 1" } },
		{ "wgp " + quoted(sampleSource("room.png")) + " room.wgp --chunk 1000", "room.wgp",
			{ "WGP picture", "chunks 3, decoded 2268 bytes", "40x30 pixels, 8 bits a pixel, pitch 40" } },
		{ "bmp " + quoted(sampleSource("room.png")) + " room.bmp", "room.bmp",
			{ "BMP picture, 2278 bytes", "40x30 pixels" } },
		{ "image solid:30x10:4 frame.spr", "frame.spr", { "packed image file", "images 1", "image 0: 30x10 pixels, 304 bytes" } },
		{ "icon solid:3x2:4 key.ico", "key.ico", { "icon image, 10 bytes" } },
		{ "common " + quoted(sampleSource("common-full.txt")) + " full", "full/corvane.spr",
			{ "images 182: the common image chain of the full version", "image 181: 40x30 pixels" } },
		{ "common " + quoted(sampleSource("common-demo.txt")) + " demo", "demo/corvane.spr",
			{ "images 171: the common image chain of the demo" } },
	};
	for (const Build &b : builds) {
		const RunResult r = runQxkit(b.command, dir.path);
		ASSERT_EQ(r.status, 0) << b.command << ": " << r.err;
		const RunResult info = runQxkit("info " + b.file, dir.path);
		EXPECT_EQ(info.status, 0) << b.file << ": " << info.err;
		for (const std::string &line : b.summary) {
			EXPECT_TRUE(contains(info.out, line)) << b.file << " lacks \"" << line << "\" in:\n" << info.out;
		}
	}
	// The full version gets an overlay file beside its image chain, and the demo must not get one.
	EXPECT_TRUE(exists(dir.file("full/corvane.ovr")));
	EXPECT_FALSE(exists(dir.file("demo/corvane.ovr")));
	EXPECT_TRUE(contains(runQxkit("info full/corvane.ovr", dir.path).out, "image 0: 40x20 pixels"));
}

TEST(Qxkit, DisassemblyOfAMovScriptAssemblesToTheSameBytes) {
	TempDir dir;
	ASSERT_EQ(runQxkit("mov " + quoted(sampleSource("hero.mov.txt")) + " hero.mov", dir.path).status, 0);
	const RunResult r = runQxkit("disasm hero.mov", dir.path);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "if key_held 39")) << r.out;
	// The listing goes back through the assembler exactly as it was printed, so whatever disasm
	// writes has to be valid assembler input, and the result must equal the script bytes stored in
	// the MOV file.
	ASSERT_TRUE(kit::saveBytes(dir.file("back.qxs"), bytesOf(r.out)));
	ASSERT_EQ(runQxkit("asm back.qxs back.bin", dir.path).status, 0);
	const Bytes mov = kit::readFileBytes(dir.file("hero.mov"));
	EXPECT_EQ(kit::readFileBytes(dir.file("back.bin")), kit::readMovFile(mov.data(), mov.size()).script);
	// back.bin holds bare script bytes with no MOV structure around them. With --raw they must
	// give the same listing as before; without it the same file is refused.
	const RunResult raw = runQxkit("disasm back.bin --raw", dir.path);
	EXPECT_EQ(raw.out, r.out);
	const RunResult notMov = runQxkit("disasm back.bin", dir.path);
	EXPECT_EQ(notMov.status, 1);
	EXPECT_TRUE(contains(notMov.err, "not a readable MOV file")) << notMov.err;
}

TEST(Qxkit, InfoOnADamagedFileFails) {
	TempDir dir;
	// The file stops one byte into the field that the error must name.
	ASSERT_TRUE(kit::saveBytes(dir.file("cut.mov"), Bytes{ 'M', '5', 9, 0, 'A' }));
	const RunResult r = runQxkit("info cut.mov", dir.path);
	EXPECT_EQ(r.status, 1);
	EXPECT_TRUE(contains(r.err, "'cut.mov': sprite set name")) << r.err;
	ASSERT_TRUE(kit::saveBytes(dir.file("junk"), bytesOf("just some text")));
	// Text that fits no known format cannot be identified, so the error has to point the user to
	// --as, which states the kind explicitly.
	const RunResult junk = runQxkit("info junk", dir.path);
	EXPECT_EQ(junk.status, 1);
	EXPECT_TRUE(contains(junk.err, "--as")) << junk.err;
}

} // namespace
