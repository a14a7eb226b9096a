#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "game.h"
#include "audio/mixer.h"
#include "files/file.h"
#include "video/avi_player.h"

namespace {

// Where a report of a playing film lies: the file as the game names it, and
// the frame being read.
class FilmPlace : public ReportPlace {
public:
	FilmPlace(const char *name, const AVI_Player *player) : _name(name), _player(player) {}

	void describe(char *buf, int size) const override {
		if (_player->_frameNum == 0) {
			snprintf(buf, size, "%s: its header", _name);
		} else {
			snprintf(buf, size, "%s: frame %d of %d", _name, _player->_frameNum, _player->_demux._frames);
		}
	}

private:
	const char *_name;
	const AVI_Player *_player;
};

} // namespace

// A film that cannot be opened leaves the screen and the mixer as they were.
// While it plays the mixer is closed, so that the film's own callback is the
// only one on the audio output; the mixer's channels are kept and go on
// playing once it is open again.
void Game::playVideo(const char *name) {
	const size_t size = strlen(_dataPath) + 1 + strlen(name) + 1;
	char *path = (char *)malloc(size);
	if (!path) {
		return;
	}
	snprintf(path, size, "%s/%s", _dataPath, name);
	File f;
	if (!f.open(path, "rb")) {
		free(path);
		return;
	}
	_stub->fillRect(0, 0, 640, 480, 0);
	_stub->updateScreen();
	_mixer->close();
	AVI_Player *player = new AVI_Player(_stub);
	{
		const FilmPlace place(name, player);
		const ReportPlaceScope placeScope(&place);
		player->play(&f);
	}
	_mixer->open();
	delete player;
	free(path);
	f.close();
}

// Each title picture stays until Enter; a quit request skips the ones left.
// A picture that cannot be loaded unwinds like any other (CheckFailure).
void Game::playBitmapSequenceDemo() {
	static const char *const bitmapList[] = {
		"..\\wgp\\title.bmp",
		"..\\wgp\\title1.bmp",
		"..\\wgp\\title2.bmp"
	};
	for (size_t i = 0; i < ARRAYSIZE(bitmapList); ++i) {
		loadWGP(bitmapList[i], "the demo shows it as one of its three title pictures before the game");
		_stub->setPalette(_bitmapBuffer0 + kOffsetBitmapPalette, 256);
		// The titles fill the screen; a smaller picture is copied as far as
		// its own rows go, never from past them.
		const int w = MIN(640, _bitmapBuffer1.w + 1);
		const int h = MIN(480, _bitmapBuffer1.h + 1);
		_stub->copyRect(0, 0, w, h, _bitmapBuffer1.bits, _bitmapBuffer1.pitch, false);
		_stub->updateScreen();
		do {
			_stub->sleep(10);
			_stub->processEvents();
			// The title pictures stand for the films: Escape quits at once.
			if (_stub->_pi.pause) {
				_stub->_pi.pause = false;
				_stub->_quit = true;
			}
			if (_stub->_quit) {
				return;
			}
		} while (!_stub->_pi.enter);
		_stub->_pi.enter = false;
	}
}
