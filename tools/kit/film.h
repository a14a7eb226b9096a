// Films ("DATA\LOGO.AVI", "DATA\INTRO.AVI", the cut-scenes): AVI files of
// exactly the shape the engine's player reads. Two streams, Cinepak video of
// 320x200 with two strips a frame and 8-bit mono PCM sound at 44100 Hz, one
// "rec " list a frame holding the frame's sound, its picture and a "JUNK"
// chunk that closes the frame for the player.
#ifndef KIT_FILM_H
#define KIT_FILM_H

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

enum {
	kFilmWidth = 320,
	kFilmHeight = 200,
	kFilmSoundRate = 44100,
	kFilmDefaultFps = 15,
	kFilmMaxFps = 50
};

// The sound bytes that go with frame i of a film at fps frames a second:
// from filmSoundStart(i) up to filmSoundStart(i + 1). Every share has an
// even length: the player takes every second byte of a chunk, and an odd
// chunk would be padded with a byte it plays.
size_t filmSoundStart(size_t frame, int fps);

// The film of these Cinepak frames (each 320x200 with two strips; an empty
// one keeps the picture of the frame before) and this sound (unsigned 8-bit
// mono at 44100 Hz; cut or padded with silence to the frames' length).
// Throws a KitError for a frame of another shape.
std::vector<uint8_t> writeFilm(const std::vector<std::vector<uint8_t>> &frames, const std::vector<uint8_t> &sound, int fps);

// The chunks of every stream whose code ends in `kind` ("dc" pictures, "wb"
// sound) in the movie data of an AVI file, in file order.
std::vector<std::vector<uint8_t>> aviChunks(const std::vector<uint8_t> &avi, const char *kind);

// Any video (and its sound, when it has any) that ffmpeg reads, made into a
// film: fitted into 320x200 keeping its proportions (black bars fill the
// rest), at fps frames a second, encoded by ffmpeg's Cinepak encoder.
// Throws a KitError naming the input when ffmpeg cannot read it.
void buildFilm(const std::string &input, const std::string &out, int fps = kFilmDefaultFps);

} // namespace kit

#endif // KIT_FILM_H
