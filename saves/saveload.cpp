#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "saveload.h"
#include "files/file.h"

enum {
	kSlotFileNameSize = 512
};

static_assert(sizeof(SaveSlot::sceneName) == sizeof(Game::_currentSceneScn), "the scene name keeps its size");
static_assert(sizeof(SaveSlot::sceneName) == sizeof(Game::_tempTextBuffer), "the scene name keeps its size");
static_assert(sizeof(SaveSlot::musicName) == sizeof(Game::_musicName), "the music name keeps its size");
static_assert(sizeof(SaveSlot::bagNames[0]) == sizeof(BagObject::name), "bag names keep their size");

// False when the name does not fit: a shortened name would be another file.
static bool makeSlotFileName(char *dst, const char *savePath, int slot, const char *suffix) {
	const int len = snprintf(dst, kSlotFileNameSize, "%s/corvane.%03d%s", savePath, slot, suffix);
	return len > 0 && len < kSlotFileNameSize;
}

// A stream reports a full disk only when it is closed, so the file on disk
// is measured; it is then forced out of the cache, so that renaming it over
// the slot can never leave an empty slot behind after a power cut.
static bool isFileOnDisk(const char *path, uint32 size) {
	struct stat st;
	if (stat(path, &st) != 0 || (uint32)st.st_size != size) {
		return false;
	}
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	// A file system that cannot sync is no reason to refuse the save.
	const bool synced = fsync(fd) == 0 || errno == EINVAL;
	close(fd);
	return synced;
}

static bool writeSlotFile(SaveSlot *s, const char *path) {
	File f;
	if (!f.open(path, "wbe")) {
		return false;
	}
	SaveLoadStream stream(&f, kSaveMode);
	stream.saveOrLoadSlot(s);
	const uint32 size = f.tell();
	const bool written = !f.ioErr();
	f.close();
	return written && isFileOnDisk(path, size);
}

static void copyText(char *dst, const char *src) {
	memcpy(dst, src, strlen(src) + 1);
}

void SaveSlot::save_bagObjects(const BagObject *bo, int count) {
	CHECK(count >= 0 && count <= Game::NUM_BAG_OBJECTS);
	bagDataSize = 0;
	for (int i = 0; i < count; ++i) {
		checkCondition(bo[i].dataSize <= (uint32)(kMaxBagDataSize - bagDataSize), "saved bag data size < 65535");
		checkCondition(bo[i].data != 0 || bo[i].dataSize == 0, "a saved bag object holds its icon");
		bagOffsets[i] = bagDataSize;
		if (bo[i].dataSize != 0) {
			memcpy(bagData + bagDataSize, bo[i].data, bo[i].dataSize);
		}
		bagDataSize += (int)bo[i].dataSize;
		memcpy(bagNames[i], bo[i].name, kNameSize);
	}
	bagObjectsCount = count;
}

void SaveSlot::capture(const Game *g) {
	defaultVarsCount = Game::NUM_VARS;
	memcpy(defaultVarsTable, g->_defaultVarsTable, sizeof(defaultVarsTable));
	memcpy(sceneName, g->_currentSceneScn, sizeof(sceneName));
	CHECK(g->_sceneObjectsCount >= 0 && g->_sceneObjectsCount <= Game::NUM_SCENE_OBJECTS);
	objectsCount = g->_sceneObjectsCount;
	memcpy(objects, g->_sceneObjectsTable, sizeof(objects));
	boxesCountCount = Game::NUM_BOXES;
	memcpy(boxesCountTable, g->_boxesCountTable, sizeof(boxesCountTable));
	boxSetsCount = Game::NUM_BOXES;
	memcpy(boxes, g->_boxesTable, sizeof(boxes));
	varsCount = Game::NUM_VARS;
	memcpy(varsTable, g->_varsTable, sizeof(varsTable));
	// The whole table: its count is not kept up by the scripts.
	statusCount = Game::NUM_SCENE_OBJECT_STATUS;
	memcpy(statuses, g->_sceneObjectStatusTable, sizeof(statuses));
	bagPosX = g->_bagPosX;
	bagPosY = g->_bagPosY;
	currentBagObject = g->_currentBagObject;
	save_bagObjects(g->_bagObjectsTable, g->_bagObjectsCount);
	currentBagAction = g->_currentBagAction;
	musicTrack = (uint32)g->_musicTrack;
	memcpy(musicName, g->_musicName, sizeof(musicName));
}

void SaveSlot::applyFirstPass(Game *g) const {
	// The scene is entered again with the variables it had when it was first entered.
	memcpy(g->_varsTable, defaultVarsTable, defaultVarsCount * sizeof(int16));
	copyText(g->_tempTextBuffer, sceneName);
}

bool SaveSlot::load_bagObjects(uint8 **icons, uint32 *sizes) const {
	for (int i = 0; i < bagObjectsCount; ++i) {
		const int end = (i + 1 < bagObjectsCount) ? bagOffsets[i + 1] : bagDataSize;
		sizes[i] = (uint32)(end - bagOffsets[i]);
		icons[i] = 0;
		if (sizes[i] == 0) {
			continue;
		}
		icons[i] = (uint8 *)malloc(sizes[i]);
		if (!icons[i]) {
			for (int j = 0; j < i; ++j) {
				free(icons[j]);
			}
			return false;
		}
		memcpy(icons[i], bagData + bagOffsets[i], sizes[i]);
	}
	return true;
}

void SaveSlot::applySecondPass(Game *g, uint8 *const *icons, const uint32 *sizes) const {
	applyFirstPass(g);
	g->_sceneObjectsCount = objectsCount;
	for (int i = 0; i < objectsCount; ++i) {
		g->_sceneObjectsTable[i] = objects[i];
	}
	for (int i = 0; i < boxesCountCount; ++i) {
		g->_boxesCountTable[i] = boxesCountTable[i];
	}
	for (int i = 0; i < boxSetsCount; ++i) {
		for (int j = 0; j < kBoxesPerSet; ++j) {
			g->_boxesTable[i][j] = boxes[i][j];
		}
	}
	memcpy(g->_varsTable, varsTable, varsCount * sizeof(int16));
	for (int i = 0; i < statusCount; ++i) {
		g->_sceneObjectStatusTable[i] = statuses[i];
	}
	g->_bagPosX = bagPosX;
	g->_bagPosY = bagPosY;
	g->_currentBagObject = g->_previousBagObject = currentBagObject;
	for (int i = 0; i < Game::NUM_BAG_OBJECTS; ++i) {
		free(g->_bagObjectsTable[i].data);
		memset(&g->_bagObjectsTable[i], 0, sizeof(BagObject));
	}
	for (int i = 0; i < bagObjectsCount; ++i) {
		BagObject *bo = &g->_bagObjectsTable[i];
		memcpy(bo->name, bagNames[i], kNameSize);
		bo->data = icons[i];
		bo->dataSize = sizes[i];
	}
	g->_bagObjectsCount = bagObjectsCount;
	g->_currentBagAction = currentBagAction;
	g->_musicTrack = (int)musicTrack;
	copyText(g->_musicName, musicName);
}

// The slot is written beside itself and renamed over it once complete, so a
// failed save leaves the previous slot as it was.
void Game::saveState(int slot) {
	char path[kSlotFileNameSize];
	char tempPath[kSlotFileNameSize];
	bool saved = false;
	SaveSlot *s = 0;
	if (makeSlotFileName(path, _savePath, slot, "") && makeSlotFileName(tempPath, _savePath, slot, ".tmp")
		&& (s = new (std::nothrow) SaveSlot()) != 0) {
		try {
			s->capture(this);
			saved = writeSlotFile(s, tempPath) && rename(tempPath, path) == 0;
		} catch (const CheckFailure &) {
			// Already reported: this state cannot be stored in a slot.
		}
		delete s;
		if (!saved) {
			unlink(tempPath);
		}
	}
	if (!saved) {
		warning("Unable to save game state to file '%s'", path);
		return;
	}
	debug(DBG_INFO, "Saved state to slot %d", slot);
}

// Both passes read and check the whole file before they change anything: a
// slot that cannot be read, or is damaged, leaves the game as it was.
void Game::loadState(int slot, bool switchScene) {
	char path[kSlotFileNameSize];
	File f;
	if (!makeSlotFileName(path, _savePath, slot, "") || !f.open(path, "rb")) {
		warning("Unable to load game state to file '%s'", path);
		return;
	}
	SaveSlot *s = new (std::nothrow) SaveSlot();
	if (!s) {
		warning("Not enough memory to load game state from file '%s'", path);
		return;
	}
	bool valid = true;
	try {
		SaveLoadStream stream(&f, kLoadMode);
		stream.saveOrLoadSlot(s);
	} catch (const CheckFailure &) {
		valid = false;
	}
	f.close();
	if (!valid) {
		warning("Refusing damaged game state file '%s'", path);
		delete s;
		return;
	}
	if (switchScene) {
		stopMusic();
		s->applyFirstPass(this);
		_switchScene = true;
	} else {
		uint8 *icons[NUM_BAG_OBJECTS];
		uint32 sizes[NUM_BAG_OBJECTS];
		if (!s->load_bagObjects(icons, sizes)) {
			warning("Not enough memory to load game state from file '%s'", path);
			delete s;
			return;
		}
		stopMusic();
		s->applySecondPass(this, icons, sizes);
		debug(DBG_INFO, "Loaded state from slot %d scene '%s'", slot, _tempTextBuffer);
	}
	delete s;
}
