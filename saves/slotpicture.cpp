/*
 * Turns a slot's picture record into a checksummed byte image and back, and keeps that image in a
 * ".pic" file named after the slot. A save fills the record from the composed scene with
 * captureSlotPicture, then writeSlotPicture encodes it and replaces the file. Reading goes the
 * other way: the file is loaded whole into a temporary buffer, and decode accepts or refuses it.
 * Encode and decode must agree on each offset, so a layout change touches both, and kVersion.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "saveload.h"
#include "slotpicture.h"
#include "files/file.h"

static const uint8 kSignature[4] = { 'Q', 'X', 'S', 'P' };

static uint32 fnv1a(const uint8 *p, uint32 size) {
	uint32 h = 2166136261u;
	for (uint32 i = 0; i < size; ++i) {
		// The product wraps modulo 2^32, as the hash requires; multiplying before the XOR would
		// give other sums and refuse existing files.
		h = (h ^ p[i]) * 16777619u;
	}
	return h;
}

uint32 SlotPicture::encode(uint8 *dst) const {
	const uint32 nameLength = (uint32)strnlen(sceneName, kSceneNameSize - 1);
	uint8 *p = dst;
	memcpy(p, kSignature, 4);
	WRITE_LE_UINT16(p + 4, kVersion);
	WRITE_LE_UINT16(p + 6, kWidth);
	WRITE_LE_UINT16(p + 8, kHeight);
	// Unsigned, so that a time before 1970 splits cleanly: -1 becomes two words of 0xFFFFFFFF,
	// which decode joins back into -1.
	const uint64_t t = (uint64_t)savedAt;
	WRITE_LE_UINT32(p + 10, (uint32)(t & 0xFFFFFFFFu));
	WRITE_LE_UINT32(p + 14, (uint32)(t >> 32));
	WRITE_LE_UINT16(p + 18, (uint16)nameLength);
	p += kHeaderSize;
	memcpy(p, sceneName, nameLength);
	p += nameLength;
	memcpy(p, palette, kPaletteSize);
	p += kPaletteSize;
	memcpy(p, pixels, sizeof(pixels));
	p += sizeof(pixels);
	const uint32 size = (uint32)(p - dst);
	WRITE_LE_UINT32(p, fnv1a(dst, size));
	return size + 4;
}

bool SlotPicture::decode(const uint8 *src, uint32 size) {
	// The size test comes first: it keeps the header reads, up to offset 19, inside the buffer.
	if (size < kHeaderSize || memcmp(src, kSignature, 4) != 0 || READ_LE_UINT16(src + 4) != kVersion ||
		READ_LE_UINT16(src + 6) != kWidth || READ_LE_UINT16(src + 8) != kHeight) {
		return false;
	}
	const uint32 nameLength = READ_LE_UINT16(src + 18);
	if (nameLength == 0 || nameLength >= kSceneNameSize) {
		return false;
	}
	// The size follows from the name alone: 9 bytes of name give 20 + 9 + 1024 + 19200 + 4 =
	// 20257.
	const uint32 expected = kHeaderSize + nameLength + kPaletteSize + kWidth * kHeight + 4;
	if (size != expected || READ_LE_UINT32(src + size - 4) != fnv1a(src, size - 4)) {
		return false;
	}
	const uint8 *name = src + kHeaderSize;
	// A zero inside would make the string shorter than its stored length.
	if (memchr(name, 0, nameLength) != 0) {
		return false;
	}
	savedAt = (int64_t)((uint64_t)READ_LE_UINT32(src + 10) | ((uint64_t)READ_LE_UINT32(src + 14) << 32));
	memcpy(sceneName, name, nameLength);
	sceneName[nameLength] = 0;
	memcpy(palette, name + nameLength, kPaletteSize);
	memcpy(pixels, name + nameLength + kPaletteSize, sizeof(pixels));
	return true;
}

bool slotFileExists(const char *savePath, int slot) {
	char path[kSlotFileNameSize];
	struct stat st;
	return makeSlotFileName(path, savePath, slot, "") && stat(path, &st) == 0;
}

SlotPictureState readSlotPicture(const char *savePath, int slot, SlotPicture *p) {
	char path[kSlotFileNameSize];
	if (!makeSlotFileName(path, savePath, slot, ".pic")) {
		return kSlotPictureMissing;
	}
	struct stat st;
	// Only an absent file counts as missing; another stat failure goes on to the open, which
	// reports it.
	if (stat(path, &st) != 0 && errno == ENOENT) {
		return kSlotPictureMissing;
	}
	File f;
	if (!f.open(path, "rb")) {
		warning("Unable to read slot picture file '%s'", path);
		return kSlotPictureRefused;
	}
	// One byte more than any picture file holds tells a longer file apart.
	uint8 *bytes = (uint8 *)malloc(SlotPicture::kMaxFileSize + 1);
	if (!bytes) {
		warning("Not enough memory to read slot picture file '%s'", path);
		return kSlotPictureRefused;
	}
	f.seek(0, SEEK_SET);
	const uint32 size = f.read(bytes, SlotPicture::kMaxFileSize + 1);
	f.close();
	const bool valid = p->decode(bytes, size);
	free(bytes);
	if (!valid) {
		warning("Refusing damaged slot picture file '%s'", path);
		return kSlotPictureRefused;
	}
	return kSlotPictureRead;
}

namespace {

struct EncodedPicture : SaveFileWriter {
	const uint8 *_bytes;
	uint32 _size;
	EncodedPicture(const uint8 *bytes, uint32 size) : _bytes(bytes), _size(size) {}
	bool write(File *f) const override {
		f->write(_bytes, _size);
		return true;
	}
};

} // namespace

bool writeSlotPicture(const char *savePath, int slot, const SlotPicture &p) {
	char path[kSlotFileNameSize];
	if (!makeSlotFileName(path, savePath, slot, ".pic")) {
		return false;
	}
	uint8 *bytes = (uint8 *)malloc(SlotPicture::kMaxFileSize);
	bool written = false;
	if (bytes) {
		// The encode call fills the buffer while the arguments are evaluated, before the replace
		// starts writing.
		written = replaceSaveFile(path, EncodedPicture(bytes, p.encode(bytes)));
		free(bytes);
	}
	if (!written) {
		warning("Unable to save the slot picture to file '%s'", path);
		unlink(path);
	}
	return written;
}

void removeSlotPicture(const char *savePath, int slot) {
	char path[kSlotFileNameSize];
	if (makeSlotFileName(path, savePath, slot, ".pic")) {
		unlink(path);
	}
}

bool Game::captureSlotPicture(SlotPicture *p) {
	if (!_bitmapBuffer0 || !composeShownScene()) {
		return false;
	}
	// Every fourth pixel of every fourth row; a smaller picture leaves black.
	const SceneBitmap &b = _bitmapBuffer1;
	memset(p->pixels, 0, sizeof(p->pixels));
	// The bitmap's w and h are one less than its size, hence <=. Rows are stored bottom-up: with h
	// = 479, y = 119 reads stored row 3.
	for (int y = 0; y < SlotPicture::kHeight && 4 * y <= b.h; ++y) {
		const uint8 *row = b.bits + (b.h - 4 * y) * b.pitch;
		for (int x = 0; x < SlotPicture::kWidth && 4 * x <= b.w; ++x) {
			p->pixels[y * SlotPicture::kWidth + x] = row[4 * x];
		}
	}
	restoreWorkingPicture();
	memcpy(p->palette, _bitmapBuffer0 + kOffsetBitmapPalette, sizeof(p->palette));
	snprintf(p->sceneName, sizeof(p->sceneName), "%s", _currentSceneScn);
	p->savedAt = _saveClock();
	// An unnamed scene yields no picture, since decode refuses an empty name.
	return p->sceneName[0] != 0;
}
