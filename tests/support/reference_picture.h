// The picture drawn the straightforward way: every operation of the platform
// as plainly as it can be written, pixel by pixel, with nothing remembered
// between frames. The headless platform can draw each frame a second time
// here and compare, so that a faster drawing core is held to the same pixels.
#ifndef QX_TEST_REFERENCE_PICTURE_H
#define QX_TEST_REFERENCE_PICTURE_H

#include <vector>
#include "startup/intern.h"

class ReferencePicture {
public:
	enum {
		kMaxRects = 50
	};

	// A w x h picture of 0 with an all-zero palette, and its w/2 x h/2 screen.
	void create(int w, int h, uint32 rbMask, uint32 gMask);
	void setPalette(const uint8 *pal, int n, uint32 (*map)(const void *, uint8, uint8, uint8), const void *format);
	void fillRect(int x, int y, int w, int h, uint8 color);
	void copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent);
	void darkenRect(int x, int y, int w, int h);
	// Writes the recorded rectangles, in order, at half size onto the screen.
	void present();

	const std::vector<uint32> &picture() const { return _picture; }
	const std::vector<uint32> &screen() const { return _screen; }

private:
	bool record(int &x, int &y, int &w, int &h);

	struct Rect {
		int x, y, w, h;
	};
	std::vector<uint32> _picture;
	std::vector<uint32> _screen;
	uint32 _pal[256] = {};
	int _w = 0, _h = 0;
	uint32 _rbMask = 0, _gMask = 0;
	std::vector<Rect> _rects;
	bool _whole = false;
};

#endif // QX_TEST_REFERENCE_PICTURE_H
