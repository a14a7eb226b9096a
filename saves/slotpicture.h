// A save slot's picture: a small copy of the screen at the moment of the
// save, with the time of the save and the scene's name, kept in a file of
// its own beside the slot ("corvane.007.pic" beside "corvane.007"), so that
// the slot file keeps its layout and older slots still load.
//
// File layout, little-endian, nothing after the checksum:
//   "QXSP"                   signature
//   uint16 1                 version
//   uint16 160, uint16 120   width and height
//   uint32 low, uint32 high  the time of the save, signed seconds since 1970 (UTC)
//   uint16 n, n bytes        the scene's name (1 to 127 bytes, no zero)
//   256 x 4 bytes            palette: blue, green, red, reserved
//   160 x 120 bytes          pixels, the top row first
//   uint32                   FNV-1a checksum of every byte before it
#ifndef QX_SLOTPICTURE_H
#define QX_SLOTPICTURE_H

#include "startup/intern.h"

struct SlotPicture {
	enum {
		kWidth = 160,
		kHeight = 120,
		kSceneNameSize = 128,
		kPaletteSize = 256 * 4,
		kVersion = 1,
		kHeaderSize = 20,
		kMaxFileSize = kHeaderSize + kSceneNameSize - 1 + kPaletteSize + kWidth * kHeight + 4
	};

	int64_t savedAt;
	char sceneName[kSceneNameSize];
	uint8 palette[kPaletteSize];
	uint8 pixels[kWidth * kHeight];

	// The file's bytes; size is at most kMaxFileSize. The scene name must fit
	// (it is a bare file name of the game, shorter than kSceneNameSize).
	uint32 encode(uint8 *dst) const;
	// Takes the file's bytes; false, with this record left undefined, for
	// anything but a whole, undamaged picture file of this layout.
	bool decode(const uint8 *src, uint32 size);
};

enum SlotPictureState {
	kSlotPictureRead,
	kSlotPictureMissing,
	// Reported on standard error with the file's name.
	kSlotPictureRefused
};

// Reads the picture of the slot; never trusts the file beyond its checks.
SlotPictureState readSlotPicture(const char *savePath, int slot, SlotPicture *p);
// Writes the picture of the slot by the slot's own atomic replace, so that a
// failed write leaves the previous picture; false when it failed, and then no
// picture is left for the slot (an older one would belong to another save).
bool writeSlotPicture(const char *savePath, int slot, const SlotPicture &p);
// Removes the slot's picture, if any.
void removeSlotPicture(const char *savePath, int slot);
// Whether the slot's file exists at all.
bool slotFileExists(const char *savePath, int slot);

#endif // QX_SLOTPICTURE_H
