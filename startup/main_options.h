// The command line of qx and of the headless runner, which accepts the same paths.
#ifndef QX_MAIN_OPTIONS_H
#define QX_MAIN_OPTIONS_H

extern const char *USAGE;
extern const char *kBuiltinSavePath;

struct MainOptions {
	const char *dataPath;
	const char *savePath;
	const char *musicPath;
	// The desktop window's size: "--scale=N", 1 to 4 times the 400x240
	// screen (default 1), and "--fullscreen".
	int scale;
	bool fullscreen;
};

// True when arg is "--" followed by longCmd (which ends with "="); *opt then
// points behind the "=". Otherwise *opt is untouched.
bool parseOption(const char *arg, const char *longCmd, const char **opt);

// Sets the defaults, then reads argv[1..argc-1]; a later option replaces an
// earlier one. False on the first argument that is no known option.
bool parseMainOptions(int argc, char *argv[], MainOptions *options);

#endif // QX_MAIN_OPTIONS_H
