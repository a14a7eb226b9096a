#include <cstdlib>
#include <cstring>
#include "platform/differing_span.h"
#include "platform/offscreen.h"
#include "platform/systemstub.h"
#include "startup/util.h"

OffscreenPicture::OffscreenPicture()
	: _offscreen(0), _offscreenSize(0), _screenW(0), _screenH(0), _blitRectsCount(0),
	_fullScreenRedraw(false), _rbMask(0), _gMask(0), _indexes(0), _darkened(0), _syncedScreen(0), _syncedPitch(0) {
	memset(_pal, 0, sizeof(_pal));
	memset(_previousPal, 0, sizeof(_previousPal));
	memset(_darkPal, 0, sizeof(_darkPal));
	forgetChanges();
	memset(_rowState, kRowUnknown, sizeof(_rowState));
	memset(_rowStale, 0, sizeof(_rowStale));
	memset(_blitRects, 0, sizeof(_blitRects));
}

OffscreenPicture::~OffscreenPicture() {
	release();
}

bool OffscreenPicture::create(int w, int h) {
	release();
	_offscreenSize = kOffscreenSize;
	// The buffer has a fixed size, so a larger picture would be drawn outside it.
	if (w <= 0 || h <= 0 || h > kMaxScreenH || w > _offscreenSize / 4 / h) {
		return false;
	}
	_offscreen = (uint32 *)malloc(_offscreenSize);
	_indexes = (uint8 *)malloc(_offscreenSize / 4);
	_darkened = (uint8 *)malloc(_offscreenSize / 4);
	if (!_offscreen || !_indexes || !_darkened) {
		release();
		return false;
	}
	memset(_offscreen, 0, _offscreenSize);
	memset(_pal, 0, sizeof(_pal));
	// Black everywhere, and every palette entry black.
	memset(_indexes, 0, _offscreenSize / 4);
	memset(_darkened, 0, _offscreenSize / 4);
	for (int y = 0; y < kMaxScreenH; ++y) {
		_rowState[y] = (y < h) ? kRowPlain : kRowUnknown;
		_rowStale[y] = false;
	}
	_screenW = w;
	_screenH = h;
	memset(_blitRects, 0, sizeof(_blitRects));
	_blitRectsCount = 0;
	_fullScreenRedraw = true;
	forgetChanges();
	_syncedScreen = 0;
	return true;
}

void OffscreenPicture::setPixelMasks(uint32 rbMask, uint32 gMask) {
	settleUnconverted();
	_rbMask = rbMask;
	_gMask = gMask;
}

void OffscreenPicture::release() {
	free(_offscreen);
	_offscreen = 0;
	free(_indexes);
	_indexes = 0;
	free(_darkened);
	_darkened = 0;
	memset(_rowState, kRowUnknown, sizeof(_rowState));
	memset(_rowStale, 0, sizeof(_rowStale));
	_blitRectsCount = 0;
	_syncedScreen = 0;
}

void OffscreenPicture::markChanged(int y, int from, int to) {
	if (from < _changedFrom[y]) {
		_changedFrom[y] = from;
	}
	if (to > _changedTo[y]) {
		_changedTo[y] = to;
	}
}

void OffscreenPicture::forgetChanges() {
	for (int y = 0; y < kMaxScreenH; ++y) {
		_changedFrom[y] = 0x7FFFFFFF;
		_changedTo[y] = 0;
	}
}

void OffscreenPicture::setPalette(const uint8 *pal, int n, MapColourProc map, const void *format) {
	CHECK(n <= 256);
	settleUnconverted();
	// Rows still pending from the palette before the previous one are the
	// only ones that palette is kept for.
	for (int y = 0; _offscreen && y < _screenH; ++y) {
		if (_rowState[y] == kRowPendingOldPalette) {
			settleRow(y);
		}
	}
	memcpy(_previousPal, _pal, sizeof(_pal));
	_pal[0] = map(format, 0, 0, 0);
	for (int i = 1; i < n; ++i) {
		const uint8 *entry = pal + i * 4;
		_pal[i] = map(format, entry[2], entry[1], entry[0]);
	}
	// The indexes no longer tell the colours of what was drawn before,
	// except through the palette they were drawn with.
	for (int y = 0; y < kMaxScreenH; ++y) {
		_rowState[y] = (_rowState[y] == kRowPending) ? kRowPendingOldPalette : kRowUnknown;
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
		const int row = y + i;
		// An unconverted row keeps only the indexes and the marks.
		if (_rowState[row] != kRowUnconverted) {
			settleRow(row);
			uint32 *dst = _offscreen + row * _screenW + x;
			for (int j = 0; j < w; ++j) {
				dst[j] = value;
			}
			_rowStale[row] = false;
		}
		memset(_indexes + row * _screenW + x, color, w);
		memset(_darkened + row * _screenW + x, 0, w);
		markChanged(row, x, x + w);
	}
	return true;
}

static const uint64_t kAllBytesOne = 0x0101010101010101ULL;
// In a pending row, a pixel whose index changed and is not drawn yet.
static const uint8 kStale = 2;

static uint64_t word(const uint8 *p) {
	uint64_t w;
	memcpy(&w, p, 8);
	return w;
}

// The colours of n indexes, eight at a time: one at a time, the loop's own
// steps cost as much as the look-ups.
static void lookUp(uint32 *dst, const uint8 *indexes, const uint32 *pal, int n) {
	int j = 0;
	for (; j + 8 <= n; j += 8) {
		const uint32 a = pal[indexes[j]], b = pal[indexes[j + 1]], c = pal[indexes[j + 2]], d = pal[indexes[j + 3]];
		const uint32 e = pal[indexes[j + 4]], f = pal[indexes[j + 5]], g = pal[indexes[j + 6]], h = pal[indexes[j + 7]];
		dst[j] = a;
		dst[j + 1] = b;
		dst[j + 2] = c;
		dst[j + 3] = d;
		dst[j + 4] = e;
		dst[j + 5] = f;
		dst[j + 6] = g;
		dst[j + 7] = h;
	}
	for (; j < n; ++j) {
		dst[j] = pal[indexes[j]];
	}
}

// The colours of n indexes taken kStep apart, each through pal, or darkPal
// where its mark (0 or 1) is set.
template<int kStep>
static void lookUpMarked(uint32 *dst, const uint8 *indexes, const uint8 *marks, int n, const uint32 *pal, const uint32 *darkPal) {
	int m = 0;
	// Marks come in long runs: four pixels through one palette when the
	// marks from the first to the one past the last agree, which is still a
	// sampled pixel's.
	for (; m + 4 + (kStep - 1) <= n; m += 4) {
		const uint8 *i = indexes + m * kStep;
		const uint8 *k = marks + m * kStep;
		uint32 w[kStep];
		memcpy(w, k, sizeof(w));
		const uint32 all = (kStep == 1) ? w[0] : (w[0] & w[kStep - 1]);
		const uint32 any = (kStep == 1) ? w[0] : (w[0] | w[kStep - 1]);
		if (all == 0x01010101u || any == 0) {
			const uint32 *p = any ? darkPal : pal;
			const uint32 a = p[i[0]], b = p[i[kStep]], c = p[i[2 * kStep]], d = p[i[3 * kStep]];
			dst[m] = a;
			dst[m + 1] = b;
			dst[m + 2] = c;
			dst[m + 3] = d;
			continue;
		}
		for (int j = 0; j < 4; ++j) {
			dst[m + j] = (k[j * kStep] ? darkPal : pal)[i[j * kStep]];
		}
	}
	for (; m < n; ++m) {
		dst[m] = (marks[m * kStep] ? darkPal : pal)[indexes[m * kStep]];
	}
}

// Whether any of the eight bytes of w is 0, whatever the byte order.
static bool hasZeroByte(uint64_t w) {
	return ((w - kAllBytesOne) & ~w & 0x8080808080808080ULL) != 0;
}

void OffscreenPicture::convertSpan(int y, int x, const uint8 *src, int from, int to, bool transparent, bool clearDarkened) {
	uint32 *dst = _offscreen + y * _screenW + x;
	uint8 *indexes = _indexes + y * _screenW + x;
	uint8 *darkened = _darkened + y * _screenW + x;
	const uint32 *pal = _pal;
	markChanged(y, x + from, x + to);
	_rowStale[y] = false;
	if (transparent) {
		int j = from;
		while (j < to) {
			// Text and sprites are mostly transparent: eight 0s at a time.
			if (j + 8 <= to && word(src + j) == 0) {
				j += 8;
				continue;
			}
			const uint8 c = src[j];
			if (c != 0) {
				dst[j] = pal[c];
				indexes[j] = c;
				darkened[j] = 0;
			}
			++j;
		}
		return;
	}
	lookUp(dst + from, src + from, pal, to - from);
	memcpy(indexes + from, src + from, to - from);
	if (clearDarkened) {
		memset(darkened + from, 0, to - from);
	}
}

void OffscreenPicture::settleRow(int y) {
	if (_rowState[y] == kRowPending) {
		resolveRange(y, 0, _screenW, _pal, 0);
		_rowState[y] = kRowPlain;
	} else if (_rowState[y] == kRowPendingOldPalette) {
		resolveRange(y, 0, _screenW, _previousPal, 0);
		_rowState[y] = kRowUnknown;
	} else if (_rowState[y] == kRowUnconverted) {
		const int base = y * _screenW;
		lookUpMarked<1>(_offscreen + base, _indexes + base, _darkened + base, _screenW, _pal, _darkPal);
		_rowStale[y] = false;
		_rowState[y] = kRowMixed;
	}
}

void OffscreenPicture::settleUnconverted() {
	for (int y = 0; _offscreen && y < _screenH; ++y) {
		if (_rowState[y] == kRowUnconverted) {
			settleRow(y);
		}
	}
}

void OffscreenPicture::drawUnconverted(int y, int x, const uint8 *src, int w, bool transparent) {
	uint8 *indexes = _indexes + y * _screenW + x;
	uint8 *marks = _darkened + y * _screenW + x;
	markChanged(y, x, x + w);
	if (!transparent) {
		memcpy(indexes, src, w);
		memset(marks, 0, w);
		return;
	}
	int j = 0;
	while (j < w) {
		if (j + 8 <= w && word(src + j) == 0) {
			j += 8;
			continue;
		}
		if (src[j] != 0) {
			indexes[j] = src[j];
			marks[j] = 0;
		}
		++j;
	}
}

void OffscreenPicture::convertStaleRange(int y, int from, int to, const uint32 *pal, uint8 darkened) {
	const int base = y * _screenW;
	lookUp(_offscreen + base + from, _indexes + base + from, pal, to - from);
	memset(_darkened + base + from, darkened, to - from);
}

const uint32 *OffscreenPicture::unsettledPalette(int y) const {
	if (_rowState[y] == kRowPending) {
		return _pal;
	}
	return (_rowState[y] == kRowPendingOldPalette) ? _previousPal : 0;
}

void OffscreenPicture::readPicture(uint32 *dst) const {
	for (int y = 0; _offscreen && y < _screenH; ++y) {
		const uint32 *pal = unsettledPalette(y);
		uint32 *row = dst + y * _screenW;
		if (_rowState[y] == kRowUnconverted) {
			lookUpMarked<1>(row, _indexes + y * _screenW, _darkened + y * _screenW, _screenW, _pal, _darkPal);
		} else if (pal) {
			lookUp(row, _indexes + y * _screenW, pal, _screenW);
		} else {
			memcpy(row, _offscreen + y * _screenW, _screenW * 4);
		}
	}
}

void OffscreenPicture::settle() {
	if (!_offscreen) {
		return;
	}
	for (int y = 0; y < _screenH; ++y) {
		settleRow(y);
	}
}

bool OffscreenPicture::copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent) {
	bool dropped;
	if (!recordRect(x, y, w, h, &dropped)) {
		return !dropped;
	}
	const bool wholeRows = !transparent && x == 0 && w == _screenW;
	for (int i = 0; i < h; ++i) {
		const uint8 *src = buf + (h - 1 - i) * pitch;
		const int row = y + i;
		uint8 *indexes = _indexes + row * _screenW;
		uint8 *marks = _darkened + row * _screenW;
		if (wholeRows && (_rowState[row] == kRowUnknown || _rowState[row] == kRowPendingOldPalette || _rowState[row] == kRowUnconverted)) {
			// Every pixel is new and none is drawn yet: a scene's first
			// picture is converted only where the screen samples it.
			// The marks are not read while the row is all stale.
			memcpy(indexes, src, w);
			_rowStale[row] = true;
			_rowState[row] = kRowPending;
			markChanged(row, 0, _screenW);
			continue;
		}
		if (_rowState[row] == kRowUnconverted) {
			drawUnconverted(row, x, src, w, transparent);
			continue;
		}
		int first, last;
		if (wholeRows && _rowState[row] != kRowPlain) {
			// Nothing is drawn yet: a darkening may follow, which leaves
			// the darkened pixels of equal indexes as they are and draws the
			// others once, darkened.
			const bool wasPending = _rowState[row] == kRowPending;
			const bool differs = differingSpan(src, indexes, w, &first, &last);
			if (differs) {
				memcpy(indexes + first, src + first, last + 1 - first);
				memset(marks + first, kStale, last + 1 - first);
			}
			_rowState[row] = kRowPending;
			if (!wasPending) {
				// The darkened pixels of equal indexes change too.
				markChanged(row, 0, _screenW);
			} else if (differs) {
				markChanged(row, first, last + 1);
			}
			continue;
		}
		settleRow(row);
		if (_rowState[row] == kRowUnknown) {
			convertSpan(row, x, src, 0, w, transparent, true);
			continue;
		}
		if (_rowState[row] == kRowMixed) {
			convertSpan(row, x, src, 0, w, transparent, true);
			continue;
		}
		// Equal indexes draw the pixels already there, and a transparent 0
		// over an equal 0 draws nothing either.
		if (differingSpan(src, _indexes + row * _screenW + x, w, &first, &last)) {
			convertSpan(row, x, src, first, last + 1, transparent, false);
		}
	}
	return true;
}

void OffscreenPicture::resolveRange(int y, int from, int to, const uint32 *pal, uint8 darkened) {
	const int base = y * _screenW;
	const uint8 *indexes = _indexes + base;
	uint8 *marks = _darkened + base;
	uint32 *dst = _offscreen + base;
	const uint64_t same = darkened ? kAllBytesOne : 0;
	if (_rowStale[y]) {
		// Nothing to look at: every pixel is drawn.
		convertStaleRange(y, from, to, pal, darkened);
		if (from == 0 && to == _screenW) {
			_rowStale[y] = false;
		}
		return;
	}
	// Pixel by pixel, where the marks differ among themselves.
	auto resolveEach = [&](int first, int end) {
		for (int k = first; k < end; ++k) {
			if (marks[k] != darkened) {
				dst[k] = pal[indexes[k]];
				marks[k] = darkened;
			}
		}
	};
	int j = from;
	// Eight marks at a time: a word with no mark equal to `darkened` draws
	// all its pixels, one with every mark equal none of them.
	for (; j + 8 <= to; j += 8) {
		const uint64_t differs = word(marks + j) ^ same;
		if (differs == 0) {
			continue;
		}
		if (!hasZeroByte(differs)) {
			lookUp(dst + j, indexes + j, pal, 8);
			memcpy(marks + j, &same, 8);
			continue;
		}
		resolveEach(j, j + 8);
	}
	resolveEach(j, to);
}

void OffscreenPicture::darkenKnownRow(int y, int x, int w, const uint32 *darkPal) {
	const int base = y * _screenW;
	const uint8 *indexes = _indexes + base;
	uint8 *darkened = _darkened + base;
	uint32 *dst = _offscreen + base;
	if (_rowState[y] == kRowPending) {
		markChanged(y, 0, _screenW);
		// Every pixel stands for _pal of its index: inside the rectangle it
		// becomes darkened, outside it is drawn as it stands.
		resolveRange(y, 0, x, _pal, 0);
		resolveRange(y, x, x + w, darkPal, 1);
		resolveRange(y, x + w, _screenW, _pal, 0);
		_rowStale[y] = false;
		_rowState[y] = kRowMixed;
		return;
	}
	markChanged(y, x, x + w);
	lookUp(dst + x, indexes + x, darkPal, w);
	memset(darkened + x, 1, w);
	_rowState[y] = kRowMixed;
}

bool OffscreenPicture::darkenRect(int x, int y, int w, int h) {
	bool dropped;
	if (!recordRect(x, y, w, h, &dropped)) {
		return !dropped;
	}
	const uint32 rb = _rbMask;
	const uint32 g = _gMask;
	// Unconverted rows stand for the same _pal, which darkens the same.
	uint32 *darkPal = _darkPal;
	for (int i = 0; i < 256; ++i) {
		const uint32 p = _pal[i];
		darkPal[i] = (((p & rb) >> 1) & rb) | (((p & g) >> 1) & g);
	}
	for (int i = 0; i < h; ++i) {
		const int row = y + i;
		uint8 *marks = _darkened + row * _screenW;
		if (_rowState[row] == kRowPendingOldPalette) {
			settleRow(row);
		}
		if (_rowState[row] == kRowUnconverted) {
			if (memchr(marks + x, 1, w) == 0) {
				memset(marks + x, 1, w);
				markChanged(row, x, x + w);
				continue;
			}
			settleRow(row);
		}
		// Darkened whole, every pixel is told by its index and a mark: none
		// is converted until something needs _offscreen.
		if (x == 0 && w == _screenW && (_rowState[row] == kRowPlain || _rowState[row] == kRowPending)) {
			memset(marks, 1, w);
			_rowStale[row] = false;
			_rowState[row] = kRowUnconverted;
			markChanged(row, 0, _screenW);
			continue;
		}
		// A pixel darkened twice is not told by its index any more.
		if (_rowState[row] == kRowMixed && memchr(_darkened + row * _screenW + x, 1, w) != 0) {
			_rowState[row] = kRowUnknown;
		}
		if (_rowState[row] != kRowUnknown) {
			darkenKnownRow(row, x, w, darkPal);
			continue;
		}
		markChanged(row, x, x + w);
		uint32 *dst = _offscreen + row * _screenW + x;
		for (int j = 0; j < w; ++j) {
			const uint32 p = dst[j];
			dst[j] = (((p & rb) >> 1) & rb) | (((p & g) >> 1) & g);
		}
	}
	return true;
}

void OffscreenPicture::present(uint8 *screen, int pitch, ScreenChanges *changes) {
	if (changes) {
		changes->known = false;
		changes->count = 0;
	}
	if (!_offscreen) {
		return;
	}
	if (_fullScreenRedraw) {
		_fullScreenRedraw = false;
		_blitRectsCount = 0;
		addDirtyRect(0, 0, _screenW, _screenH);
	}
	const bool whole = presentsWholePicture();
	if (whole && screen == _syncedScreen && pitch == _syncedPitch) {
		presentChanges(screen, pitch, changes);
	} else {
		presentRects(screen, pitch);
	}
	_syncedScreen = whole ? screen : 0;
	_syncedPitch = pitch;
	forgetChanges();
	_blitRectsCount = 0;
}

bool OffscreenPicture::presentsWholePicture() const {
	if (_blitRectsCount == 0) {
		return false;
	}
	const DirtyRect &r = _blitRects[0];
	if (r.x != 0 || r.y != 0 || r.w != _screenW || r.h != _screenH) {
		return false;
	}
	for (int n = 1; n < _blitRectsCount; ++n) {
		if (!presentedBefore(n)) {
			return false;
		}
	}
	return true;
}

// Appends the band of screen rows y1..y2 - 1, columns x1..x2 - 1; past the
// last band, it is merged into the last, which then covers the rows between.
static void addBand(ScreenChanges *changes, int x1, int x2, int y1, int y2) {
	if (changes->count == ScreenChanges::kMaxBands) {
		DirtyRect &last = changes->bands[changes->count - 1];
		const int lastX2 = last.x + last.w;
		last.x = (int16)MIN((int)last.x, x1);
		last.w = (uint16)(MAX(lastX2, x2) - last.x);
		last.h = (uint16)(y2 - last.y);
		return;
	}
	DirtyRect &b = changes->bands[changes->count++];
	b.x = (int16)x1;
	b.y = (int16)y1;
	b.w = (uint16)(x2 - x1);
	b.h = (uint16)(y2 - y1);
}

void OffscreenPicture::presentChanges(uint8 *screen, int pitch, ScreenChanges *changes) const {
	const int halfW = _screenW / 2;
	const int halfH = _screenH / 2;
	int bandStart = -1, bandX1 = 0, bandX2 = 0;
	for (int k = 0; k <= halfH; ++k) {
		int m1 = 0, m2 = 0;
		if (k < halfH && _changedFrom[2 * k] < _changedTo[2 * k]) {
			const int y = 2 * k;
			// The even columns among the changed ones.
			m1 = (_changedFrom[y] + 1) / 2;
			m2 = MIN((_changedTo[y] + 1) / 2, halfW);
		}
		if (m1 < m2) {
			sampleRow(2 * k, 2 * m1, 2 * m2, (uint32 *)(screen + k * pitch) + m1);
			if (bandStart < 0) {
				bandStart = k;
				bandX1 = m1;
				bandX2 = m2;
			} else {
				bandX1 = MIN(bandX1, m1);
				bandX2 = MAX(bandX2, m2);
			}
		} else if (bandStart >= 0) {
			if (changes) {
				addBand(changes, bandX1, bandX2, bandStart, k);
			}
			bandStart = -1;
		}
	}
	if (changes) {
		changes->known = true;
	}
}

void OffscreenPicture::sampleRow(int y, int from, int to, uint32 *dst) const {
	const uint32 *pal = unsettledPalette(y);
	const int n = (to - from + 1) / 2;
	if (_rowState[y] == kRowUnconverted) {
		lookUpMarked<2>(dst, _indexes + y * _screenW + from, _darkened + y * _screenW + from, n, _pal, _darkPal);
		return;
	}
	// Four at a time: one at a time, the loop's own steps cost as much as the copies.
	int m = 0;
	if (pal) {
		// Eight at a time, as a whole picture copied after a talk reads every row through it.
		const uint8 *indexes = _indexes + y * _screenW + from;
		for (; m + 8 <= n; m += 8) {
			const uint8 *i = indexes + 2 * m;
			uint32 *d = dst + m;
			const uint32 p0 = pal[i[0]], p1 = pal[i[2]], p2 = pal[i[4]], p3 = pal[i[6]];
			const uint32 p4 = pal[i[8]], p5 = pal[i[10]], p6 = pal[i[12]], p7 = pal[i[14]];
			d[0] = p0;
			d[1] = p1;
			d[2] = p2;
			d[3] = p3;
			d[4] = p4;
			d[5] = p5;
			d[6] = p6;
			d[7] = p7;
		}
		for (; m < n; ++m) {
			dst[m] = pal[indexes[2 * m]];
		}
		return;
	}
	const uint32 *src = _offscreen + y * _screenW + from;
	for (; m + 4 <= n; m += 4) {
		const uint32 a = src[2 * m], b = src[2 * m + 2], c = src[2 * m + 4], d = src[2 * m + 6];
		dst[m] = a;
		dst[m + 1] = b;
		dst[m + 2] = c;
		dst[m + 3] = d;
	}
	for (; m < n; ++m) {
		dst[m] = src[2 * m];
	}
}

void OffscreenPicture::presentRects(uint8 *screen, int pitch) const {
	for (int n = 0; n < _blitRectsCount; ++n) {
		if (presentedBefore(n)) {
			continue;
		}
		const DirtyRect &r = _blitRects[n];
		const int halfW = r.w / 2;
		const int halfH = r.h / 2;
		for (int k = 0; k < halfH; ++k) {
			// Screen column r.x / 2 + m shows picture column r.x + 2m.
			sampleRow(r.y + 2 * k, r.x, r.x + 2 * halfW, (uint32 *)(screen + (r.y / 2 + k) * pitch) + r.x / 2);
		}
	}
}

namespace {

// The screen pixels a recorded rectangle writes, and which of the picture's
// columns and rows (even or odd) it samples.
struct ScreenSpan {
	int x1, y1, x2, y2;
	int xParity, yParity;

	explicit ScreenSpan(const DirtyRect &r)
		: x1(r.x / 2), y1(r.y / 2), x2(r.x / 2 + r.w / 2), y2(r.y / 2 + r.h / 2), xParity(r.x & 1), yParity(r.y & 1) {}
	bool empty() const { return x1 >= x2 || y1 >= y2; }
	bool samePixels(const ScreenSpan &o) const { return xParity == o.xParity && yParity == o.yParity; }
	bool contains(const ScreenSpan &o) const { return x1 <= o.x1 && y1 <= o.y1 && o.x2 <= x2 && o.y2 <= y2; }
	bool overlaps(const ScreenSpan &o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

} // namespace

bool OffscreenPicture::presentedBefore(int n) const {
	const ScreenSpan s(_blitRects[n]);
	if (s.empty()) {
		return true;
	}
	for (int m = n - 1; m >= 0; --m) {
		const ScreenSpan earlier(_blitRects[m]);
		if (earlier.samePixels(s) && earlier.contains(s)) {
			return true;
		}
		// Between the two, another sampling of the same screen pixels would
		// be undone by presenting this one again.
		if (!earlier.samePixels(s) && earlier.overlaps(s)) {
			return false;
		}
	}
	return false;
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

// The films drawn straight into a screen's pixels take the same conversion.
void OffscreenPicture::overlayPixelRgb(const uint8 *overlay, int ow, int x, int y, uint8 *rgb) {
	const uint8 *p = overlay + (size_t)y * ow * 2 + (size_t)(x / 2) * 4;
	cinepakRgb(p[1 + (x & 1) * 2], p[0] - 128, p[2] - 128, rgb);
}
