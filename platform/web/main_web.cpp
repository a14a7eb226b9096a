// The page's entry point: the desktop's command line, plus "--seed=N" first
// when the page was opened with ?seed=N, so that a page plays the frames of
// qxrun --seed=N. The page mounts the save directory before main runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include "engine/game.h"
#include "platform/web/systemstub_web.h"
#include "startup/main_options.h"
#include "startup/util.h"

static bool takeSeed(int *argc, char *argv[], long *seed) {
	const char *value;
	if (*argc < 2 || !parseOption(argv[1], "seed=", &value)) {
		return true;
	}
	char *end;
	*seed = strtol(value, &end, 10);
	if (*value == 0 || *end != 0 || *seed < 0 || *seed > 0xFFFF) {
		return false;
	}
	memmove(&argv[1], &argv[2], (size_t)(*argc - 2) * sizeof(char *));
	--*argc;
	return true;
}

int main(int argc, char *argv[]) {
	long seed = -1;
	MainOptions options;
	if (!takeSeed(&argc, argv, &seed) || !parseMainOptions(argc, argv, &options)) {
		printf("%s", USAGE);
		return 2;
	}
	g_debugMask = DBG_INFO;
	SystemStub *stub = SystemStub_Web_create();
	Game *g = new Game(stub, options.dataPath, options.savePath, options.musicPath);
	if (seed >= 0) {
		g->_rnd.setSeed((uint16)seed);
	}
	if (g->_startupScene) {
		g->checkPaths();
	}
	int status = 0;
	try {
		g->mainLoop();
	} catch (const CheckFailure &) {
		status = 1;
	}
	delete g;
	stub->destroy();
	delete stub;
	// The page goes back to its start screen, or shows that the game failed.
	EM_ASM({
		if (Module.qxGameEnded) {
			Module.qxGameEnded($0);
		}
	}, status);
	return status;
}
