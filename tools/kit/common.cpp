/*
 * Translates between the bag and status images held by role in CommonImages and the flat chain
 * stored in corvane.spr. The group table and commonGroupImages together define the order, and
 * chainSlots walks them to give one pointer for each chain position. Writing copies the images out
 * through those pointers and reading assigns through them, so both directions and both versions
 * share a single definition of the layout. The rest saves the set of files, makes a sample set and
 * checks the limits.
 */
#include "kit/common.h"

#include <algorithm>

#include "kit/bytes.h"
#include "kit/picture.h"
#include "kit/sprite.h"

namespace kit {

namespace {

// The pointers lead into im, so they are good only while im stays where it is. In the demo a
// fullOnly group takes no positions and later groups move up: icon-background is image 170 of the
// full chain but 169 of the demo's.
std::vector<Image *> chainSlots(CommonImages &im, bool demo) {
	std::vector<Image *> slots;
	for (int g = 0; g < kCommonGroupCount; ++g) {
		if (demo && kCommonGroups[g].fullOnly) {
			continue;
		}
		Image *first = commonGroupImages(im, g);
		for (int i = 0; i < kCommonGroups[g].count; ++i) {
			slots.push_back(first + i);
		}
	}
	return slots;
}

} // namespace

// The order here is the order in the file, and it must match the pointer list in commonGroupImages
// entry for entry. The counts add up to 182, or 171 without the two fullOnly groups, which are the
// chain lengths commonImagesOf accepts.
const CommonGroup kCommonGroups[] = {
	{ "action-icons", 3, false },
	{ "life-bar", 11 * 12, false },
	{ "bag-object-area", 10, false },
	{ "weapon-icons", 14, false },
	{ "ammo-icons", 2 * 5, false },
	{ "sword-icon", 1, true },
	{ "icon-background", 1, false },
	{ "life-bar-panel", 1, false },
	{ "bag-weapon-area", 10, true },
};

const int kCommonGroupCount = sizeof(kCommonGroups) / sizeof(kCommonGroups[0]);

// A two-dimensional array is handed out as one run from its first element, so lifeBar[1][0] is
// image 12 of its group. The group number is not checked and must be below kCommonGroupCount.
Image *commonGroupImages(CommonImages &im, int group) {
	Image *const first[] = {
		im.actionIcons, &im.lifeBar[0][0], im.bagObjectArea, im.weaponIcons, &im.ammoIcons[0][0],
		&im.swordIcon, &im.iconBackground, &im.lifeBarPanel, im.bagWeaponArea,
	};
	return first[group];
}

std::vector<Image> commonChain(const CommonImages &images, bool demo) {
	std::vector<Image> chain;
	// The cast only lets chainSlots serve constant images too; they are copied here, never
	// changed.
	for (Image *img : chainSlots(const_cast<CommonImages &>(images), demo)) {
		chain.push_back(*img);
	}
	return chain;
}

CommonImages commonImagesOf(const std::vector<Image> &chain, bool *demo) {
	if (chain.size() != kCommonChainFull && chain.size() != kCommonChainDemo) {
		throw KitError("a common image chain has " + std::to_string((int)kCommonChainFull) + " images (full version) or " +
			std::to_string((int)kCommonChainDemo) + " (demo), not " + std::to_string(chain.size()));
	}
	// The length alone tells the versions apart. For a demo chain swordIcon and bagWeaponArea keep
	// their default state.
	const bool isDemo = chain.size() == kCommonChainDemo;
	if (demo) {
		*demo = isDemo;
	}
	CommonImages images;
	const std::vector<Image *> slots = chainSlots(images, isDemo);
	for (size_t i = 0; i < slots.size(); ++i) {
		*slots[i] = chain[i];
	}
	return images;
}

std::vector<uint8_t> writeCommonSpr(const CommonImages &images, bool demo) {
	return writePackedImages(commonChain(images, demo));
}

// The files are written one after another and the first failure ends the run, with err filled by
// saveBytes; files written before it stay.
bool saveCommonFiles(const std::string &dataDir, const CommonFiles &files, std::string *err) {
	if (!files.demo && !saveBytes(dataPath(dataDir, "..\\corvane.ovr"), writePackedImage(files.overlay), err)) {
		return false;
	}
	return saveBytes(dataPath(dataDir, "..\\corvane.wgp"), writeWgp(files.bagPicture), err) &&
		saveBytes(dataPath(dataDir, "..\\corvane.spr"), writeCommonSpr(files.images, files.demo), err);
}

CommonFiles sampleCommonFiles(bool demo) {
	CommonFiles files;
	files.demo = demo;
	Picture &pic = files.bagPicture;
	pic.w = 320;
	pic.h = 80;
	for (int i = 0; i < 256; ++i) {
		pic.palette[i].r = (uint8_t)i;
		pic.palette[i].g = (uint8_t)(255 - i);
		pic.palette[i].b = (uint8_t)(i * 7);
	}
	pic.pixels.assign((size_t)pic.w * pic.h, 0);
	for (int y = 0; y < pic.h; ++y) {
		for (int x = 0; x < pic.w; ++x) {
			// Blocks of 16 by 16 pixels in diagonal bands. The sum reaches at most 19 + 4, so
			// indices 1 to 24 are used and never index 0.
			pic.pixels[(size_t)y * pic.w + x] = (uint8_t)(1 + (x / 16 + y / 16) % 200);
		}
	}
	files.overlay = solidImage(454, 60, 250);

	CommonImages &im = files.images;
	const auto fill = [](Image *first, int n, int w, int h) {
		for (int i = 0; i < n; ++i) {
			first[i] = solidImage(w, h, 0);
		}
	};
	fill(im.actionIcons, 3, 22, 22);
	fill(&im.lifeBar[0][0], 11 * 12, 16, 6);
	fill(im.bagObjectArea, 10, 32, 40);
	fill(im.weaponIcons, 14, 16, 10);
	fill(&im.ammoIcons[0][0], 2 * 5, 10, 8);
	im.swordIcon = solidImage(16, 10, 0);
	im.iconBackground = solidImage(36, 44, 0);
	im.lifeBarPanel = solidImage(60, 30, 0);
	fill(im.bagWeaponArea, 10, 40, 30);
	const std::vector<Image *> slots = chainSlots(im, demo);
	for (size_t i = 0; i < slots.size(); ++i) {
		// Replaces the 0 the images were made with by the chain position plus one: 1 to 182, or 1
		// to 171 in the demo. The remainder keeps the colour within 1 to 255 should the chain
		// grow.
		std::fill(slots[i]->pixels.begin(), slots[i]->pixels.end(), (uint8_t)(1 + i % 255));
	}
	return files;
}

std::vector<std::string> commonFilesProblems(const CommonFiles &files) {
	std::vector<std::string> problems;
	const std::vector<Image> chain = commonChain(files.images, files.demo);
	for (size_t i = 0; i < chain.size(); ++i) {
		if (chain[i].w < 1 || chain[i].h < 1) {
			problems.push_back("image " + std::to_string(i) + " of the common chain is empty");
		}
	}
	// The chain is packed for measuring only when no image is empty, so an empty image hides a
	// size problem until it is mended.
	if (!problems.empty()) {
		return problems;
	}
	const size_t size = writePackedImages(chain).size();
	if (size > kDecodeBufferSize) {
		problems.push_back("corvane.spr would be " + std::to_string(size) + " bytes, more than the engine's " +
			std::to_string((int)kDecodeBufferSize) + "-byte buffer it is read into");
	}
	return problems;
}

} // namespace kit
