#include <cstdio>
#include <strings.h>
#include "game.h"
#include "audio/mixer.h"

// The game data names MIDI files; the engine plays numbered Ogg tracks instead.
const MidiMapping Game::_midiMapping[] = {
	{ "..\\midi\\flyaway.mid", 2 },
	{ "..\\midi\\jungle1.mid", 3 },
	{ "..\\midi\\sadialog.mid", 4 },
	{ "..\\midi\\caves.mid", 5 },
	{ "..\\midi\\jungle2.mid", 6 },
	{ "..\\midi\\darkcave.mid", 7 },
	{ "..\\midi\\waterdiv.mid", 8 },
	{ "..\\midi\\merian1.mid", 9 },
	{ "..\\midi\\telquad.mid", 10 },
	{ "..\\midi\\gameover.mid", 11 },
	{ "..\\midi\\complete.mid", 12 },
	{ "..\\midi\\musik.mid", 3 }
};

const int Game::_midiMappingCount = ARRAYSIZE(_midiMapping);

void Game::stopMusic() {
	debug(DBG_GAME, "Game::stopMusic()");
	_mixer->stopSound(_mixerMusicId);
}

// An empty name keeps the current music; any other name first stops it, so
// a name without a track leaves the game silent.
void Game::playMusic(const char *name) {
	// Scene descriptions may carry a track number, but every track is chosen
	// by its MIDI name: the number has no use and is not a reason to refuse.
	if (_musicTrack != 0) {
		debug(DBG_GAME, "Game::playMusic() ignoring music track %d", _musicTrack);
	}
	if (name[0] == 0) {
		return;
	}
	debug(DBG_GAME, "Game::playMusic('%s')", name);
	stopMusic();
	const MidiMapping *mapping = 0;
	for (int i = 0; i < _midiMappingCount; ++i) {
		if (strcasecmp(_midiMapping[i].fileName, name) == 0) {
			mapping = &_midiMapping[i];
			break;
		}
	}
	if (!mapping) {
		warning("Unable to find mapping for midi music '%s'", name);
		return;
	}
	char path[512];
	snprintf(path, sizeof(path), "%s/track%02d.ogg", _musicPath, mapping->digitalTrack);
	debug(DBG_GAME, "playMusic('%s') track %s", name, path);
	File *f = new File;
	if (f->open(path, "rb")) {
		_mixer->playSoundVorbis(f, &_mixerMusicId);
	} else {
		delete f;
	}
}
