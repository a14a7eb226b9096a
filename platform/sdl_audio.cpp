/*
 * Opens SDL's audio output and unpauses it at once, so the callback may already run before the
 * caller learns the rate.
 */
#include <SDL.h>
#include <cstring>
#include "platform/sdl_audio.h"

int openSdlAudio(SystemStub::AudioCallback callback, void *param, int rate, int samples) {
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = rate;
	desired.format = AUDIO_S16LSB;
	desired.channels = 2;
	desired.samples = (Uint16)samples;
	desired.callback = callback;
	desired.userdata = param;
	SDL_AudioSpec obtained;
	memset(&obtained, 0, sizeof(obtained));
	if (SDL_OpenAudio(&desired, &obtained) != 0) {
		return 0;
	}
	// Callbacks always deliver signed 16-bit stereo, whatever was obtained.
	SDL_PauseAudio(0);
	// Given an obtained spec, SDL may grant another rate than asked.
	return obtained.freq;
}
