/*
 * Wraps the base overlay and sleep calls to number a film's frames and pull its sound. The count
 * rises in unlockYUV, whose hook can call filmScreen to picture that moment.
 */
#include "runner_stub.h"
#include "audio_output.h"

void RunnerStub::setYUV(bool flag, int w, int h) {
	// Tested before the base call, while hasOverlay still tells the old state. Releasing the
	// overlay keeps the count, so filmFrames still answers for the last film.
	if (flag && !hasOverlay()) {
		_filmFrames = 0;
	}
	HeadlessStub::setYUV(flag, w, h);
}

void RunnerStub::unlockYUV() {
	const int before = overlayDisplayCount();
	HeadlessStub::unlockYUV();
	if (overlayDisplayCount() != before) {
		++_filmFrames;
		if (_filmFrameHook) {
			_filmFrameHook(*this, _filmFrames);
		}
	}
}

void RunnerStub::sleep(int duration) {
	HeadlessStub::sleep(duration);
	// The game's own ticks pull their sound when they are shown; a film
	// plays its sound while it waits for its next frame.
	if (_audio && playingFilm()) {
		_audio->advance(*this, duration);
	}
}

RgbImage RunnerStub::filmScreen() const {
	RgbImage screen = deviceImage();
	const std::vector<uint8> &yuv = displayedOverlay();
	const int w = displayedOverlayWidth(), h = displayedOverlayHeight();
	if (screen.empty() || yuv.empty() || w <= 0 || h <= 0) {
		return screen;
	}
	int rx, ry, rw, rh;
	displayedOverlayRect(&rx, &ry, &rw, &rh);
	for (int y = 0; y < rh; ++y) {
		for (int x = 0; x < rw; ++x) {
			// Scales by the nearest source pixel, rounded down: with h = 200 and rh = 240, row 239
			// reads 47800 / 240 = 199, the last one.
			const int sx = x * w / rw, sy = y * h / rh;
			if (rx + x < 0 || rx + x >= screen.w || ry + y < 0 || ry + y >= screen.h) {
				continue;
			}
			OffscreenPicture::overlayPixelRgb(yuv.data(), w, sx, sy, screen.at(rx + x, ry + y));
		}
	}
	return screen;
}

RgbImage doubledImage(const RgbImage &image) {
	RgbImage big(image.w * 2, image.h * 2);
	for (int y = 0; y < big.h; ++y) {
		for (int x = 0; x < big.w; ++x) {
			big.setPixel(x, y, image.pixel(x / 2, y / 2));
		}
	}
	return big;
}
