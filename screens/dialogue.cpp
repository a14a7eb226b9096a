#include "engine/game.h"

void Game::handleDialogue() {
	// Will run the conversation requested by the scripts and leave its result for them.
}
