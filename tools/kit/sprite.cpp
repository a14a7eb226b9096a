/*
 * Converts sprite sets, image chains and icons to file bytes and back. A frame is encoded,
 * compressed and then given its header; reading runs the other way. SPR files come back in two
 * steps: readSprFile keeps header and decoded image side by side, and spriteSetOf compares them
 * before it builds a set. The writers throw on an empty motion or a side too long for the header,
 * while spriteSetProblems reports further limits as text.
 */
#include "kit/sprite.h"

#include "kit/bytes.h"
#include "kit/lzss.h"

namespace kit {

namespace {

// Turns a decompression failure into a KitError that begins with `what`, so that the message names
// the frame or stream that failed.
std::vector<uint8_t> expand(const uint8_t *stream, size_t size, const std::string &what) {
	try {
		return decompressLzss(stream, size);
	} catch (const std::runtime_error &e) {
		throw KitError(what + ": " + e.what());
	}
}

// Motions and frames count from 1 in messages, as in scene files and scripts.
std::string frameName(size_t motion, size_t frame) {
	return "motion " + std::to_string(motion + 1) + " frame " + std::to_string(frame + 1);
}

} // namespace

std::vector<uint8_t> writeFrameRecord(const Frame &frame) {
	// 32767 is the largest signed 16-bit value, so a side of 32768 is the first refused. The
	// decode buffer's limit is left to spriteSetProblems.
	if (frame.image.w > 0x7FFF || frame.image.h > 0x7FFF) {
		throw KitError("a frame of " + std::to_string(frame.image.w) + "x" + std::to_string(frame.image.h) +
			" pixels does not fit the signed 16-bit sizes of its header");
	}
	const std::vector<uint8_t> img = encodeFrameImage(frame.image);
	ByteWriter out;
	out.sizedBlock(compressLzss(img.data(), img.size()), "frame data");
	out.s16(frame.nextFrame);
	out.s16(frame.image.w);
	out.s16(frame.image.h);
	out.s16(frame.xPos);
	out.s16(frame.yPos);
	return out.bytes;
}

std::vector<uint8_t> writeSpr(const SpriteSet &set) {
	ByteWriter out;
	out.u16(kSprSignature);
	for (const Motion &m : set.motions) {
		// The reader stops at the first count of 0, so the motions after an empty one would be
		// lost.
		if (m.frames.empty()) {
			throw KitError("a motion without frames cannot be stored: a frame count of 0 ends the file");
		}
		out.u16((unsigned)m.frames.size());
		for (const Frame &f : m.frames) {
			out.append(writeFrameRecord(f));
		}
	}
	out.u16(0);
	return out.bytes;
}

bool saveSpr(const std::string &path, const SpriteSet &set, std::string *err) {
	return saveBytes(path, writeSpr(set), err);
}

SprFile readSprFile(const uint8_t *data, size_t size) {
	ByteReader in(data, size);
	SprFile file;
	file.signature = in.u16("signature");
	for (;;) {
		const uint16_t count = in.u16("frame count");
		if (count == 0) {
			break;
		}
		std::vector<FrameRecord> motion;
		for (uint16_t i = 0; i < count; ++i) {
			FrameRecord r;
			r.len = in.u16("frame data size");
			r.data = in.bytes(r.len, "frame data");
			r.num = in.s16("frame header");
			r.w = in.s16("frame header");
			r.h = in.s16("frame header");
			r.xPos = in.s16("frame header");
			r.yPos = in.s16("frame header");
			// A motion is added to the file only after its last frame, so file.motions.size() is
			// still the index of the one being read.
			const std::string name = frameName(file.motions.size(), i);
			const std::vector<uint8_t> expanded = expand(r.data.data(), r.data.size(), name);
			r.expandedSize = expanded.size();
			size_t used = 0;
			r.image = decodeFrameImage(expanded.data(), expanded.size(), &used);
			// The stream must hold one image and nothing after it. A 10x5 image takes 4 + 50 = 54
			// bytes, so a stream that expands to 60 throws.
			if (used != expanded.size()) {
				throw KitError(name + ": expands to " + std::to_string(expanded.size()) +
					" bytes, more than its one image of " + std::to_string(used));
			}
			motion.push_back(r);
		}
		file.motions.push_back(motion);
	}
	return file;
}

SpriteSet spriteSetOf(const SprFile &file) {
	SpriteSet set;
	for (size_t m = 0; m < file.motions.size(); ++m) {
		Motion motion;
		for (size_t i = 0; i < file.motions[m].size(); ++i) {
			const FrameRecord &r = file.motions[m][i];
			// A Frame has no header size of its own, and writeFrameRecord takes it from the image,
			// so a mismatch let through here would vanish on saving.
			if (r.w != r.image.w || r.h != r.image.h) {
				throw KitError(frameName(m, i) + ": header says " + std::to_string(r.w) + "x" + std::to_string(r.h) +
					", image is " + std::to_string(r.image.w) + "x" + std::to_string(r.image.h));
			}
			Frame f;
			f.image = r.image;
			f.nextFrame = r.num;
			f.xPos = r.xPos;
			f.yPos = r.yPos;
			motion.frames.push_back(f);
		}
		set.motions.push_back(motion);
	}
	return set;
}

std::vector<uint8_t> writePackedImages(const std::vector<Image> &chain) {
	std::vector<uint8_t> images;
	// Each encoded image carries its own size, which lets readImageChain split the joined bytes
	// without a count or offsets.
	for (const Image &img : chain) {
		const std::vector<uint8_t> one = encodeFrameImage(img);
		images.insert(images.end(), one.begin(), one.end());
	}
	ByteWriter out;
	out.u16(kPackedImagePrefix);
	out.append(compressLzss(images.data(), images.size()));
	return out.bytes;
}

bool savePackedImage(const std::string &path, const Image &img, std::string *err) {
	return saveBytes(path, writePackedImage(img), err);
}

std::vector<Image> readImageChain(const uint8_t *data, size_t size) {
	std::vector<Image> chain;
	size_t pos = 0;
	// Two 2x3 images take 10 bytes each, so pos goes 0, 10, 20 and the loop ends. Empty data gives
	// an empty chain.
	while (pos < size) {
		size_t used = 0;
		try {
			chain.push_back(decodeFrameImage(data + pos, size - pos, &used));
		} catch (const KitError &e) {
			throw KitError("image " + std::to_string(chain.size()) + " of the chain: " + e.what());
		}
		pos += used;
	}
	return chain;
}

std::vector<Image> readPackedImages(const uint8_t *data, size_t size) {
	// Without this test, size - 2 would wrap round to a huge unsigned length.
	if (size < 2) {
		throw KitError("a packed image file needs 2 bytes before its stream");
	}
	const std::vector<uint8_t> expanded = expand(data + 2, size - 2, "packed images");
	return readImageChain(expanded.data(), expanded.size());
}

bool saveIcon(const std::string &path, const Image &img, std::string *err) {
	return saveBytes(path, encodeFrameImage(img), err);
}

// Gathers problems instead of throwing, so one frame can be listed both for its size and for its
// successor.
std::vector<std::string> spriteSetProblems(const SpriteSet &set, const std::string &fileName) {
	std::vector<std::string> problems;
	for (size_t m = 0; m < set.motions.size(); ++m) {
		const std::vector<Frame> &frames = set.motions[m].frames;
		if (frames.empty()) {
			problems.push_back("motion " + std::to_string(m + 1) + " has no frames");
		}
		for (size_t i = 0; i < frames.size(); ++i) {
			const Frame &f = frames[i];
			const std::string name = (!fileName.empty() && f.sourceLine ? fileName + ":" + std::to_string(f.sourceLine) + ": " : "") + frameName(m, i);
			// Four bytes of size precede one byte per pixel: 320x200 gives 64004 and fits, 256x256
			// gives 65540 and is reported.
			const size_t expanded = 4 + (size_t)f.image.w * f.image.h;
			if (f.image.w > 0x7FFF || f.image.h > 0x7FFF) {
				problems.push_back(name + " is wider or higher than the 32767 pixels its header can hold");
			} else if (expanded > kDecodeBufferSize) {
				problems.push_back(name + " expands to " + std::to_string(expanded) +
					" bytes, more than the engine's " + std::to_string((int)kDecodeBufferSize) + "-byte decode buffer");
			}
			// A motion of 3 frames accepts 0, 1 and 2; a frame may name itself.
			if (f.nextFrame < 0 || (size_t)f.nextFrame >= frames.size()) {
				problems.push_back(name + " is followed by its NEXT " + std::to_string(f.nextFrame) +
					" (NEXT counts a motion's frames from 0), outside its motion of " + std::to_string(frames.size()) + " frames");
			}
		}
	}
	return problems;
}

} // namespace kit
