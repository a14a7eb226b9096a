/*
 * Turns the command line into a MainOptions: parseMainOptions tries the known options on each
 * argument, and parseOption matches a prefix and hands back the text behind it. Paths are kept as
 * pointers into argv or to constant strings, so nothing is copied or freed.
 */
#include <cstring>
#include "main_options.h"

const char *USAGE =
	"Corvane Velmorth\n"
	"Usage: qx [OPTIONS]...\n"
	"  --datapath=PATH   Path to data files (default 'DATA')\n"
	"  --savepath=PATH   Path to save files (default '.')\n"
	"  --musicpath=PATH  Path to music files (default 'MUSIC')\n";

// The usage text says '.', but the handheld's own directory is the real default.
const char *kBuiltinSavePath = "/mnt/mmc/game/Corvane-Velmorth/.corvanevelmorth";

bool parseOption(const char *arg, const char *longCmd, const char **opt) {
	if (arg[0] == '-' && arg[1] == '-') {
		const size_t len = strlen(longCmd);
		// strncmp stops at the terminator, so a shorter argument is a plain mismatch; "--scale=3"
		// leaves *opt at "3".
		if (strncmp(arg + 2, longCmd, len) == 0) {
			*opt = arg + 2 + len;
			return true;
		}
	}
	return false;
}

bool parseMainOptions(int argc, char *argv[], MainOptions *options) {
	options->dataPath = "DATA";
	options->savePath = kBuiltinSavePath;
	options->musicPath = "MUSIC";
	options->scale = 1;
	options->fullscreen = false;
	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i];
		if (strlen(arg) < 2) {
			return false;
		}
		bool opt = false;
		opt |= parseOption(arg, "datapath=", &options->dataPath);
		opt |= parseOption(arg, "savepath=", &options->savePath);
		opt |= parseOption(arg, "musicpath=", &options->musicPath);
		const char *scale = 0;
		if (parseOption(arg, "scale=", &scale)) {
			// One digit, 1 to 4: nothing else is a scale.
			if (scale[0] < '1' || scale[0] > '4' || scale[1] != 0) {
				// An empty value already fails on scale[0], so scale[1] is read only after a
				// digit.
				return false;
			}
			options->scale = scale[0] - '0';
			opt = true;
		}
		if (strcmp(arg, "--fullscreen") == 0) {
			options->fullscreen = true;
			opt = true;
		}
		if (!opt) {
			// Values stored from earlier arguments stay in *options.
			return false;
		}
	}
	return true;
}
