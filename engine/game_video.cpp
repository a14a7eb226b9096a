#include "game.h"

void Game::playVideo(const char *name) {
	// Will play the AVI film name, relative to the data path, with the mixer closed.
	(void)name;
}

void Game::playBitmapSequenceDemo() {
	// Will show the demo's three title pictures, each until Enter.
}
