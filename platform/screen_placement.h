// Where the handheld's 400x240 screen lies on the real one. On the handheld
// and by default it is the real screen itself; a desktop window may show it
// at a whole scale, and a full screen at the largest whole scale that fits,
// centred on black. The video-mode wrapper sets the mode and the placement;
// the back end turns pointer positions back into the 400x240 screen's.
#ifndef QX_SCREEN_PLACEMENT_H
#define QX_SCREEN_PLACEMENT_H

enum {
	kDeviceScreenW = 400,
	kDeviceScreenH = 240,
	kMaxWindowScale = 4
};

struct DisplayRequest {
	// 1 to kMaxWindowScale.
	int scale;
	bool fullscreen;
};

struct ScreenPlacement {
	// Each pixel of the 400x240 screen is a square of scale x scale real pixels.
	int scale;
	// The scaled screen's top-left corner on the real screen.
	int x, y;
	// The real screen's size.
	int realW, realH;
};

// What the back end asks of the next video mode; 1 and windowed at start.
extern DisplayRequest g_displayRequest;
// What the last video mode gave; the whole real screen at scale 1 at start.
extern ScreenPlacement g_screenPlacement;

// desktopW and desktopH: the desktop's size, 0 when unknown (a full screen
// then takes the requested scale, as a window would).
ScreenPlacement placeScreen(const DisplayRequest &request, int desktopW, int desktopH);

// A position on the real screen to the 400x240 screen's; one on the black
// around a full screen's picture lands outside 0..399, 0..239.
void realToDeviceScreen(const ScreenPlacement &p, int *x, int *y);

#endif // QX_SCREEN_PLACEMENT_H
