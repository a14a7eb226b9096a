// The one audio output every SDL back end opens: 22050 Hz, signed 16-bit
// little-endian stereo, `samples` frames a callback.
#ifndef QX_SDL_AUDIO_H
#define QX_SDL_AUDIO_H

#include "platform/systemstub.h"

// Opens and starts the output; the obtained rate, or 0 when the device
// cannot be opened (nothing is reported: the caller names itself).
int openSdlAudio(SystemStub::AudioCallback callback, void *param, int rate, int samples);

#endif // QX_SDL_AUDIO_H
