// Harnesses of the authoring kit's readers: its source texts, as qxkit
// builds files from them, and the game files, as qxkit info reads them.
#include <cstdio>
#include <string>
#include "harnesses.h"
#include "fuzz_world.h"
#include "kit/kit.h"

namespace {

const std::string kAnimationsDir = QX_FUZZ_SOURCE_DIR "/game/animations";
const std::string kCommonDir = QX_FUZZ_SOURCE_DIR "/game/common";

// What qxkit does with a source: its problems are listed, and a source
// without any is written out.
void buildSource(int selector, const std::string &text) {
	switch (selector) {
	case 0: {
		const kit::SpriteSet set = kit::parseSpriteSource(text, "fuzz.spr.txt", kAnimationsDir);
		if (kit::spriteSetProblems(set).empty()) {
			kit::writeSpr(set);
		}
		break;
	}
	case 1: {
		const kit::Animation anim = kit::parseAnimationSource(text, "fuzz.mov.txt", kAnimationsDir);
		if (kit::animationProblems(anim).empty()) {
			kit::writeMov(anim);
		}
		break;
	}
	case 2: {
		const kit::CommonFiles files = kit::parseCommonSource(text, "fuzz.txt", kCommonDir);
		if (kit::commonFilesProblems(files).empty()) {
			kit::writeCommonSpr(files.images, files.demo);
		}
		break;
	}
	default: {
		std::vector<uint8_t> block;
		std::string err, listing;
		if (kit::assembleScript(text, "fuzz.qxs", block, err)) {
			kit::disassembleScript(block.data(), block.size(), listing, err);
		}
		break;
	}
	}
}

} // namespace

void fuzzKitSource(const uint8_t *data, size_t size) {
	if (size == 0) {
		return;
	}
	const std::string text((const char *)data + 1, size - 1);
	try {
		buildSource(data[0] % 4, text);
	} catch (const kit::KitError &e) {
		// The author's mistake, named with its line, as qxkit says it.
		fprintf(stderr, "%s\n", e.what());
	}
}

void fuzzKitFile(const uint8_t *data, size_t size) {
	kit::detectFileKind(data, size);
	for (int kind = kit::kFileLzss; kind <= kit::kFileIcon; ++kind) {
		try {
			kit::describeFile(data, size, (kit::FileKind)kind);
		} catch (const kit::KitError &) {
			// Not a file of that kind: said in the message.
		}
	}
	std::string listing, err;
	kit::disassembleScript(data, size, listing, err);
}

// As a source names it: read as a picture (wgp, bmp, the bag picture), then
// as the image of a frame, and written out as both.
void fuzzKitPng(const uint8_t *data, size_t size) {
	FuzzWorld &w = FuzzWorld::instance();
	w.putFile("fuzz.png", data, size);
	const std::string path = w.dataDir() + "/../fuzz.png";
	try {
		const kit::Picture pic = kit::readPng(path);
		if ((size_t)pic.w * pic.h <= kit::kDecodeBufferSize) {
			kit::writeWgp(pic);
			const kit::Image img = kit::loadImageSpec(path, "");
			kit::encodeFrameImage(img);
		}
	} catch (const kit::KitError &e) {
		fprintf(stderr, "%s\n", e.what());
	}
}
