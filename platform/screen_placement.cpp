/*
 * Chooses the picture's scale and centred position, then uses that placement to turn real-screen
 * positions back into picture positions.
 */
#include "platform/screen_placement.h"

DisplayRequest g_displayRequest = { 1, false };
ScreenPlacement g_screenPlacement = { 1, 0, 0, kDeviceScreenW, kDeviceScreenH };

ScreenPlacement placeScreen(const DisplayRequest &request, int desktopW, int desktopH) {
	ScreenPlacement p;
	p.scale = request.scale < 1 ? 1 : request.scale > kMaxWindowScale ? kMaxWindowScale : request.scale;
	if (request.fullscreen && desktopW > 0 && desktopH > 0) {
		const int byWidth = desktopW / kDeviceScreenW;
		const int byHeight = desktopH / kDeviceScreenH;
		// The smaller quotient fits both ways: 1280x1024 gives min(3, 4) = 3, leaving x = 40 and y
		// = 152.
		p.scale = byWidth < byHeight ? byWidth : byHeight;
		if (p.scale < 1) {
			p.scale = 1;
		}
		// A desktop smaller than the picture still yields 400x240, so the offsets below cannot go
		// negative.
		p.realW = desktopW > kDeviceScreenW ? desktopW : kDeviceScreenW;
		p.realH = desktopH > kDeviceScreenH ? desktopH : kDeviceScreenH;
	} else {
		p.realW = kDeviceScreenW * p.scale;
		p.realH = kDeviceScreenH * p.scale;
	}
	p.x = (p.realW - kDeviceScreenW * p.scale) / 2;
	p.y = (p.realH - kDeviceScreenH * p.scale) / 2;
	return p;
}

// Floor division, so that the black left of or above the picture stays negative.
static int floorDiv(int a, int b) {
	// Plain division would turn -1 / 2 into 0, a picture column; this gives -(2 / 2) = -1.
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void realToDeviceScreen(const ScreenPlacement &p, int *x, int *y) {
	const int scale = p.scale < 1 ? 1 : p.scale;
	*x = floorDiv(*x - p.x, scale);
	*y = floorDiv(*y - p.y, scale);
}
