// Writes the game's icon, the one its window carries, as the 32x32 PNG file
// of the handheld's package (scripts/make-opk.sh):
//
//   qxicon OUT.png
//
// The same icon gives the same bytes on every run.
#include <cstdio>
#include "platform/game_icon.h"
#include "support/png_image.h"

int main(int argc, char *argv[]) {
	if (argc != 2) {
		fprintf(stderr, "Usage: qxicon OUT.png\n");
		return 2;
	}
	uint32 pixels[kGameIconSize * kGameIconSize];
	if (!decodeGameIcon(pixels)) {
		fprintf(stderr, "qxicon: the built-in icon (platform/game_icon.xpm) is not a 32x32 picture\n");
		return 1;
	}
	RgbImage image(kGameIconSize, kGameIconSize);
	for (int y = 0; y < kGameIconSize; ++y) {
		for (int x = 0; x < kGameIconSize; ++x) {
			image.setPixel(x, y, pixels[y * kGameIconSize + x]);
		}
	}
	return writePngRgb(argv[1], image) ? 0 : 1;
}
