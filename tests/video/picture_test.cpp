#include <gtest/gtest.h>
#include "video/avi_player.h"
#include "video_fixtures.h"

namespace {

// Every 4x4 block of these pictures is flat, so ffmpeg's codebooks hold them
// exactly: what is left is the rounding of its colour conversion.
const int kTolerance = 2;

struct Overlay {
	Bytes pixels = Bytes(320 * 200 * 2, 0);
};

void decodeInto(Cinepak_Decoder &decoder, Overlay &overlay, const Bytes &frame) {
	decoder._yuvFrame = overlay.pixels.data();
	decoder._yuvPitch = 640;
	decoder.decode(frame.data(), (uint32)frame.size());
}

TEST(CinepakPicture, AKeyFrameOfColourBandsShowsTheSourcePicture) {
	const EncodedFilm &film = movingBandsFilm();
	Cinepak_Decoder decoder;
	Overlay overlay;
	decodeInto(decoder, overlay, film.frames[0]);
	expectOverlayShows(film.pictures[0], overlay.pixels, kTolerance, "frame0");
}

TEST(CinepakPicture, InterFramesKeepTheUnchangedBlocksAndRedrawTheMovingSquare) {
	const EncodedFilm &film = movingBandsFilm();
	Cinepak_Decoder decoder;
	Overlay overlay;
	for (size_t i = 0; i < film.frames.size(); ++i) {
		decodeInto(decoder, overlay, film.frames[i]);
		expectOverlayShows(film.pictures[i], overlay.pixels, kTolerance, "frame" + std::to_string(i));
	}
}

} // namespace
