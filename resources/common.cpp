// The images kept for the whole run: the game-over overlay, the bag picture
// and the chain of bag and status-display images.
#include <cstdlib>
#include <cstring>
#include "engine/game.h"
#include "resources/decoder.h"

static const char *kOverlayFileName = "..\\corvane.ovr";
static const char *kBagPictureFileName = "..\\corvane.wgp";
static const char *kStatusImagesFileName = "..\\corvane.spr";

enum {
	// The packed files hold two bytes that are never read before their stream.
	kPackedFileLeadSize = 2,
	kFrameImageHeaderSize = 4,
	kFullChainImages = 182,
	kDemoChainImages = 171
};

static void clearStatusImages(Game *g) {
	memset(g->_corvaneSprDataTable, 0, sizeof(g->_corvaneSprDataTable));
	memset(g->_lifeBarImageTable, 0, sizeof(g->_lifeBarImageTable));
	memset(g->_bagObjectAreaBlinkImageTable, 0, sizeof(g->_bagObjectAreaBlinkImageTable));
	memset(g->_weaponIconImageTable, 0, sizeof(g->_weaponIconImageTable));
	memset(g->_ammoIconImageTable, 0, sizeof(g->_ammoIconImageTable));
	g->_swordIconImage = 0;
	g->_iconBackgroundImage = 0;
	g->_lifeBarImage = 0;
	memset(g->_bagWeaponAreaBlinkImageTable, 0, sizeof(g->_bagWeaponAreaBlinkImageTable));
}

// The images come from the two work buffers: they must exist first.
void Game::loadCommonSprites() {
	CHECK(_tempDecodeBuffer != 0 && _bitmapBuffer0 != 0 && _bitmapBuffer2 != 0);
	// Loading again replaces what an earlier load kept.
	unloadCommonSprites();
	if (!_isDemo) {
		loadGameOverOverlay();
	}
	loadBagPicture();
	loadStatusImages();
}

void Game::unloadCommonSprites() {
	if (_corvaneOvrData) {
		free(_corvaneOvrData);
		_corvaneOvrData = 0;
	}
	_corvaneOvrDataSize = 0;
	if (_bagBackgroundImage.bits) {
		free(_bagBackgroundImage.bits);
	}
	memset(&_bagBackgroundImage, 0, sizeof(_bagBackgroundImage));
	if (_corvaneSprData) {
		free(_corvaneSprData);
		_corvaneSprData = 0;
	}
	// They pointed into the chain just freed.
	clearStatusImages(this);
}

void Game::loadGameOverOverlay() {
	uint32 size = 0;
	uint8 *data = 0;
	try {
		data = loadFile(kOverlayFileName, 0, &size, "the engine shows it as the banner of a lost game in the full version (the common files' overlay, qxkit common)");
	} catch (const CheckFailure &) {
		// Reported by loadFile. A missing file only leaves the picture out;
		// a block that could not be allocated ends the game.
		if (_fs.existFile(kOverlayFileName)) {
			throw;
		}
		return;
	}
	// Expanded once here, so that a damaged file is reported once and not on
	// every tick of a lost game.
	const uint32 lead = MIN(size, (uint32)kPackedFileLeadSize);
	if (!expandImage(data + lead, size - lead, "the game-over overlay")) {
		free(data);
		return;
	}
	_corvaneOvrData = data;
	_corvaneOvrDataSize = size;
}

void Game::loadBagPicture() {
	try {
		loadWGP(kBagPictureFileName, "the engine draws the bag panel on it (the common files' picture, qxkit common)");
	} catch (const CheckFailure &) {
		// Reported by the loader; without its picture the bag does not open.
		return;
	}
	// The scenes overwrite the bitmap buffers: the bag keeps rows of its own.
	const uint32 size = (uint32)(_bitmapBuffer1.h + 1) * _bitmapBuffer1.pitch;
	uint8 *bits = (uint8 *)malloc(size);
	if (!bits) {
		error("Unable to allocate bag bitmap buffer (%d bytes)", (int)size);
		throw CheckFailure{ "Unable to allocate bag bitmap buffer" };
	}
	memcpy(bits, _bitmapBuffer1.bits, size);
	_bagBackgroundImage = _bitmapBuffer1;
	_bagBackgroundImage.bits = bits;
}

void Game::loadStatusImages() {
	uint32 fileSize = kTempDecodeBufferSize;
	try {
		loadFile(kStatusImagesFileName, _tempDecodeBuffer, &fileSize, "the engine draws the bag and status images from it (the common files' groups, qxkit common)");
	} catch (const CheckFailure &) {
		// Missing, or larger than the decode buffer: reported by loadFile.
		return;
	}
	const uint32 lead = MIN(fileSize, (uint32)kPackedFileLeadSize);
	const uint8 *stream = _tempDecodeBuffer + lead;
	const uint32 streamSize = fileSize - lead;
	uint32 outputSize = 0, inputSize = 0;
	if (!lzssStreamHeader(stream, streamSize, &outputSize, &inputSize)) {
		error("'%s' is shorter than its stream header announces", kStatusImagesFileName);
		return;
	}
	// A damaged header would cost the block it announces, up to 4 GB.
	if (outputSize > lzssMaxOutputSize(inputSize)) {
		error("'%s' announces %u bytes, more than its stream can hold", kStatusImagesFileName, outputSize);
		return;
	}
	// Zeroed: a stream that ends before its announced size leaves zeros,
	// not whatever the allocator handed out, for the chain walk to find;
	// and a size a damaged header overstates costs no memory it never fills.
	_corvaneSprData = (uint8 *)calloc(outputSize ? outputSize : 1, 1);
	if (!_corvaneSprData) {
		error("Unable to allocate corvane.spr buffer (%u bytes)", outputSize);
		throw CheckFailure{ "Unable to allocate corvane.spr buffer" };
	}
	// A corrupt stream is reported by the decoder.
	if (decodeLzss(stream, streamSize, _corvaneSprData, outputSize) < 0 || !assignStatusImages(outputSize)) {
		free(_corvaneSprData);
		_corvaneSprData = 0;
	}
}

bool Game::assignStatusImages(uint32 size) {
	// The chain has no index: its order alone gives every image its role.
	uint8 **slots[kFullChainImages];
	int count = 0;
	const auto append = [&](uint8 **first, int n) {
		for (int i = 0; i < n; ++i) {
			slots[count++] = first + i;
		}
	};
	append(_corvaneSprDataTable, 3);
	for (int level = 0; level < 11; ++level) {
		append(_lifeBarImageTable[level], 12);
	}
	append(_bagObjectAreaBlinkImageTable, 10);
	append(_weaponIconImageTable, 14);
	for (int row = 0; row < 2; ++row) {
		append(_ammoIconImageTable[row], 5);
	}
	if (!_isDemo) {
		append(&_swordIconImage, 1);
	}
	append(&_iconBackgroundImage, 1);
	append(&_lifeBarImage, 1);
	if (!_isDemo) {
		append(_bagWeaponAreaBlinkImageTable, 10);
	}
	CHECK(count == (_isDemo ? kDemoChainImages : kFullChainImages));

	uint32 offset = 0;
	for (int i = 0; i < count; ++i) {
		const uint8 *image = _corvaneSprData + offset;
		const bool headerFits = size - offset >= kFrameImageHeaderSize;
		const uint64_t length = headerFits ? kFrameImageHeaderSize + (uint64_t)(READ_LE_UINT16(image) + 1) * (READ_LE_UINT16(image + 2) + 1) : 0;
		if (!headerFits || length > size - offset) {
			error("'%s' holds %d of the %d images of the %s version", kStatusImagesFileName, i, count, _isDemo ? "demo" : "full");
			clearStatusImages(this);
			return false;
		}
		*slots[i] = _corvaneSprData + offset;
		offset += (uint32)length;
	}
	return true;
}
