#include "game.h"

void Game::reinitializeObject(int object) {
	// Will activate an inactive object according to its mode and place it at its initial position.
	(void)object;
}
