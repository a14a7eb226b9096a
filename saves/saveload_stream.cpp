#include <cstring>
#include "saveload.h"
#include "files/file.h"

void SaveLoadStream::readBytes(void *ptr, uint32 len) {
	const uint32 count = _saveOrLoadStream->read(ptr, len);
	checkCondition(count == len, "the game state file holds its whole layout");
}

void SaveLoadStream::writeBytes(const void *ptr, uint32 len) {
	// A short write is seen through the stream's flag once the file is complete.
	_saveOrLoadStream->write(ptr, len);
}

void SaveLoadStream::saveInt16(uint16 n) {
	uint8 b[2];
	WRITE_LE_UINT16(b, n);
	writeBytes(b, sizeof(b));
}

uint16 SaveLoadStream::loadInt16() {
	uint8 b[2];
	readBytes(b, sizeof(b));
	return READ_LE_UINT16(b);
}

void SaveLoadStream::saveInt32(uint32 n) {
	uint8 b[4];
	WRITE_LE_UINT32(b, n);
	writeBytes(b, sizeof(b));
}

uint32 SaveLoadStream::loadInt32() {
	uint8 b[4];
	readBytes(b, sizeof(b));
	return READ_LE_UINT32(b);
}

// The casts keep the bit pattern, so negative values survive: -1 is stored as FF FF and loads as
// -1.
void SaveLoadStream::saveOrLoadInt16(int16 *v) {
	if (loading()) {
		*v = (int16)loadInt16();
	} else {
		saveInt16((uint16)*v);
	}
}

void SaveLoadStream::saveOrLoadInt16s(int16 *const *fields, size_t count) {
	for (size_t i = 0; i < count; ++i) {
		saveOrLoadInt16(fields[i]);
	}
}

void SaveLoadStream::saveOrLoadByte(uint8 *b) {
	if (loading()) {
		readBytes(b, 1);
	} else {
		writeBytes(b, 1);
	}
}

// A len of 0 or more stores a fixed field of that many bytes, including whatever follows the
// text's zero. A negative len stores a 16-bit count and then the text: with -2 both take in the
// closing zero, with -1 neither does. The capacity matters only for counted texts.
void SaveLoadStream::saveOrLoadStr(char *s, int len, int capacity) {
	if (len >= 0) {
		if (loading()) {
			readBytes(s, len);
			checkCondition(memchr(s, 0, len) != 0, "a stored name ends within its field");
		} else {
			writeBytes(s, len);
		}
		return;
	}
	const bool withZero = (len == -2);
	if (loading()) {
		// The count is read unsigned, so only an upper bound is needed. One that includes the zero
		// may fill the buffer; one without it must leave a byte for the zero set below.
		const int n = loadInt16();
		if (withZero) {
			checkCondition(n <= capacity, "a stored text count <= its buffer");
		} else {
			checkCondition(n < capacity, "a stored text count < its buffer");
		}
		readBytes(s, n);
		if (n < capacity) {
			s[n] = 0;
		} else {
			// The count takes in the text's own zero, which must then be its last byte.
			checkCondition(s[capacity - 1] == 0, "a stored text ends with its zero byte");
		}
	} else {
		// A buffer without a zero is cut short by one byte, so that the text
		// and its zero always fit the buffer it loads back into.
		const int n = (int)strnlen(s, capacity - 1);
		// For "abc", -2 writes the count 4 and four bytes, -1 the count 3 and three bytes.
		saveInt16((uint16)(withZero ? n + 1 : n));
		writeBytes(s, n);
		if (withZero) {
			const uint8 zero = 0;
			writeBytes(&zero, 1);
		}
	}
}

// A loaded count lies between 0 and 65535, so comparing it with max is enough to keep it within a
// table of max entries.
void SaveLoadStream::saveOrLoadCount(int *count, int max, const char *checkText) {
	if (loading()) {
		*count = loadInt16();
		checkCondition(*count <= max, checkText);
	} else {
		saveInt16((uint16)*count);
	}
}

// Carries an int field as a signed 16-bit value; the copy back sign-extends it, so a stored -1 is
// -1 again.
void SaveLoadStream::saveOrLoadField(int *v) {
	int16 value = (int16)*v;
	saveOrLoadInt16(&value);
	*v = value;
}

void SaveLoadStream::saveOrLoadObject(SceneObject *so) {
	// The order of this list is the order in the file, not a matter of taste.
	int16 *fields[] = {
		&so->xInit, &so->yInit, &so->x, &so->y, &so->xPrev, &so->yPrev,
		&so->zInit, &so->zPrev, &so->z, &so->frameNum, &so->frameNumPrev,
		&so->flipInit, &so->flip, &so->flipPrev, &so->motionNum, &so->motionInit,
		&so->motionNum1, &so->motionNum2, &so->motionFrameNum, &so->mode,
		&so->modeRndMul, &so->statePrev, &so->state
	};
	saveOrLoadInt16s(fields, ARRAYSIZE(fields));
	saveOrLoadStr(so->name, sizeof(so->name), sizeof(so->name));
	saveOrLoadStr(so->className, sizeof(so->className), sizeof(so->className));
	for (int i = 0; i < 10; ++i) {
		saveOrLoadInt16(&so->varsTable[i]);
	}
}

// Not the order of the animation files.
void SaveLoadStream::saveOrLoadBox(Box *box) {
	// A box takes 15 bytes: seven 16-bit values and the single byte of its state.
	saveOrLoadInt16(&box->x1);
	saveOrLoadInt16(&box->x2);
	saveOrLoadInt16(&box->y1);
	saveOrLoadInt16(&box->y2);
	saveOrLoadByte(&box->state);
	saveOrLoadInt16(&box->z);
	saveOrLoadInt16(&box->startColor);
	saveOrLoadInt16(&box->endColor);
}

void SaveLoadStream::saveOrLoadStatus(SceneObjectStatus *sos) {
	int16 *fields[] = { &sos->x, &sos->y, &sos->z, &sos->motionNum, &sos->frameNum, &sos->flip };
	saveOrLoadInt16s(fields, ARRAYSIZE(fields));
}

void SaveLoadStream::saveOrLoadBag(SaveSlot *s) {
	// The size comes first because it bounds both the data and the offsets checked below.
	saveOrLoadCount(&s->bagDataSize, SaveSlot::kMaxBagDataSize, "stored bag data size < 65535");
	if (loading()) {
		readBytes(s->bagData, s->bagDataSize);
	} else {
		writeBytes(s->bagData, s->bagDataSize);
	}
	saveOrLoadCount(&s->bagObjectsCount, Game::NUM_BAG_OBJECTS, "stored bag objects count <= NUM_BAG_OBJECTS");
	for (int i = 0; i < s->bagObjectsCount; ++i) {
		saveOrLoadCount(&s->bagOffsets[i], s->bagDataSize, "a stored bag object offset <= the bag data size");
		saveOrLoadStr(s->bagNames[i], SaveSlot::kNameSize, SaveSlot::kNameSize);
		// Each object's icon runs from its offset to the next one's.
		checkCondition(i == 0 || s->bagOffsets[i - 1] <= s->bagOffsets[i], "stored bag object offsets in bag order");
	}
}

void SaveLoadStream::saveOrLoadSlot(SaveSlot *s) {
	saveOrLoadCount(&s->defaultVarsCount, Game::NUM_VARS, "stored variables count <= NUM_VARS");
	for (int i = 0; i < s->defaultVarsCount; ++i) {
		saveOrLoadInt16(&s->defaultVarsTable[i]);
	}
	saveOrLoadStr(s->sceneName, -2, sizeof(s->sceneName));

	saveOrLoadCount(&s->objectsCount, Game::NUM_SCENE_OBJECTS, "stored objects count <= NUM_SCENE_OBJECTS");
	// The scene switch refuses a scene without objects: such a slot could only end the game.
	if (loading()) {
		checkCondition(s->objectsCount != 0, "stored objects count != 0");
	}
	for (int i = 0; i < s->objectsCount; ++i) {
		saveOrLoadObject(&s->objects[i]);
	}

	saveOrLoadCount(&s->boxesCountCount, Game::NUM_BOXES, "stored box sets count <= NUM_BOXES");
	for (int i = 0; i < s->boxesCountCount; ++i) {
		saveOrLoadCount(&s->boxesCountTable[i], SaveSlot::kBoxesPerSet, "a stored box set count <= 10");
	}
	int boxesCount = s->boxSetsCount * SaveSlot::kBoxesPerSet;
	saveOrLoadCount(&boxesCount, Game::NUM_BOXES * SaveSlot::kBoxesPerSet, "stored boxes count <= 200");
	checkCondition(boxesCount % SaveSlot::kBoxesPerSet == 0, "stored boxes count % 10 == 0");
	s->boxSetsCount = boxesCount / SaveSlot::kBoxesPerSet;
	for (int i = 0; i < s->boxSetsCount; ++i) {
		for (int j = 0; j < SaveSlot::kBoxesPerSet; ++j) {
			saveOrLoadBox(&s->boxes[i][j]);
		}
	}
	// Every test of a box requires its corners in order; drawing alone
	// would clip anything. Boxes beyond a set's count are not in play.
	if (loading()) {
		for (int i = 0; i < s->boxSetsCount && i < s->boxesCountCount; ++i) {
			for (int j = 0; j < s->boxesCountTable[i]; ++j) {
				const Box &b = s->boxes[i][j];
				checkCondition(b.x1 <= b.x2 && b.y1 <= b.y2, "a stored box has x1 <= x2 && y1 <= y2");
			}
		}
	}

	saveOrLoadCount(&s->varsCount, Game::NUM_VARS, "stored variables count <= NUM_VARS");
	for (int i = 0; i < s->varsCount; ++i) {
		saveOrLoadInt16(&s->varsTable[i]);
	}

	saveOrLoadCount(&s->statusCount, Game::NUM_SCENE_OBJECT_STATUS, "stored statuses count <= NUM_SCENE_OBJECT_STATUS");
	for (int i = 0; i < s->statusCount; ++i) {
		saveOrLoadStatus(&s->statuses[i]);
	}

	saveOrLoadField(&s->bagPosX);
	saveOrLoadField(&s->bagPosY);
	// The selected object's frame, no larger than the screen, shows at
	// least a pixel from any position closer than a screen's width and
	// height to the screen's corner; farther, it could never be seen.
	if (loading()) {
		checkCondition(s->bagPosX > -kGameScreenWidth && s->bagPosX < kGameScreenWidth
				&& s->bagPosY > -kGameScreenHeight && s->bagPosY < kGameScreenHeight,
			"a stored bag position within a screen of the screen");
	}
	saveOrLoadField(&s->currentBagObject);
	saveOrLoadBag(s);
	saveOrLoadField(&s->currentBagAction);

	// The track is stored twice; a load keeps the second copy.
	if (loading()) {
		loadInt32();
		s->musicTrack = loadInt32();
	} else {
		saveInt32(s->musicTrack);
		saveInt32(s->musicTrack);
	}
	saveOrLoadStr(s->musicName, -1, sizeof(s->musicName));

	if (loading()) {
		uint8 extra;
		checkCondition(_saveOrLoadStream->read(&extra, 1) == 0, "the game state file ends with its layout");
	}
}
