// qxkit: builds the engine's data files from readable sources, packs and
// unpacks LZSS streams, and summarises or disassembles data files.
// Exit status: 0 done, 1 the work failed, 2 the command line was wrong.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "check/check.h"
#include "kit/kit.h"
#include "kit/web.h"

namespace {

// A parsed command line: the words after the command name in order, and the options keyed by name
// with their two dashes, as in options["--chunk"]. parseArgs fills it and guarantees as many
// positional words as the command's table row asks for, so the handlers index positional without
// checking.
struct Args {
	std::vector<std::string> positional;
	std::map<std::string, std::string> options;
};

typedef void (*CommandFn)(const Args &args);

struct Command {
	const char *name;
	const char *usage;
	const char *summary;
	size_t positionalCount;
	const char *options; // the options it takes, blank-separated, each with a value unless it is a flag below
	CommandFn run;
};

// Raised for a wrong command line; the work itself fails with KitError.
struct UsageError {
	// Shown after "qxkit COMMAND: " by main. The struct has no base class, so a handler for
	// std::exception does not catch it and main needs one of its own.
	std::string text;
};

std::vector<uint8_t> readInput(const std::string &path) {
	return kit::readFileBytes(path);
}

void writeOutput(const std::string &path, const std::vector<uint8_t> &bytes) {
	std::string err;
	if (!kit::saveBytes(path, bytes, &err)) {
		throw kit::KitError(err);
	}
}

void runCompress(const Args &a) {
	const std::vector<uint8_t> in = readInput(a.positional[0]);
	writeOutput(a.positional[1], kit::compressLzss(in.data(), in.size()));
}

void runDecompress(const Args &a) {
	const std::vector<uint8_t> in = readInput(a.positional[0]);
	std::vector<uint8_t> out;
	try {
		out = kit::decompressLzss(in.data(), in.size());
	} catch (const std::runtime_error &e) {
		// The decoder works on bytes and is not given the path, so the file's name is put in front
		// of its message here.
		throw kit::KitError("'" + a.positional[0] + "': " + e.what());
	}
	writeOutput(a.positional[1], out);
}

// The value of a number option, or dflt when it is not given.
long numberOption(const Args &a, const char *name, long lo, long hi, long dflt, const char *unit) {
	const auto it = a.options.find(name);
	if (it == a.options.end()) {
		return dflt;
	}
	char *end = 0;
	const long v = strtol(it->second.c_str(), &end, 10);
	// strtol stops at the first character that is no digit, so end must have reached the
	// terminator: "12x" is refused. The empty text needs its own test, because there end is at the
	// terminator too. A number too big for long comes back as the nearest limit of long and then
	// fails the range test.
	if (it->second.empty() || *end != '\0' || v < lo || v > hi) {
		throw UsageError{std::string(name) + " takes a number of " + unit + " from " + std::to_string(lo) + " to " +
			std::to_string(hi)};
	}
	return v;
}

void printWarnings(const char *command, const std::vector<std::string> &warnings) {
	for (const std::string &w : warnings) {
		fprintf(stderr, "qxkit %s: warning: %s\n", command, w.c_str());
	}
}

void runWgp(const Args &a) {
	const long chunk = numberOption(a, "--chunk", 1, 65535, kit::kWgpDefaultChunkBytes, "bytes");
	kit::buildWgp(a.positional[0], a.positional[1], (size_t)chunk);
	printWarnings("wgp", kit::pictureWarnings(a.positional[0]));
}

void runBmp(const Args &a) {
	kit::buildBmp(a.positional[0], a.positional[1]);
	printWarnings("bmp", kit::pictureWarnings(a.positional[0]));
}

void runSpr(const Args &a) {
	const auto it = a.options.find("--palette");
	if (it == a.options.end()) {
		kit::buildSpr(a.positional[0], a.positional[1]);
		return;
	}
	kit::TargetPalette target;
	target.name = it->second;
	const kit::Picture pic = kit::readPng(it->second);
	std::copy(pic.palette, pic.palette + 256, target.palette);
	kit::buildSprInPalette(a.positional[0], a.positional[1], &target);
	// The notes are read after the build, which was handed the target by address and can have
	// added to them.
	printWarnings("spr", target.notes);
}

void runMov(const Args &a) {
	std::vector<std::string> warnings;
	kit::buildMovChecked(a.positional[0], a.positional[1], warnings);
	printWarnings("mov", warnings);
}

void runCommon(const Args &a) {
	kit::buildCommon(a.positional[0], a.positional[1]);
}

void runImage(const Args &a) {
	kit::buildPackedImage(a.positional[0], a.positional[1]);
}

void runIcon(const Args &a) {
	kit::buildIcon(a.positional[0], a.positional[1]);
}

void runFilm(const Args &a) {
	const long fps = numberOption(a, "--fps", 1, kit::kFilmMaxFps, kit::kFilmDefaultFps, "frames a second");
	kit::buildFilm(a.positional[0], a.positional[1], (int)fps);
}

// How the generator scripts run this qxkit: its own path, unless the caller
// already says how in QXKIT (a qxkit started through an emulator cannot run
// itself by its path).
std::string kitCommand() {
	// An empty QXKIT counts as not set, so it cannot give the scripts an empty command.
	const char *given = getenv("QXKIT");
	return given && *given ? given : kit::selfPath();
}

// Throws the failure of a check that reported problems.
void checkData(const std::string &dataDir, const std::string &musicDir, const std::vector<std::string> &sourceDirs) {
	// The count becomes an exception so that qxkit check and qxkit build --check both end with
	// status 1; one problem reads "1 problem", two read "2 problems".
	const int problems = kit::checkGame(dataDir, musicDir, sourceDirs);
	if (problems != 0) {
		throw kit::KitError("'" + dataDir + "': " + std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
	}
}

// Builds first and checks second: a failed source stops the command before the check, which would
// otherwise load a game that is incomplete.
void runBuild(const Args &a) {
	const auto gen = a.options.find("--generated");
	std::string generated = gen == a.options.end() ? "" : gen->second;
	// The check names places in the generated sources too, so they are kept
	// until it has run.
	std::string ownGenerated;
	// A folder of our own is made just when the check needs the generated sources and the caller
	// named none. Without --check and --generated, buildGame receives an empty name.
	if (generated.empty() && a.options.count("--check")) {
		std::error_code ec;
		std::string tmpl = (std::filesystem::temp_directory_path(ec) / "qxkit-build-XXXXXX").string();
		// mkdtemp replaces the six X's in place with a unique ending, so it needs tmpl's own
		// writable characters; afterwards tmpl is the name of the folder that now exists.
		if (!mkdtemp(&tmpl[0])) {
			throw kit::KitError("cannot make a temporary folder for the generated sources");
		}
		// Setting ownGenerated as well marks the folder for removal; a folder given with
		// --generated leaves it empty and is kept.
		generated = ownGenerated = tmpl;
	}
	// Removes the temporary folder when runBuild is left, by a return or by an exception. It holds
	// a reference, so ownGenerated has to be declared before it and thus outlive it. Removal uses
	// an error code because a destructor must not throw.
	struct RemoveWhenDone {
		const std::string &dir;
		~RemoveWhenDone() {
			std::error_code ec;
			if (!dir.empty()) {
				std::filesystem::remove_all(dir, ec);
			}
		}
	} removeWhenDone{ ownGenerated };
	const kit::GameBuild b = kit::buildGame(a.positional[0], a.positional[1], a.positional[2], generated, kitCommand());
	for (const std::string &w : b.warnings) {
		fprintf(stderr, "qxkit build: warning: %s\n", w.c_str());
	}
	for (const std::string &e : b.errors) {
		fprintf(stderr, "qxkit build: error: %s\n", e.c_str());
	}
	if (!b.errors.empty()) {
		throw kit::KitError(std::to_string(b.errors.size()) + (b.errors.size() == 1 ? " source" : " sources") +
			" of '" + a.positional[0] + "' failed");
	}
	printf("qxkit build: %d data files and %d generator scripts from '%s'\n", b.filesBuilt, b.scriptsRun,
		a.positional[0].c_str());
	// Before the check's reports on standard error.
	fflush(stdout);
	if (a.options.count("--check")) {
		// Both folders are passed as sources, so that a problem can be traced to a handwritten or
		// to a generated file.
		checkData(a.positional[1], a.positional[2], { a.positional[0], generated });
	}
}

void runAsm(const Args &a) {
	const std::vector<uint8_t> src = readInput(a.positional[0]);
	std::vector<uint8_t> out;
	std::string err;
	if (!kit::assembleScript(std::string(src.begin(), src.end()), a.positional[0], out, err)) {
		throw kit::KitError(err);
	}
	writeOutput(a.positional[1], out);
}

void runInfo(const Args &a) {
	kit::FileKind kind = kit::kFileUnknown;
	const auto it = a.options.find("--as");
	// A wrong KIND is refused before the file is read, so it ends with status 2 even when the file
	// is missing.
	if (it != a.options.end() && !kit::fileKindFromName(it->second, kind)) {
		throw UsageError{"--as takes lzss, wgp, bmp, spr, mov, packed or icon, not '" + it->second + "'"};
	}
	const std::vector<uint8_t> data = readInput(a.positional[0]);
	if (it == a.options.end()) {
		kind = kit::detectFileKind(data.data(), data.size());
	}
	try {
		fputs(kit::describeFile(data.data(), data.size(), kind).c_str(), stdout);
	} catch (const kit::KitError &e) {
		throw kit::KitError("'" + a.positional[0] + "': " + e.what());
	}
}

void runDisasm(const Args &a) {
	const std::vector<uint8_t> data = readInput(a.positional[0]);
	std::vector<uint8_t> script;
	// --raw takes the whole file as bytecode; otherwise the script block is cut out of the MOV
	// file, and a file that cannot be read as one is reported as such.
	if (a.options.count("--raw")) {
		script = data;
	} else {
		try {
			script = kit::readMovFile(data.data(), data.size()).script;
		} catch (const kit::KitError &e) {
			throw kit::KitError("'" + a.positional[0] + "' is not a readable MOV file: " + e.what());
		}
	}
	std::string text, err;
	if (!kit::disassembleScript(script.data(), script.size(), text, err)) {
		throw kit::KitError("'" + a.positional[0] + "': " + err);
	}
	// Printed after the disassembly succeeded, so a failure leaves nothing on standard output.
	fputs(text.c_str(), stdout);
}

void runCheck(const Args &a) {
	const auto music = a.options.find("--music");
	const auto source = a.options.find("--source");
	std::vector<std::string> sources;
	if (source != a.options.end()) {
		sources.push_back(source->second);
	}
	checkData(a.positional[0], music == a.options.end() ? "" : music->second, sources);
}

// One row a command, in the order the help shows them. A new command needs its row here, with the
// count of positional words and the options parseArgs should accept; a flag without a value also
// has to be named in parseArgs. The web row's lambda captures nothing, so it converts to a plain
// function pointer.
const Command kCommands[] = {
	{ "compress", "compress INPUT OUTPUT", "pack any file into one LZSS stream", 2, "", runCompress },
	{ "decompress", "decompress STREAM OUTPUT", "expand one LZSS stream", 2, "", runDecompress },
	{ "wgp", "wgp PICTURE.png OUTPUT.wgp [--chunk BYTES]", "build a WGP picture from an indexed PNG", 2, "--chunk", runWgp },
	{ "bmp", "bmp PICTURE.png OUTPUT.bmp", "build an 8-bit BMP picture from an indexed PNG", 2, "", runBmp },
	{ "spr", "spr SOURCE OUTPUT.spr [--palette PICTURE.png]", "build a sprite set from its source (--palette: in the colours of the picture it is drawn on)", 2, "--palette", runSpr },
	{ "mov", "mov SOURCE OUTPUT.mov", "build an animation file from its source", 2, "", runMov },
	{ "common", "common SOURCE DATADIR", "build corvane.wgp, corvane.spr and (full version) corvane.ovr in DATADIR", 2, "", runCommon },
	{ "image", "image IMAGE OUTPUT", "build a single packed image (wgp\\frame.spr, corvane.ovr)", 2, "", runImage },
	{ "icon", "icon IMAGE OUTPUT", "build an uncompressed bag icon", 2, "", runIcon },
	{ "asm", "asm SCRIPT OUTPUT", "assemble an object script into its bytecode", 2, "", runAsm },
	{ "info", "info FILE [--as KIND]", "summarise a data file (KIND: lzss wgp bmp spr mov packed icon)", 1, "--as", runInfo },
	{ "film", "film VIDEO OUTPUT.avi [--fps N]", "make a film (320x200 Cinepak, 8-bit sound) of any video ffmpeg reads", 2, "--fps", runFilm },
	{ "build", "build SRCDIR DATADIR MUSICDIR [--generated DIR] [--check]", "build a whole game from a folder of sources (tools/kit/README.md); --check: then check it as qxkit check does", 3, "--generated --check", runBuild },
	{ "check", "check DATADIR [--music MUSICDIR] [--source SRCDIR]", "load every scene as the engine does and report what would fail or go wrong (--source: name the places in the sources qxkit build read)", 1, "--music --source", runCheck },
	{ "disasm", "disasm FILE.mov [--raw]", "disassemble the script of a MOV file (--raw: FILE is a bare script block)", 1, "--raw", runDisasm },
	{ "web", "web DATADIR MUSICDIR OUTDIR [--engine PAGEDIR] [--title TEXT]", "pack a game with a built web page of the engine (default build-web) into a page for any web server", 3, "--engine --title", [](const Args &a) { kit::runWebCommand(a.positional, a.options); } },
};

const Command *findCommand(const std::string &name) {
	for (const Command &c : kCommands) {
		if (name == c.name) {
			return &c;
		}
	}
	return nullptr;
}

void printHelp(FILE *out) {
	fputs("usage: qxkit COMMAND ARGUMENTS...\n"
		"Builds the engine's data files from readable sources and inspects them.\n"
		"IMAGE is an indexed PNG file or solid:WIDTHxHEIGHT:COLOR.\n\ncommands:\n", out);
	for (const Command &c : kCommands) {
		fprintf(out, "  %-44s %s\n", c.usage, c.summary);
	}
	fputs("\n'qxkit COMMAND --help' shows one command; tools/kit/README.md describes the source files.\n", out);
}

bool takesOption(const Command &c, const std::string &opt) {
	// Blanks around both the list and the option make the search match whole names: " --chunk " is
	// found in " --chunk ", but " --chun " is not. For an empty list nothing is found.
	const std::string list = std::string(" ") + c.options + " ";
	return list.find(" " + opt + " ") != std::string::npos;
}

Args parseArgs(const Command &c, int argc, char **argv) {
	Args a;
	for (int i = 2; i < argc; ++i) {
		const std::string arg = argv[i];
		// A bare "--" and words with a single dash count as positional.
		if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
			if (!takesOption(c, arg)) {
				throw UsageError{std::string(c.name) + " has no option " + arg};
			}
			// Flags are stored with an empty value and tested with count(). For other options the
			// next word is taken as it stands, even when it starts with dashes, and a repeated
			// option keeps its last value.
			if (arg == "--raw" || arg == "--check") {
				a.options[arg] = "";
			} else if (i + 1 < argc) {
				a.options[arg] = argv[++i];
			} else {
				throw UsageError{arg + " needs a value"};
			}
		} else {
			a.positional.push_back(arg);
		}
	}
	if (a.positional.size() != c.positionalCount) {
		throw UsageError{std::string("usage: qxkit ") + c.usage};
	}
	return a;
}

} // namespace

int main(int argc, char **argv) {
	if (argc < 2) {
		printHelp(stderr);
		return 2;
	}
	const std::string name = argv[1];
	if (name == "--help" || name == "-h" || name == "help") {
		if (argc > 2 && findCommand(argv[2])) {
			const Command *c = findCommand(argv[2]);
			printf("usage: qxkit %s\n%s\n", c->usage, c->summary);
		} else {
			printHelp(stdout);
		}
		return 0;
	}
	const Command *c = findCommand(name);
	if (!c) {
		fprintf(stderr, "qxkit: unknown command '%s'; 'qxkit --help' lists the commands\n", name.c_str());
		return 2;
	}
	// Looked for before parseArgs, so that --help works with missing arguments, and wherever it
	// stands after the command.
	for (int i = 2; i < argc; ++i) {
		if (std::string(argv[i]) == "--help") {
			printf("usage: qxkit %s\n%s\n", c->usage, c->summary);
			return 0;
		}
	}
	// The two handlers separate the exit statuses: 2 when parseArgs or a handler found the command
	// line wrong, 1 when the work failed.
	try {
		c->run(parseArgs(*c, argc, argv));
	} catch (const UsageError &e) {
		fprintf(stderr, "qxkit %s: %s\n", c->name, e.text.c_str());
		return 2;
	} catch (const std::exception &e) {
		fprintf(stderr, "qxkit %s: error: %s\n", c->name, e.what());
		return 1;
	}
	return 0;
}
