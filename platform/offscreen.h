// The drawing core every back end shares: the 640x480 picture kept in display
// pixels, its palette, the rectangle operations with their clipping, the list
// of changed rectangles and the half-size presentation. A back end adds only
// the screen it presents to, so two back ends cannot disagree on a pixel.
#ifndef QX_OFFSCREEN_H
#define QX_OFFSCREEN_H

#include "startup/intern.h"

// A changed rectangle in picture coordinates, with the field widths of the
// platform's own rectangle record.
struct DirtyRect {
	int16 x, y;
	uint16 w, h;
};

// The screen pixels one presentation changed: bands of screen rows, each as
// wide as the changes in its rows reach. Outside the bands the screen holds
// what it held before. When `known` is false the presentation cannot tell,
// and any pixel it wrote may have changed.
struct ScreenChanges {
	enum {
		kMaxBands = 16
	};
	bool known;
	int count;
	DirtyRect bands[kMaxBands];
};

// Converts one colour to a display pixel value of the screen's format.
typedef uint32 (*MapColourProc)(const void *format, uint8 r, uint8 g, uint8 b);

class OffscreenPicture {
public:
	enum {
		kMaxBlitRects = 50,
		kMaxScreenH = 480,
		// Always this size, whatever the picture size: the engine draws 640x480.
		kOffscreenSize = 640 * 480 * 4
	};

	uint32 *_offscreen;
	int _offscreenSize;
	uint32 _pal[256];
	int _screenW;
	int _screenH;
	DirtyRect _blitRects[kMaxBlitRects];
	int _blitRectsCount;
	bool _fullScreenRedraw;
	// Channel masks of the display pixels: red with blue, and green.
	uint32 _rbMask;
	uint32 _gMask;
	// What each pixel was drawn from, _screenW bytes a row, top-down: its
	// palette index, and whether it was darkened once since. _rowState says
	// what a row's pixels are known to hold (see RowState), so that drawing
	// the same indexes again, or darkening what was darkened before from the
	// same indexes, is skipped.
	uint8 *_indexes;
	uint8 *_darkened;
	uint8 _rowState[kMaxScreenH];
	// Columns _changedFrom[y] .. _changedTo[y] - 1 of row y hold every pixel
	// drawn differently since the last presentation (none when from >= to).
	int _changedFrom[kMaxScreenH];
	int _changedTo[kMaxScreenH];
	// The screen that holds the top-left pixel of every 2x2 block of the
	// picture as it was at the last presentation, and its pitch; null when
	// no screen is known to.
	const uint8 *_syncedScreen;
	int _syncedPitch;
	// What a row of the picture is known to hold, pixel p being _pal of its
	// index, or, where _darkened[p] is set, that colour darkened once.
	enum RowState {
		kRowUnknown,
		// Every pixel is _pal of its index; none is darkened.
		kRowPlain,
		// Every pixel is as its index and _darkened say.
		kRowMixed,
		// An opaque copy has made every pixel _pal of its index, yet only
		// those whose _darkened is 0 hold it: the darkened ones (1) wait for a
		// darkening, which leaves them as they are, and the ones whose index
		// the copy changed (2) for one that draws them once, darkened; the
		// rest of the drawing settles them first. Until then every pixel
		// is, as the screen shows it, _pal of its index.
		kRowPending,
		// A pending row from before the last palette change: as kRowPending,
		// with _previousPal for _pal.
		kRowPendingOldPalette,
		// Every pixel is as its index and _darkened say, 0 or 1, with _darkPal
		// for the darkened colours, yet _offscreen holds none of it: a row
		// darkened whole is presented through the two palettes, a quarter of
		// its pixels at half size, and a whole copy over it converts nothing.
		kRowUnconverted
	};
	// Whether every pixel of a row is kStale, as a whole copy leaves a row
	// that the palette no longer told: settling or darkening it is then a
	// plain conversion of every index. Its _darkened bytes mean nothing
	// while it is set.
	bool _rowStale[kMaxScreenH];
	// The palette before the last change, which pending rows drawn before
	// it still stand for.
	uint32 _previousPal[256];
	// _pal darkened once, entry by entry, for the unconverted rows.
	uint32 _darkPal[256];

	OffscreenPicture();
	~OffscreenPicture();

	// Allocates the w x h picture cleared to 0 with an all-zero palette and a
	// whole-picture presentation pending. False when the picture cannot exist
	// (allocation failure, or more pixels than the buffer holds); the picture
	// is then absent and every operation below does nothing.
	bool create(int w, int h);
	// The channel masks of the display pixels, which darkenRect keeps apart.
	void setPixelMasks(uint32 rbMask, uint32 gMask);
	// Frees the picture; harmless when there is none.
	void release();
	bool isReady() const { return _offscreen != 0; }

	// Entry 0 stays black; entries from n on keep their values. Pixels already
	// drawn keep their colours; the next presentation covers the whole picture.
	void setPalette(const uint8 *pal, int n, MapColourProc map, const void *format);

	// The three drawing operations return false only when the rectangle was
	// dropped because kMaxBlitRects rectangles are already recorded this
	// frame (the caller decides whether to warn). A rectangle clipped to
	// nothing is not recorded and draws nothing.
	bool fillRect(int x, int y, int w, int h, uint8 color);
	// Clipping never shifts the source: a rectangle clipped on the left or the
	// top still starts at the first byte of a stored row, and one clipped at
	// the bottom takes the first stored rows. buf is stored bottom-up.
	bool copyRect(int x, int y, int w, int h, const uint8 *buf, int pitch, bool transparent);
	// Halves every colour channel, rounding down, without bits crossing channels.
	bool darkenRect(int x, int y, int w, int h);

	// Makes every pixel hold what the drawing so far gave it; anything that
	// reads _offscreen directly does it first. Presenting reads the pixels of
	// rows not settled yet through their palette instead, so that a picture
	// drawn whole is converted only where the screen shows it.
	void settle();
	// Writes the whole picture as the drawing so far gave it, _screenW pixels
	// a row, without settling anything.
	void readPicture(uint32 *dst) const;

	// Writes every recorded rectangle at half size into a 32-bit screen of
	// _screenW / 2 x _screenH / 2 pixels (rows of `pitch` bytes), taking the
	// top-left pixel of every 2x2 block, then empties the list. A rectangle of
	// width or height 1 writes nothing. When `changes` is given it receives
	// the screen pixels this presentation changed.
	//
	// The screen is taken to keep what the last presentation wrote into it
	// until the next one, so that a presentation of the whole picture writes
	// only the pixels that changed since; a back end that lets anything else
	// write the screen calls screenOverwritten() first.
	void present(uint8 *screen, int pitch, ScreenChanges *changes = 0);
	void screenOverwritten() { _syncedScreen = 0; }

	// Where an ow x oh video overlay is shown on a screenW x screenH screen:
	// doubled when the doubled size fits, unscaled otherwise, and centred.
	static void overlayDisplayRect(int screenW, int screenH, int ow, int oh, int *x, int *y, int *w, int *h);
	// The colour of pixel (x, y) of a packed U, Y0, V, Y1 overlay ow pixels
	// wide, as red, green, blue, in Cinepak's own colour space, in which the
	// films are encoded: the player stores its values unconverted, with U and
	// V offset by 128. A back end without an overlay shows films through it.
	static void overlayPixelRgb(const uint8 *overlay, int ow, int x, int y, uint8 *rgb);

private:
	// Clips and records the rectangle of a drawing operation; false when there
	// is nothing to draw, with *dropped set when that is because the list is full.
	bool recordRect(int &x, int &y, int &w, int &h, bool *dropped);
	// Widens row y's changed columns to include from..to - 1.
	void markChanged(int y, int from, int to);
	void forgetChanges();
	// Whether presenting the list writes the whole screen from the even
	// pixels, as one rectangle of the whole picture does.
	bool presentsWholePicture() const;
	// Writes the screen pixels of the changed columns of every sampled row.
	void presentChanges(uint8 *screen, int pitch, ScreenChanges *changes) const;
	// Writes the pixels of columns from, from + 2, ... below `to` of row y,
	// as the drawing gave them, into dst[0], dst[1], ...
	void sampleRow(int y, int from, int to, uint32 *dst) const;
	// Writes every recorded rectangle, skipping those presented before.
	void presentRects(uint8 *screen, int pitch) const;
	// Clips in place; a negative x or y moves to 0 without shrinking w or h.
	void clipDirtyRect(int &x, int &y, int &w, int &h) const;
	void addDirtyRect(int x, int y, int w, int h);
	// Converts columns from..to - 1 of one source row into picture row y,
	// starting at column x, and records the indexes and, with clearDarkened,
	// that the pixels drawn are not darkened.
	void convertSpan(int y, int x, const uint8 *src, int from, int to, bool transparent, bool clearDarkened);
	// Draws the darkened pixels of a pending row undarkened: it becomes
	// plain, or unknown when it is pending from before a palette change.
	// An unconverted row is converted and becomes mixed.
	void settleRow(int y);
	// Converts every unconverted row, before the palettes it stands for change.
	void settleUnconverted();
	// Draws columns 0..w - 1 of a source row into unconverted row y from
	// column x, as indexes and marks only.
	void drawUnconverted(int y, int x, const uint8 *src, int w, bool transparent);
	// The palette a row's pixels stand for, when _offscreen does not hold
	// them yet; null when it does.
	const uint32 *unsettledPalette(int y) const;
	// Makes columns from..to - 1 of row y whose _darkened is not `darkened`
	// _pal of their index in `pal`, and marks them so.
	void resolveRange(int y, int from, int to, const uint32 *pal, uint8 darkened);
	// resolveRange for a row whose marks are all kStale.
	void convertStaleRange(int y, int from, int to, const uint32 *pal, uint8 darkened);
	// Darkens columns x..x + w - 1 of a known row from its indexes.
	void darkenKnownRow(int y, int x, int w, const uint32 *darkPal);
	// Whether recorded rectangle n writes only screen pixels an earlier one
	// writes from the same picture pixels, with nothing between them that
	// writes any of them from others: presenting it again changes nothing.
	bool presentedBefore(int n) const;
};

#endif // QX_OFFSCREEN_H
