/*
 * Starts, stops or queries a WAV sound through the mixer according to op, with _mixerSoundId
 * linking the calls.
 */
#include "engine/game.h"
#include "audio/mixer.h"

// Every stop and query refers to the last WAV sound started.
int Game::win16_sndPlaySound(int op, void *data) {
	debug(DBG_WIN16, "win16_sndPlaySound() %d", op);
	switch (op) {
	case 3: {
		const char *fileName = (const char *)data;
		if (!_fs.existFile(fileName)) {
			// _mixerSoundId keeps its value here, so later stops and queries still use the earlier
			// id.
			warning("Unable to open wav file '%s'", fileName);
			break;
		}
		FileHolder fp(_fs, fileName);
		if (fp.isOpen()) {
			_mixer->playSoundWav(fp._fp, &_mixerSoundId);
			if (_mixerSoundId == Mixer::kDefaultSoundId) {
				debug(DBG_MIXER, "Wav file '%s' not played", fileName);
			}
		}
		break;
	}
	case 6:
	case 7:
		_mixer->stopSound(_mixerSoundId);
		break;
	case 22:
		// Inverted: 0 while the sound plays, 1 otherwise.
		return _mixer->isSoundPlaying(_mixerSoundId) ? 0 : 1;
	default:
		warning("Unhandled op %d in win16_sndPlaySound", op);
		break;
	}
	return 0;
}
