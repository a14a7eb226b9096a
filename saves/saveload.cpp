#include "engine/game.h"

void Game::saveState(int slot) {
	// Will write the slot's file; until then nothing is saved and nothing says so.
	(void)slot;
}

void Game::loadState(int slot, bool switchScene) {
	// Will read the slot's file in two passes; until then no scene switch is requested.
	(void)slot;
	(void)switchScene;
}
