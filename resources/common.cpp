#include "engine/game.h"

void Game::loadCommonSprites() {
	// Will load the game-over overlay, the bag picture and the packed status images.
}

void Game::unloadCommonSprites() {
	// Will free the common images, each only if present.
}
