#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include "engine/game.h"
#include "platform/systemstub.h"
#include "startup/main_options.h"
#include "startup/util.h"

static SystemStub *g_stub;

static void exitMain() {
	if (g_stub) {
		g_stub->destroy();
		delete g_stub;
		g_stub = 0;
	}
}

int main(int argc, char *argv[]) {
	// The audio thread's few blocks (the music decoder's state) would cost
	// it an arena of its own, dirty pages the main heap's free room can hold.
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
	mallopt(M_ARENA_MAX, 1);
#endif
	MainOptions options;
	// Created whatever --savepath says, before the options are read.
	mkdir(kBuiltinSavePath, 0700);
	if (!parseMainOptions(argc, argv, &options)) {
		printf("%s", USAGE);
		return 0;
	}
	g_debugMask = DBG_INFO;
	g_stub = SystemStub_SDL_create(options.scale, options.fullscreen);
	atexit(exitMain);
	int status = 0;
	Game *g = new Game(g_stub, options.dataPath, options.savePath, options.musicPath);
	// Without a start-up scene the game cannot start: that fault alone is told.
	if (g->_startupScene) {
		g->checkPaths();
	}
	try {
		g->mainLoop();
	} catch (const CheckFailure &) {
		// The check text has been reported; a scene that cannot be completed ends the game.
		status = 1;
	}
	delete g;
	return status;
}
