// Save slots, private to saves/: the slot file's layout, described once for
// both directions, and the record a slot is read into before it reaches the game.
#ifndef QX_SAVELOAD_H
#define QX_SAVELOAD_H

#include "engine/game.h"

struct File;

enum {
	kSlotFileNameSize = 512
};

// "<savePath>/corvane.NNN<suffix>"; false when the name does not fit: a
// shortened name would be another file.
bool makeSlotFileName(char *dst, const char *savePath, int slot, const char *suffix);

enum SaveLoadMode {
	kSaveMode = 0,
	kLoadMode = 1
};

// Everything a slot file holds, as stored. A slot is read whole into one of
// these and checked before any of it reaches the game, so that a damaged
// file changes nothing. The counts are the ones stored before each table:
// a file may hold fewer entries than the game's tables, never more.
struct SaveSlot {
	enum {
		kBoxesPerSet = 10,
		// The bag's data total is stored in 16 bits and must stay below 65535.
		kMaxBagDataSize = 65534,
		kSceneNameSize = 128,
		kMusicNameSize = 40,
		kNameSize = 20
	};

	int defaultVarsCount;
	int16 defaultVarsTable[Game::NUM_VARS];
	char sceneName[kSceneNameSize];
	int objectsCount;
	SceneObject objects[Game::NUM_SCENE_OBJECTS];
	int boxesCountCount;
	int boxesCountTable[Game::NUM_BOXES];
	int boxSetsCount;
	Box boxes[Game::NUM_BOXES][kBoxesPerSet];
	int varsCount;
	int16 varsTable[Game::NUM_VARS];
	int statusCount;
	SceneObjectStatus statuses[Game::NUM_SCENE_OBJECT_STATUS];
	int bagPosX, bagPosY;
	int currentBagObject;
	// The bag: the icons concatenated in bag order, and where each begins.
	int bagDataSize;
	uint8 bagData[kMaxBagDataSize];
	int bagObjectsCount;
	int bagOffsets[Game::NUM_BAG_OBJECTS];
	char bagNames[Game::NUM_BAG_OBJECTS][kNameSize];
	int currentBagAction;
	uint32 musicTrack;
	char musicName[kMusicNameSize];

	// Takes the game's state as a slot stores it. A state the layout cannot
	// hold (a scene name with a directory part, a bag of 65535 bytes or more)
	// is reported and unwinds (CheckFailure).
	void capture(const Game *g);
	// Concatenates the icons of the bag, each object's offset running from 0.
	void save_bagObjects(const BagObject *bo, int count);
	// What the first pass restores: the variables the scene was entered
	// with, and the name of the scene to switch to.
	void applyFirstPass(Game *g) const;
	// Cuts the bag's block into one block per object: icons[i] of sizes[i]
	// bytes (null for an empty icon). False, with nothing kept, when out of memory.
	bool load_bagObjects(uint8 **icons, uint32 *sizes) const;
	// The whole slot over the scene that has just been loaded; the bag
	// objects take the icons of load_bagObjects, which they then own.
	void applySecondPass(Game *g, uint8 *const *icons, const uint32 *sizes) const;
};

// What a file of the save directory holds, written into the open file.
// False, or a failed check (CheckFailure), when it cannot be written.
struct SaveFileWriter {
	virtual ~SaveFileWriter() {}
	virtual bool write(File *f) const = 0;
};

// Puts a file of the save directory in place whole or not at all: written
// beside it as path + ".tmp", flushed to the card, renamed over path, and
// the directory flushed. True only once all of that is done: a power cut
// after it leaves the new file. On false the old file is still in place,
// unless only the directory's flush failed: the new file then takes its
// place, but a power cut may still bring the old one back.
bool replaceSaveFile(const char *path, const SaveFileWriter &writer);

// Reads or writes one slot file. In save mode every routine writes the
// value it is given; in load mode it reads the value back into the same
// place, so that one description of the layout serves both directions.
// In load mode a file that ends early or breaks the layout's limits is
// reported and unwinds (CheckFailure) before anything outside the slot
// record has changed.
struct SaveLoadStream {
	File *_saveOrLoadStream;
	SaveLoadMode _saveOrLoadMode;

	SaveLoadStream(File *f, SaveLoadMode mode) : _saveOrLoadStream(f), _saveOrLoadMode(mode) {}

	// The whole layout, in file order; in load mode, nothing may follow it.
	void saveOrLoadSlot(SaveSlot *s);

	void saveOrLoadInt16(int16 *v);
	// The fields in the order given.
	void saveOrLoadInt16s(int16 *const *fields, size_t count);
	void saveOrLoadByte(uint8 *b);
	// len >= 0: exactly len bytes, no count. len -1: a count n = the text's
	// length, then the n bytes. len -2: a count n = length + 1, then the n
	// bytes with the zero. Loading puts a zero after a counted text, which
	// must fit `capacity` bytes with it; a fixed-length field must hold a
	// zero within its bytes.
	void saveOrLoadStr(char *s, int len, int capacity);
	void saveInt16(uint16 n);
	// 0 to 65535.
	uint16 loadInt16();
	void saveInt32(uint32 n);
	uint32 loadInt32();

	// A count, stored in 16 bits; on load it must not exceed max.
	void saveOrLoadCount(int *count, int max, const char *checkText);
	// A 32-bit field stored in 16 bits; it loads back with its signed
	// meaning, so that -1 (no bag object selected) stays -1.
	void saveOrLoadField(int *v);

	void saveOrLoadObject(SceneObject *so);
	void saveOrLoadBox(Box *box);
	void saveOrLoadStatus(SceneObjectStatus *sos);
	void saveOrLoadBag(SaveSlot *s);

	void readBytes(void *ptr, uint32 len);
	void writeBytes(const void *ptr, uint32 len);
	bool loading() const {
		return _saveOrLoadMode == kLoadMode;
	}
};

#endif // QX_SAVELOAD_H
