#include "engine/game.h"

void Game::handleBagMenu() {
	// Will run the inventory panel until the player closes it.
}
