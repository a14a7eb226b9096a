#include <cstdlib>
#include <cstring>
#include "engine/game.h"

// The engine cannot run without these buffers: a failed allocation is
// reported and ends the game like a failed check.
void Game::allocateTables() {
	_tempDecodeBuffer = (uint8 *)malloc(kTempDecodeBufferSize);
	checkCondition(_tempDecodeBuffer != 0, "Unable to allocate temporary decode buffer (65535 bytes)");
	_bitmapBuffer0 = (uint8 *)malloc(kBitmapBufferDefaultSize);
	checkCondition(_bitmapBuffer0 != 0, "Unable to allocate bitmap buffer 0 (309288 bytes)");
	_bitmapBuffer2 = (uint8 *)malloc(kBitmapBufferDefaultSize);
	checkCondition(_bitmapBuffer2 != 0, "Unable to allocate bitmap buffer 2 (309288 bytes)");
}

void Game::deallocateTables() {
	if (_bitmapBuffer0) {
		free(_bitmapBuffer0);
		_bitmapBuffer0 = 0;
	}
	if (_bitmapBuffer2) {
		free(_bitmapBuffer2);
		_bitmapBuffer2 = 0;
	}
	if (_tempDecodeBuffer) {
		free(_tempDecodeBuffer);
		_tempDecodeBuffer = 0;
	}
	// The two views pointed into the buffers just freed.
	memset(&_bitmapBuffer1, 0, sizeof(_bitmapBuffer1));
	memset(&_bitmapBuffer3, 0, sizeof(_bitmapBuffer3));
}

uint8 *Game::loadFile(const char *fileName, uint8 *dst, uint32 *dstSize, const char *asker) {
	debug(DBG_RES, "Game::loadFile('%s')", fileName);
	FileHolder fp(_fs, fileName, asker);
	if (!fp.isOpen()) {
		// Reported by the lookup; every caller needs the file's contents.
		throw CheckFailure{ "Unable to open file" };
	}
	const uint32 size = fp->size();
	uint8 *buffer = dst;
	if (buffer) {
		checkCondition(dstSize != 0, "loadFile into a buffer needs its capacity");
		if (size > *dstSize) {
			error("File '%s' does not fit in its buffer (%d bytes, %d available)", fileName, (int)size, (int)*dstSize);
			throw CheckFailure{ "File does not fit in its buffer" };
		}
	} else {
		// malloc(0) may give null: an empty file still gets a block of its own.
		buffer = (uint8 *)malloc(size ? size : 1);
		if (!buffer) {
			error("Unable to allocate buffer for file loading (%d bytes)", (int)size);
			throw CheckFailure{ "Unable to allocate buffer for file loading" };
		}
	}
	fp->read(buffer, size);
	if (dstSize) {
		*dstSize = size;
	}
	return buffer;
}
