// Writes the seed inputs of every harness, at build time, from the sample
// game the kit has built, from pictures and scripts the kit writes here and
// from Cinepak frames ffmpeg encodes: nothing generated is kept in the
// sources. Each harness gets a directory of its own under the output.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "fuzz_world.h"
#include "kit/kit.h"
#include "script/opcode_layout.h"
#include "video/video_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Set by main before the first call of seed, which builds every path from it.
fs::path g_out;
// Counts calls of seed that succeeded, for main's closing message.
int g_written = 0;

// Two seeds with the same harness and name go to the same path, though both are counted. A failed
// write throws, and main turns that into exit code 1.
void seed(const std::string &harness, const std::string &name, const std::vector<uint8_t> &bytes) {
	const fs::path dir = g_out / harness;
	fs::create_directories(dir);
	std::string err;
	if (!kit::saveBytes((dir / name).string(), bytes, &err)) {
		throw std::runtime_error(err);
	}
	++g_written;
}

// Puts one selector or key byte before the input. In nested calls the outer byte comes first:
// prefixed(1, prefixed(2, r)) gives 1, 2, then r.
std::vector<uint8_t> prefixed(uint8_t first, const std::vector<uint8_t> &rest) {
	std::vector<uint8_t> b(1, first);
	b.insert(b.end(), rest.begin(), rest.end());
	return b;
}

// The text's characters alone, with no terminating zero added.
std::vector<uint8_t> bytesOf(const std::string &text) {
	return std::vector<uint8_t>(text.begin(), text.end());
}

// Every file of the directory with that extension (any case), in name order.
std::vector<fs::path> filesOf(const fs::path &dir, const std::string &ext) {
	std::vector<fs::path> files;
	// A missing directory yields no seeds; without this test the iterator below would throw.
	if (!fs::exists(dir)) {
		return files;
	}
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
		// Only the file's extension is lowered, so ext must be given in lower case, with its dot.
		std::string x = e.path().extension().string();
		for (char &c : x) {
			c = (char)tolower((unsigned char)c);
		}
		if (e.is_regular_file() && x == ext) {
			files.push_back(e.path());
		}
	}
	// Directory iteration has no specified order; sorting makes the order of the seeds repeatable.
	std::sort(files.begin(), files.end());
	return files;
}

// A made-up picture whose pixel values step by 7 and wrap at 256: pixel 37 holds 259 - 256 = 3. As
// 7 is odd, any 256 pixels in a row use every palette entry, and the 24 x 16 picture has 384.
kit::Picture smallPicture(int w, int h) {
	kit::Picture pic;
	pic.w = w;
	pic.h = h;
	for (int i = 0; i < 256; ++i) {
		pic.palette[i] = kit::Color{ (uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 3) };
	}
	pic.pixels.resize((size_t)w * h);
	for (size_t i = 0; i < pic.pixels.size(); ++i) {
		pic.pixels[i] = (uint8_t)(i * 7);
	}
	return pic;
}

void resourceSeeds(const fs::path &data) {
	const kit::Picture small = smallPicture(24, 16);
	seed("picture", "small.wgp", kit::writeWgp(small));
	seed("picture", "small-chunks.wgp", kit::writeWgp(small, 512));
	seed("picture", "small.bmp", kit::writeBmp(small));
	for (const fs::path &p : filesOf(data / "wgp", ".wgp")) {
		seed("picture", p.filename().string(), kit::readFileBytes(p.string()));
	}
	// The uncompressed BMP bytes serve as plain input for the compressor, beside a repetitive text
	// and an input of no bytes.
	const std::vector<uint8_t> raw = kit::writeBmp(small);
	seed("lzss", "bmp.lzss", kit::compressLzss(raw.data(), raw.size()));
	const std::vector<uint8_t> text = bytesOf("a text of some words, some words again and again and again\n");
	seed("lzss", "text.lzss", kit::compressLzss(text.data(), text.size()));
	seed("lzss", "empty.lzss", kit::compressLzss(nullptr, 0));
	for (const fs::path &p : filesOf(data, ".spr")) {
		seed("spr", p.filename().string(), kit::readFileBytes(p.string()));
	}
	for (const fs::path &p : filesOf(data / "mov", ".mov")) {
		seed("mov", p.filename().string(), kit::readFileBytes(p.string()));
	}
	// The position in this list is the selector byte put before the file, so the order must stay
	// that of the "common" harness: 0 for .ovr, 1 for .wgp, 2 for .spr.
	const char *const common[] = { "corvane.ovr", "corvane.wgp", "corvane.spr" };
	for (int i = 0; i < 3; ++i) {
		seed("common", common[i], prefixed((uint8_t)i, kit::readFileBytes((data / common[i]).string())));
	}
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(data)) {
		if (e.is_regular_file() && e.file_size() < 16384) {
			seed("kit-file", e.path().filename().string(), kit::readFileBytes(e.path().string()));
		}
	}
}

// Low byte first: 300 (0x012C) is appended as 2C 01.
void appendWord(std::vector<uint8_t> &b, int v) {
	b.push_back((uint8_t)(v & 0xFF));
	b.push_back((uint8_t)((v >> 8) & 0xFF));
}

// The smallest valid operands of the layout: zeros, divisors of 1, the
// current object, a one-letter text, an "equal to 0" test.
void appendOperands(std::vector<uint8_t> &b, const ScriptOpcodeLayout &op) {
	// Each kind must take exactly the bytes its case appends, or the operands after it would be
	// read from the wrong place.
	for (int i = 0; i < op.operandsCount; ++i) {
		switch (op.operands[i]) {
		case kOperandNone:
			break;
		case kOperandString:
			// The length counts the terminating zero: 02 00, then 'A' and 0.
			appendWord(b, 2);
			b.push_back('A');
			b.push_back(0);
			break;
		case kOperandDivisor:
			appendWord(b, 1);
			break;
		case kOperandTest:
		case kOperandAssignment:
			appendWord(b, 0);
			appendWord(b, 0);
			break;
		case kOperandXPos:
		case kOperandYPos:
			appendWord(b, 0);
			appendWord(b, 1);
			appendWord(b, 0);
			break;
		default:
			appendWord(b, 0);
			break;
		}
	}
}

// One statement: its end offset, the condition (if any) and the end of the
// conditions, then the operator (if any).
std::vector<uint8_t> statementOf(const ScriptOpcodeLayout *condition, const ScriptOpcodeLayout *op) {
	// Room for the end offset, known only once the rest has been appended.
	std::vector<uint8_t> b = { 0, 0 };
	if (condition) {
		appendWord(b, condition->num);
		appendOperands(b, *condition);
	}
	// Written even without a condition: the zero word is what separates the conditions from the
	// operator.
	appendWord(b, 0);
	if (op) {
		appendWord(b, op->num);
		appendOperands(b, *op);
	}
	// The offset counts its own two bytes. An operator without operands and no condition gives 2 +
	// 2 + 2 = 6, stored as 06 00. It is right only for a statement at the start of its block, as
	// here.
	b[0] = (uint8_t)(b.size() & 0xFF);
	b[1] = (uint8_t)(b.size() >> 8);
	return b;
}

// A script of one statement for every opcode, on the hero (animation 0), so
// that the fuzzer starts from each handler with operands it accepts.
void opcodeSeeds() {
	// The inner zero is the key byte (no key held) and the outer one the animation selector, the
	// order in which fuzzScript reads them. The "if-" and "do-" prefixes keep a condition and an
	// operator of the same mnemonic in separate files.
	for (const ScriptOpcodeLayout &c : ScriptOpcodeLayouts::_conditionLayoutTable) {
		seed("script", std::string("if-") + c.mnemonic, prefixed(0, prefixed(0, statementOf(&c, nullptr))));
	}
	for (const ScriptOpcodeLayout &o : ScriptOpcodeLayouts::_operatorLayoutTable) {
		seed("script", std::string("do-") + o.mnemonic, prefixed(0, prefixed(0, statementOf(nullptr, &o))));
	}
}

void sceneSeeds(const fs::path &data) {
	for (const fs::path &p : filesOf(data / "SCN", ".scn")) {
		seed("scn", p.filename().string(), kit::readFileBytes(p.string()));
	}
	// The garden's animations in the order its scene lists them, with the
	// key bytes that walk the hero right, then left and up.
	const char *const garden[] = { "hero.mov", "garden.mov", "key.mov" };
	// Bits index kScriptKeys in harness_scene.cpp: 0x20 is bit 5, code 39 (Right); 0x18 is bits 3
	// and 4, codes 37 (Left) and 38 (Up).
	const uint8_t keys[] = { 0x00, 0x20, 0x18 };
	for (int i = 0; i < 3; ++i) {
		const kit::MovFile mov = kit::readMovFile(kit::readFileBytes((data / "mov" / garden[i]).string()).data(),
			fs::file_size(data / "mov" / garden[i]));
		const kit::Animation anim = kit::animationOf(mov);
		// fuzzScript takes the first byte as an index into the scene's animations, so each script
		// goes back to the animation it came from only while the list above keeps the scene's
		// order.
		std::vector<uint8_t> input = { (uint8_t)i, keys[i] };
		input.insert(input.end(), anim.script.begin(), anim.script.end());
		seed("script", std::string(garden[i]) + ".script", input);
	}
	// fuzzDialogue cuts the input at the first newline: the step id before it, the DLG text after
	// it.
	std::vector<uint8_t> dlg = bytesOf("jhello\n");
	const std::vector<uint8_t> owl = kit::readFileBytes((data / "dlg" / "owl.dlg").string());
	dlg.insert(dlg.end(), owl.begin(), owl.end());
	seed("dlg", "owl.dlg", prefixed(0, dlg));
	// Selectors 1 to 3 must name the image fuzzDialogue replaces: left portrait, frame, closing
	// animation.
	seed("dlg", "hero-face.spr", prefixed(1, kit::readFileBytes((data / "wgp" / "hero-face.spr").string())));
	seed("dlg", "frame.spr", prefixed(2, kit::readFileBytes((data / "wgp" / "frame.spr").string())));
	seed("dlg", "kiss.spr", prefixed(3, kit::readFileBytes((data / "wgp" / "kiss.spr").string())));

	// Slots saved by the game itself in each of the sample's scenes.
	FuzzWorld &w = FuzzWorld::instance();
	for (const char *scene : { "_01.SCN", "_02.SCN", "_03.SCN" }) {
		if (!w.startScene(scene)) {
			throw std::runtime_error(std::string("the sample scene ") + scene + " does not load");
		}
		w.runTick();
		w.game().saveCurrentSlot();
		// Each scene is saved to the same slot files, so they are copied out before the next scene
		// is started.
		seed("save", std::string(scene) + ".sav", kit::readFileBytes(w.saveDir() + "/corvane.001"));
		seed("slotpicture", std::string(scene) + ".pic", kit::readFileBytes(w.saveDir() + "/corvane.001.pic"));
	}
	// The game is shared by the whole process, so it is not left in the last sample scene.
	w.resetGame();
}

void mediaSeeds(const fs::path &data, const fs::path &music) {
	for (const fs::path &p : filesOf(data / "wav", ".wav")) {
		// Larger sounds are left out, which keeps the seeds small.
		if (fs::file_size(p) < 40000) {
			seed("wav", p.filename().string(), kit::readFileBytes(p.string()));
		}
	}
	for (const fs::path &p : filesOf(music, ".ogg")) {
		seed("ogg", p.filename().string(), kit::readFileBytes(p.string()));
	}
	TempDir dir;
	const std::vector<Bytes> frames = encodeCinepak(dir, { bandsPicture(0), bandsPicture(40), bandsPicture(80) });
	seed("avi", "bands.avi", writeAvi(filmSpec(frames, { soundChunk(1024, 1), soundChunk(1024, 2), soundChunk(1024, 3) })));
	seed("avi", "bands-silent.avi", writeAvi(filmSpec({ frames[0], frames[1] })));
	// The frames one after another, each behind its size as a 16-bit word, low byte first, as the
	// harness expects them.
	std::vector<uint8_t> cinepak;
	for (const Bytes &frame : frames) {
		// A larger size would lose its high bits in the two bytes below, and the frames after it
		// would be misread.
		if (frame.size() > 0xFFFF) {
			throw std::runtime_error("a Cinepak frame of the seeds is larger than its size field");
		}
		cinepak.push_back((uint8_t)(frame.size() & 0xFF));
		cinepak.push_back((uint8_t)(frame.size() >> 8));
		cinepak.insert(cinepak.end(), frame.begin(), frame.end());
	}
	seed("cinepak", "bands.frames", cinepak);
}

void kitSourceSeeds(const fs::path &src) {
	for (const fs::path &p : filesOf(src / "game", ".txt")) {
		const std::string name = p.filename().string();
		// The kind is read from the inner extension: a name with ".spr." gives 0, one with ".mov."
		// gives 1, and any other .txt counts as common images, 2. Scripts follow below with 3.
		const int selector = name.find(".spr.") != std::string::npos ? 0 : name.find(".mov.") != std::string::npos ? 1 : 2;
		seed("kit-source", name, prefixed((uint8_t)selector, kit::readFileBytes(p.string())));
	}
	for (const fs::path &p : filesOf(src / "game", ".qxs")) {
		seed("kit-source", p.filename().string(), prefixed(3, kit::readFileBytes(p.string())));
	}
	for (const fs::path &p : filesOf(src / "game", ".png")) {
		if (fs::file_size(p) < 16384) {
			seed("kit-png", p.filename().string(), kit::readFileBytes(p.string()));
		}
	}
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: qxfuzz-seeds OUTDIR\n");
		return 2;
	}
	g_out = argv[1];
	try {
		// Deletes the whole output directory first, so seeds of an earlier run do not linger;
		// OUTDIR must hold nothing else of value.
		fs::remove_all(g_out);
		const fs::path game = QX_FUZZ_GAME_DIR;
		resourceSeeds(game / "data");
		sceneSeeds(game / "data");
		opcodeSeeds();
		mediaSeeds(game / "data", game / "music");
		kitSourceSeeds(QX_FUZZ_SOURCE_DIR);
	} catch (const std::exception &e) {
		// Seeds written before the failure stay on disk; the exit code tells the build that the
		// set is incomplete.
		fprintf(stderr, "qxfuzz-seeds: %s\n", e.what());
		return 1;
	}
	printf("qxfuzz-seeds: %d seeds in %s\n", g_written, g_out.string().c_str());
	return 0;
}
