/*
 * Feeds argument lists to parseMainOptions and compares the verdict and the resulting options with
 * what is expected. The path tests go through parse, which copies the paths out, while the window
 * test calls parseArgs directly to read the other fields. parseOption and the usage text are
 * checked on their own.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "startup/main_options.h"

namespace {

// Owns copies of the paths, since the argument strings behind the option pointers are gone once
// parse returns.
struct Parsed {
	bool ok;
	std::string data, save, music;
};

// The options point into args, which must outlive them.
bool parseArgs(std::vector<std::string> &args, MainOptions *o) {
	std::vector<char *> argv;
	static char prog[] = "qx";
	argv.push_back(prog);
	// An empty argument still gets a pointer, to its terminator, so "" reaches the parser as a
	// real argument. The program name is counted too: no arguments means a count of 1.
	for (std::string &a : args) {
		argv.push_back(&a[0]);
	}
	return parseMainOptions((int)argv.size(), argv.data(), o);
}

Parsed parse(std::vector<std::string> args) {
	MainOptions o;
	Parsed p;
	p.ok = parseArgs(args, &o);
	p.data = o.dataPath;
	p.save = o.savePath;
	p.music = o.musicPath;
	return p;
}

TEST(MainOptions, DefaultsWithoutArguments) {
	const Parsed p = parse({});
	EXPECT_TRUE(p.ok);
	EXPECT_EQ(p.data, "DATA");
	EXPECT_EQ(p.music, "MUSIC");
	EXPECT_EQ(p.save, "/mnt/mmc/game/Corvane-Velmorth/.corvanevelmorth");
}

TEST(MainOptions, LaterOptionWinsAndEmptyValuesAreAccepted) {
	const Parsed p = parse({ "--datapath=a", "--musicpath=", "--datapath=b", "--savepath=s" });
	EXPECT_TRUE(p.ok);
	EXPECT_EQ(p.data, "b");
	EXPECT_EQ(p.music, "");
	EXPECT_EQ(p.save, "s");
}

TEST(MainOptions, UnknownArgumentsAreRefused) {
	// Each follows a valid option, so the refusal can only come from the argument under test.
	const char *bad[] = { "x", "--", "--datapath", "--DATAPATH=x", "datapath=x", "-datapath=x", "--help", "" };
	for (const char *arg : bad) {
		EXPECT_FALSE(parse({ "--datapath=ok", arg }).ok) << "argument: '" << arg << "'";
	}
}

// The name is given without the leading dashes but with its equals sign; what follows that sign is
// the value.
TEST(ParseOption, LeavesThePointerAloneWhenItDoesNotMatch) {
	const char *opt = "kept";
	EXPECT_FALSE(parseOption("--savepath=x", "datapath=", &opt));
	EXPECT_STREQ(opt, "kept");
	EXPECT_TRUE(parseOption("--datapath=dir/x", "datapath=", &opt));
	EXPECT_STREQ(opt, "dir/x");
}

TEST(Usage, IsTheFiveLineText) {
	EXPECT_STREQ(USAGE,
		"Corvane Velmorth\n"
		"Usage: qx [OPTIONS]...\n"
		"  --datapath=PATH   Path to data files (default 'DATA')\n"
		"  --savepath=PATH   Path to save files (default '.')\n"
		"  --musicpath=PATH  Path to music files (default 'MUSIC')\n");
}

// The desktop window's size: a whole scale from 1 to 4, or the full screen.
TEST(MainOptions, TheWindowTakesAScaleFromOneToFourAndTheFullScreen) {
	const struct {
		std::vector<std::string> args;
		bool ok;
		int scale;
		bool fullscreen;
	} cases[] = {
		{ {}, true, 1, false },
		{ { "--scale=1" }, true, 1, false },
		{ { "--scale=4" }, true, 4, false },
		{ { "--scale=2", "--fullscreen" }, true, 2, true },
		{ { "--scale=3", "--scale=2" }, true, 2, false },
		{ { "--scale=0" }, false, 0, false },
		{ { "--scale=5" }, false, 0, false },
		{ { "--scale=22" }, false, 0, false },
		{ { "--scale=x" }, false, 0, false },
		{ { "--scale=" }, false, 0, false },
		{ { "--scale" }, false, 0, false },
		{ { "--fullscreen=1" }, false, 0, false },
		{ { "-fullscreen" }, false, 0, false },
	};
	// "--scale=22" starts with a valid digit, so a parser reading only one character would fail
	// here. Refused rows compare the verdict alone; their scale and fullscreen values are
	// placeholders.
	for (const auto &c : cases) {
		std::vector<std::string> args = c.args;
		MainOptions o;
		const bool ok = parseArgs(args, &o);
		EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "" : c.args[0]);
		if (ok && c.ok) {
			EXPECT_EQ(o.scale, c.scale);
			EXPECT_EQ(o.fullscreen, c.fullscreen);
		}
	}
}

} // namespace
