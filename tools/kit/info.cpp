/*
 * Works out what kind of data file a block of bytes is and writes a readable summary of it.
 * detectFileKind looks only at signatures and exact sizes; describeFile then hands the bytes to
 * the describe function for the kind, which parses them with the kit's own reader and adds lines
 * to one Text. The two steps are separate, so a caller can name a kind itself through
 * fileKindFromName. Damage found while parsing is thrown, and the lines gathered so far are
 * dropped with the Text.
 */
#include "kit/info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/animation.h"
#include "kit/bytes.h"
#include "kit/common.h"
#include "kit/lzss.h"
#include "kit/picture.h"
#include "kit/sprite.h"
#include "resources/decoder.h"

namespace kit {

namespace {

struct NamedKind {
	FileKind kind;
	const char *name;
};

// Serves both directions of the name lookup. kFileUnknown has no entry, so its name comes from the
// fallback in fileKindName and no name can select it.
const NamedKind kKindNames[] = {
	{ kFileLzss, "lzss" },
	{ kFileWgp, "wgp" },
	{ kFileBmp, "bmp" },
	{ kFileSpr, "spr" },
	{ kFileMov, "mov" },
	{ kFilePacked, "packed" },
	{ kFileIcon, "icon" },
};

class Text {
public:
	// The format attribute counts the hidden this as argument 1, hence 2 and 3. A line is cut at
	// 1023 characters; the newline is added afterwards, so a cut line still ends properly.
	void line(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
		char buf[1024];
		va_list va;
		va_start(va, fmt);
		vsnprintf(buf, sizeof(buf), fmt, va);
		va_end(va);
		_s += buf;
		_s += '\n';
	}
	const std::string &str() const { return _s; }

private:
	std::string _s;
};

// True only when the stream fills the bytes exactly: an 8-byte header plus 16 bytes for each
// paragraph, so 3 paragraphs need 56 bytes. The 64-bit product cannot wrap, and inputSize is read
// only after the header was accepted.
bool isWholeStream(const uint8_t *data, size_t size) {
	uint32_t outputSize, inputSize;
	return size <= 0xFFFFFFFFu && lzssStreamHeader(data, (uint32_t)size, &outputSize, &inputSize) &&
		size == 8 + 16 * (uint64_t)inputSize;
}

// An icon has no signature, so its size must agree exactly with its two side fields: 32x32 pixels
// need 1028 bytes. The length test comes first because the fields take four bytes.
bool isIcon(const uint8_t *data, size_t size) {
	return size >= 4 && size == 4 + (size_t)(READ_LE_UINT16(data) + 1) * (READ_LE_UINT16(data + 2) + 1);
}

// decompressLzss reports failure as std::runtime_error, while describeFile promises its callers a
// KitError.
std::vector<uint8_t> expand(const uint8_t *data, size_t size) {
	try {
		return decompressLzss(data, size);
	} catch (const std::runtime_error &e) {
		throw KitError(e.what());
	}
}

void describeLzss(Text &t, const uint8_t *data, size_t size) {
	uint32_t outputSize = 0, inputSize = 0;
	if (!lzssStreamHeader(data, (uint32_t)size, &outputSize, &inputSize)) {
		throw KitError("not a whole LZSS stream: the header announces more bytes than there are");
	}
	t.line("LZSS stream, %zu bytes", size);
	t.line("  output size %u bytes", outputSize);
	// A block is 4096 bytes, or 256 paragraphs, and the last may be shorter, so the count rounds
	// up: 257 paragraphs make 2 blocks.
	t.line("  input size %u paragraphs (%u bytes), %u blocks", inputSize, inputSize * 16, (inputSize + 255) / 256);
	// Decodes the whole stream, so damage behind a good header is found here too.
	t.line("  expands to %zu bytes", expand(data, size).size());
}

void describePicture(Text &t, const uint8_t *data, size_t size) {
	const PictureFile f = readPictureFile(data, size);
	const Picture &pic = f.picture;
	// dataSize means the decoded length for a WGP picture but the header's own size field for a
	// BMP, hence the two labels.
	if (f.signature == kWgpSignature) {
		t.line("WGP picture, %zu bytes", size);
		t.line("  chunks %zu, decoded %zu bytes", f.chunkSizes.size(), f.dataSize);
		for (size_t i = 0; i < f.chunkSizes.size(); ++i) {
			t.line("    chunk %zu: %zu bytes", i, f.chunkSizes[i]);
		}
	} else {
		t.line("BMP picture, %zu bytes", size);
		t.line("  file size field %zu bytes", f.dataSize);
	}
	t.line("  %dx%d pixels, %d bits a pixel, pitch %d", pic.w, pic.h, f.bitCount, picturePitch(pic.w));
	bool used[256] = {};
	int usedCount = 0;
	for (uint8_t p : pic.pixels) {
		if (!used[p]) {
			used[p] = true;
			++usedCount;
		}
	}
	t.line("  palette indexes used: %d", usedCount);
}

void describeImage(Text &t, const char *indent, size_t index, const Image &img) {
	// The 4 is the two 16-bit side fields, so this is the length of the image as stored, not just
	// its pixels.
	t.line("%simage %zu: %dx%d pixels, %zu bytes", indent, index, img.w, img.h, 4 + img.pixels.size());
}

void describeSpr(Text &t, const uint8_t *data, size_t size) {
	const SprFile f = readSprFile(data, size);
	// Counted ahead because the total is printed before the motions are listed.
	size_t frames = 0;
	for (const auto &m : f.motions) {
		frames += m.size();
	}
	t.line("SPR sprite set, %zu bytes", size);
	t.line("  signature 0x%04X", f.signature);
	t.line("  motions %zu, frames %zu", f.motions.size(), frames);
	for (size_t m = 0; m < f.motions.size(); ++m) {
		t.line("  motion %zu: %zu frames", m, f.motions[m].size());
		for (size_t i = 0; i < f.motions[m].size(); ++i) {
			const FrameRecord &r = f.motions[m][i];
			t.line("    frame %zu: %dx%d anchor %d,%d next %d, %u bytes packed, %zu expanded", i, r.w, r.h, r.xPos, r.yPos, r.num, r.len, r.expandedSize);
		}
	}
}

// Each case needs the tag to hold the words it prints; only the second word of a mode is optional.
// A var tag with words 3 and 7 gives "var 3 = 7", and a tag without a case is shown by its number.
std::string tagText(const MovTag &tag) {
	const auto word = [&](size_t i) { return std::to_string(tag.words[i]); };
	switch (tag.tag) {
	case kObjectTagClass:
		return "class '" + tag.text + "'";
	case kObjectTagMode:
		return "mode " + word(0) + (tag.words.size() > 1 ? " random multiplier " + word(1) : "");
	case kObjectTagPosition:
		return "position " + word(0) + " " + word(1);
	case kObjectTagZ:
		return "z " + word(0);
	case kObjectTagFlip:
		return "flip " + word(0);
	case kObjectTagFrame:
		return "frame " + word(0);
	case kObjectTagMotion:
		return "motion " + word(0);
	case kObjectTagVar:
		return "var " + word(0) + " = " + word(1);
	}
	return "tag " + std::to_string(tag.tag);
}

void describeMov(Text &t, const uint8_t *data, size_t size) {
	const MovFile f = readMovFile(data, size);
	t.line("MOV animation file, %zu bytes", size);
	t.line("  signature 0x%04X", f.signature);
	t.line("  sprite set '%s'", f.sprName.c_str());
	t.line("  picture '%s'", f.wgpName.c_str());
	t.line("  speed %u ms", f.speed);
	std::string sections;
	for (uint16_t s : f.sectionTypes) {
		sections += " " + std::to_string(s);
	}
	t.line("  sections:%s", sections.c_str());
	t.line("  sounds %zu", f.sounds.size());
	for (size_t i = 0; i < f.sounds.size(); ++i) {
		t.line("    sound %zu: '%s'", i, f.sounds[i].c_str());
	}
	t.line("  boxes %zu", f.boxes.size());
	for (const MovBox &b : f.boxes) {
		t.line("    set %u state %u: %d,%d to %d,%d", b.set, b.state, b.x1, b.y1, b.x2, b.y2);
	}
	t.line("  objects %zu", f.objects.size());
	for (const MovObjectRecord &o : f.objects) {
		std::string tags;
		for (const MovTag &tag : o.tags) {
			// The comma goes in front because the tags follow the object's name; an object without
			// tags prints its name alone.
			tags += ", " + tagText(tag);
		}
		t.line("    '%s'%s", o.name.c_str(), tags.c_str());
	}
	for (uint16_t m : f.motionOffsets) {
		t.line("  motion-number offset %u", m);
	}
	std::string statements;
	// A script whose statements cannot be counted does not end the summary: the reason takes the
	// place of the count, and everything else about the file is still shown.
	try {
		statements = "statements " + std::to_string(countScriptStatements(f.script.data(), f.script.size()));
	} catch (const KitError &e) {
		statements = std::string("statements unreadable: ") + e.what();
	}
	t.line("  script %zu bytes, %s", f.script.size(), statements.c_str());
	if (f.trailingBytes) {
		t.line("  %zu bytes after the script, never read", f.trailingBytes);
	}
}

void describePacked(Text &t, const uint8_t *data, size_t size) {
	const std::vector<Image> chain = readPackedImages(data, size);
	t.line("packed image file, %zu bytes", size);
	// The stream starts after the two prefix bytes, and its first four bytes are its output size.
	t.line("  prefix 0x%04X, stream expands to %u bytes", READ_LE_UINT16(data), READ_LE_UINT32(data + 2));
	// The common chains are recognised by their number of images alone, not by content.
	if (chain.size() == kCommonChainFull) {
		t.line("  images %zu: the common image chain of the full version", chain.size());
	} else if (chain.size() == kCommonChainDemo) {
		t.line("  images %zu: the common image chain of the demo", chain.size());
	} else {
		t.line("  images %zu", chain.size());
	}
	for (size_t i = 0; i < chain.size(); ++i) {
		describeImage(t, "    ", i, chain[i]);
	}
}

void describeIcon(Text &t, const uint8_t *data, size_t size) {
	size_t used = 0;
	const Image img = decodeFrameImage(data, size, &used);
	t.line("icon image, %zu bytes", size);
	describeImage(t, "  ", 0, img);
	// Detection accepts an icon only at its exact size, so this line can appear only when the
	// caller chose the kind.
	if (used != size) {
		t.line("  %zu bytes after the image", size - used);
	}
}

} // namespace

// The order decides: a signature wins over the size tests, and the icon test comes before the bare
// stream. Input under four bytes without a signature ends as kFileUnknown.
FileKind detectFileKind(const uint8_t *data, size_t size) {
	if (size >= 2) {
		switch (READ_LE_UINT16(data)) {
		case kWgpSignature:
			return kFileWgp;
		case kBmpSignature:
			return kFileBmp;
		case kSprSignature:
			return kFileSpr;
		case kMovSignature:
			return kFileMov;
		case kPackedImagePrefix:
			// The prefix alone is not enough. Without exactly one whole stream behind it, the
			// bytes go on to the icon and bare stream tests.
			if (isWholeStream(data + 2, size - 2)) {
				return kFilePacked;
			}
			break;
		}
	}
	if (isIcon(data, size)) {
		return kFileIcon;
	}
	if (isWholeStream(data, size)) {
		return kFileLzss;
	}
	return kFileUnknown;
}

const char *fileKindName(FileKind kind) {
	for (const NamedKind &k : kKindNames) {
		if (k.kind == kind) {
			return k.name;
		}
	}
	return "unknown";
}

// Names must match exactly, including case; kind is left untouched when the result is false.
bool fileKindFromName(const std::string &name, FileKind &kind) {
	for (const NamedKind &k : kKindNames) {
		if (name == k.name) {
			kind = k.kind;
			return true;
		}
	}
	return false;
}

// The kind is taken as given and not detected again. A new kind needs a case here, an entry in
// kKindNames and a test in detectFileKind.
std::string describeFile(const uint8_t *data, size_t size, FileKind kind) {
	Text t;
	switch (kind) {
	case kFileLzss:
		describeLzss(t, data, size);
		break;
	// Both kinds share one function, which picks its heading by the signature read from the file,
	// not by the kind asked for.
	case kFileWgp:
	case kFileBmp:
		describePicture(t, data, size);
		break;
	case kFileSpr:
		describeSpr(t, data, size);
		break;
	case kFileMov:
		describeMov(t, data, size);
		break;
	case kFilePacked:
		describePacked(t, data, size);
		break;
	case kFileIcon:
		describeIcon(t, data, size);
		break;
	case kFileUnknown:
		throw KitError("not a file kind the kit knows (name one with --as)");
	}
	return t.str();
}

} // namespace kit
