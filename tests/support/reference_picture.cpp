/*
 * Draws into a full-size picture of display values and remembers each touched rectangle, from
 * which present refreshes a half-size screen. Every drawing call passes through record first and
 * draws with the values that record adjusted. create must come first, since record refuses an
 * empty picture; both it and setPalette make the next present cover the whole picture.
 */
#include "reference_picture.h"

void ReferencePicture::create(int w, int h, uint32 rbMask, uint32 gMask) {
	_w = w;
	_h = h;
	_picture.assign((size_t)w * h, 0);
	_screen.assign((size_t)(w / 2) * (h / 2), 0);
	for (uint32 &p : _pal) {
		p = 0;
	}
	_rbMask = rbMask;
	_gMask = gMask;
	_rects.clear();
	_whole = true;
}

void ReferencePicture::setPalette(const uint8 *pal, int n, uint32 (*map)(const void *, uint8, uint8, uint8), const void *format) {
	// Entry 0 is black whatever pal holds. Pixels already drawn keep their values.
	_pal[0] = map(format, 0, 0, 0);
	for (int i = 1; i < n; ++i) {
		_pal[i] = map(format, pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]);
	}
	_whole = true;
}

bool ReferencePicture::record(int &x, int &y, int &w, int &h) {
	// The 51st rectangle before a present is refused, and its caller then draws nothing.
	if (_picture.empty() || _rects.size() >= kMaxRects) {
		return false;
	}
	if (x < 0) {
		x = 0;
	}
	// On a 640-wide picture, x 600 with w 100 leaves w 40.
	if (x + w > _w) {
		w = _w - x;
	}
	if (y < 0) {
		y = 0;
	}
	if (y + h > _h) {
		h = _h - y;
	}
	if (w <= 0 || h <= 0) {
		return false;
	}
	_rects.push_back({ x, y, w, h });
	return true;
}

void ReferencePicture::fillRect(int x, int y, int w, int h, uint8 color) {
	if (!record(x, y, w, h)) {
		return;
	}
	for (int i = 0; i < h; ++i) {
		for (int j = 0; j < w; ++j) {
			_picture[(size_t)(y + i) * _w + x + j] = _pal[color];
		}
	}
}

void ReferencePicture::copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) {
	if (!record(x, y, w, h)) {
		return;
	}
	for (int i = 0; i < h; ++i) {
		for (int j = 0; j < w; ++j) {
			// The source rows run bottom-up: with h 3, the top line comes from row 2.
			const uint8 c = buf[(h - 1 - i) * pitch + j];
			if (!transparent || c != 0) {
				_picture[(size_t)(y + i) * _w + x + j] = _pal[c];
			}
		}
	}
}

void ReferencePicture::darkenRect(int x, int y, int w, int h) {
	if (!record(x, y, w, h)) {
		return;
	}
	for (int i = 0; i < h; ++i) {
		for (int j = 0; j < w; ++j) {
			uint32 &p = _picture[(size_t)(y + i) * _w + x + j];
			// The second masking drops bits that the shift pushed into a neighbouring channel:
			// with _gMask 0x00FF00, full green becomes 0x007F00.
			p = (((p & _rbMask) >> 1) & _rbMask) | (((p & _gMask) >> 1) & _gMask);
		}
	}
}

void ReferencePicture::present() {
	if (_picture.empty()) {
		return;
	}
	if (_whole) {
		_whole = false;
		_rects.assign(1, Rect{ 0, 0, _w, _h });
	}
	for (const Rect &r : _rects) {
		for (int k = 0; k < r.h / 2; ++k) {
			for (int m = 0; m < r.w / 2; ++m) {
				// Sampling starts at the rectangle's own corner: x 5 with w 7 fills columns 2, 3
				// and 4 from pixels 5, 7 and 9.
				_screen[(size_t)(r.y / 2 + k) * (_w / 2) + r.x / 2 + m] = _picture[(size_t)(r.y + 2 * k) * _w + r.x + 2 * m];
			}
		}
	}
	_rects.clear();
}
