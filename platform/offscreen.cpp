#include <cstdlib>
#include <cstring>
#include "platform/offscreen.h"
#include "startup/util.h"

OffscreenPicture::OffscreenPicture()
	: _offscreen(0), _offscreenSize(0), _screenW(0), _screenH(0), _blitRectsCount(0),
	_fullScreenRedraw(false), _rbMask(0), _gMask(0) {
	memset(_pal, 0, sizeof(_pal));
	memset(_blitRects, 0, sizeof(_blitRects));
}

OffscreenPicture::~OffscreenPicture() {
	release();
}

bool OffscreenPicture::create(int w, int h) {
	release();
	_offscreenSize = kOffscreenSize;
	// The buffer has a fixed size, so a larger picture would be drawn outside it.
	if (w <= 0 || h <= 0 || w > _offscreenSize / 4 / h) {
		return false;
	}
	_offscreen = (uint32 *)malloc(_offscreenSize);
	if (!_offscreen) {
		return false;
	}
	memset(_offscreen, 0, _offscreenSize);
	memset(_pal, 0, sizeof(_pal));
	_screenW = w;
	_screenH = h;
	memset(_blitRects, 0, sizeof(_blitRects));
	_blitRectsCount = 0;
	_fullScreenRedraw = true;
	return true;
}

void OffscreenPicture::setPixelMasks(uint32 rbMask, uint32 gMask) {
	_rbMask = rbMask;
	_gMask = gMask;
}

void OffscreenPicture::release() {
	free(_offscreen);
	_offscreen = 0;
	_blitRectsCount = 0;
}

void OffscreenPicture::setPalette(const uint8 *pal, int n, MapColourProc map, const void *format) {
	CHECK(n <= 256);
	_pal[0] = map(format, 0, 0, 0);
	for (int i = 1; i < n; ++i) {
		const uint8 *entry = pal + i * 4;
		_pal[i] = map(format, entry[2], entry[1], entry[0]);
	}
	_fullScreenRedraw = true;
}

bool OffscreenPicture::recordRect(int &x, int &y, int &w, int &h, bool *dropped) {
	*dropped = false;
	if (!_offscreen) {
		return false;
	}
	if (_blitRectsCount >= kMaxBlitRects) {
		*dropped = true;
		return false;
	}
	clipDirtyRect(x, y, w, h);
	if (w <= 0 || h <= 0) {
		return false;
	}
	addDirtyRect(x, y, w, h);
	return true;
}

void OffscreenPicture::clipDirtyRect(int &x, int &y, int &w, int &h) const {
	if (x < 0) {
		x = 0;
	}
	if (x + w > _screenW) {
		w = _screenW - x;
	}
	if (y < 0) {
		y = 0;
	}
	if (y + h > _screenH) {
		h = _screenH - y;
	}
}

void OffscreenPicture::addDirtyRect(int x, int y, int w, int h) {
	DirtyRect &r = _blitRects[_blitRectsCount++];
	r.x = (int16)x;
	r.y = (int16)y;
	r.w = (uint16)w;
	r.h = (uint16)h;
}

bool OffscreenPicture::fillRect(int x, int y, int w, int h, uint8 color) {
	bool dropped;
	if (!recordRect(x, y, w, h, &dropped)) {
		return !dropped;
	}
	const uint32 value = _pal[color];
	for (int i = 0; i < h; ++i) {
		uint32 *dst = _offscreen + (y + i) * _screenW + x;
		for (int j = 0; j < w; ++j) {
			dst[j] = value;
		}
	}
	return true;
}

bool OffscreenPicture::copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) {
	bool dropped;
	if (!recordRect(x, y, w, h, &dropped)) {
		return !dropped;
	}
	for (int i = 0; i < h; ++i) {
		const uint8 *src = buf + (h - 1 - i) * pitch;
		uint32 *dst = _offscreen + (y + i) * _screenW + x;
		for (int j = 0; j < w; ++j) {
			const uint8 c = src[j];
			if (transparent && c == 0) {
				continue;
			}
			dst[j] = _pal[c];
		}
	}
	return true;
}

bool OffscreenPicture::darkenRect(int x, int y, int w, int h) {
	bool dropped;
	if (!recordRect(x, y, w, h, &dropped)) {
		return !dropped;
	}
	const uint32 rb = _rbMask;
	const uint32 g = _gMask;
	for (int i = 0; i < h; ++i) {
		uint32 *dst = _offscreen + (y + i) * _screenW + x;
		for (int j = 0; j < w; ++j) {
			const uint32 p = dst[j];
			dst[j] = (((p & rb) >> 1) & rb) | (((p & g) >> 1) & g);
		}
	}
	return true;
}

void OffscreenPicture::present(uint8 *screen, int pitch) {
	if (!_offscreen) {
		return;
	}
	if (_fullScreenRedraw) {
		_fullScreenRedraw = false;
		_blitRectsCount = 0;
		addDirtyRect(0, 0, _screenW, _screenH);
	}
	for (int n = 0; n < _blitRectsCount; ++n) {
		const DirtyRect &r = _blitRects[n];
		const int halfW = r.w / 2;
		const int halfH = r.h / 2;
		for (int k = 0; k < halfH; ++k) {
			const uint32 *src = _offscreen + (r.y + 2 * k) * _screenW + r.x;
			uint32 *dst = (uint32 *)(screen + (r.y / 2 + k) * pitch) + r.x / 2;
			for (int m = 0; m < halfW; ++m) {
				dst[m] = src[2 * m];
			}
		}
	}
	_blitRectsCount = 0;
}

void OffscreenPicture::overlayDisplayRect(int screenW, int screenH, int ow, int oh, int *x, int *y, int *w, int *h) {
	if (screenW < 2 * ow || screenH < 2 * oh) {
		*w = ow;
		*h = oh;
	} else {
		*w = 2 * ow;
		*h = 2 * oh;
	}
	*x = (screenW - *w) / 2;
	*y = (screenH - *h) / 2;
}
