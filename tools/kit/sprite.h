// Sprite sets (SPR files), the packed image files that hold one image or a
// chain of images after two unread bytes, and uncompressed icon files.
#ifndef KIT_SPRITE_H
#define KIT_SPRITE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/image.h"

namespace kit {

enum {
	kSprSignature = 0x3553,
	kFrameHeaderSize = 10,
	// The engine expands every frame and packed image into a buffer of this size.
	kDecodeBufferSize = 65535,
	// The two bytes before the stream of a packed image file are never read;
	// the kit writes zeros there, which also tells these files from SPR files.
	kPackedImagePrefix = 0
};

struct Frame {
	Image image;
	int16_t nextFrame = 0; // index within the motion of the frame shown after this one
	int16_t xPos = 0;      // anchor offsets
	int16_t yPos = 0;
	int sourceLine = 0;    // the source's line that gave the frame; 0 when not read from a source
};

struct Motion {
	std::vector<Frame> frames;
	int sourceLine = 0;    // the source's "motion" line
};

struct SpriteSet {
	std::vector<Motion> motions;
};

// One frame as an SPR file stores it: uint16 len, len bytes of LZSS stream,
// then num, w, h, xPos, yPos. The portrait tables of the dialogue screen
// hold exactly these bytes after the len.
std::vector<uint8_t> writeFrameRecord(const Frame &frame);
// Signature, each motion as its frame count and frames, then a count of 0.
std::vector<uint8_t> writeSpr(const SpriteSet &set);
bool saveSpr(const std::string &path, const SpriteSet &set, std::string *err = nullptr);

// A frame as read back, every stored field kept.
struct FrameRecord {
	uint16_t len = 0;
	std::vector<uint8_t> data;
	int16_t num = 0, w = 0, h = 0, xPos = 0, yPos = 0;
	size_t expandedSize = 0; // what the stream expands to
	Image image;             // the expanded image
};

struct SprFile {
	uint16_t signature = 0;
	std::vector<std::vector<FrameRecord>> motions;
};

// Reads up to the terminating frame count of 0; a stream that does not
// expand to one whole image throws.
SprFile readSprFile(const uint8_t *data, size_t size);
// The frames of a file read back; throws when a header disagrees with its image.
SpriteSet spriteSetOf(const SprFile &file);

// A packed image file ("..\wgp\frame.spr", "..\corvane.ovr", and with a
// chain of images "..\corvane.spr"): two unread bytes, then one LZSS stream
// of the images in the frame image format, back to back.
std::vector<uint8_t> writePackedImages(const std::vector<Image> &chain);
inline std::vector<uint8_t> writePackedImage(const Image &img) {
	return writePackedImages(std::vector<Image>(1, img));
}
bool savePackedImage(const std::string &path, const Image &img, std::string *err = nullptr);
// Throws when the expanded data is not a whole number of images.
std::vector<Image> readPackedImages(const uint8_t *data, size_t size);
std::vector<Image> readImageChain(const uint8_t *data, size_t size);

// A bag object's icon file: one uncompressed image in the frame image format.
bool saveIcon(const std::string &path, const Image &img, std::string *err = nullptr);

// What would break the engine's limits in a sprite set, one line each: an
// empty motion, a frame too large for its header or the decode buffer, a
// successor outside its motion. The writers produce such files all the same; qxkit refuses them.
// Motions and frames count from 1; with fileName, a frame read from a source
// is named by its line there ("hero.spr.txt:9: motion 2 frame 4 ...").
std::vector<std::string> spriteSetProblems(const SpriteSet &set, const std::string &fileName = "");

} // namespace kit

#endif // KIT_SPRITE_H
