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
#include "startup/str.h"

static_assert(sizeof(SaveSlot::sceneName) == sizeof(Game::_currentSceneScn), "the scene name keeps its size");
static_assert(sizeof(SaveSlot::sceneName) == sizeof(Game::_tempTextBuffer), "the scene name keeps its size");
static_assert(sizeof(SaveSlot::musicName) == sizeof(Game::_musicName), "the music name keeps its size");
static_assert(sizeof(SaveSlot::bagNames[0]) == sizeof(BagObject::name), "bag names keep their size");

bool makeSlotFileName(char *dst, const char *savePath, int slot, const char *suffix) {
	const int len = snprintf(dst, kSlotFileNameSize, "%s/corvane.%03d%s", savePath, slot, suffix);
	return len > 0 && len < kSlotFileNameSize;
}

// A file system whose files cannot be flushed (EINVAL: a special file) has
// nothing to lose to a power cut; any other failure of the flush fails the save.
static bool flushed(int fd) {
	return fsync(fd) == 0 || errno == EINVAL;
}

// A stream reports a full disk only when it is closed, so the file on disk
// is measured; it is then forced out of the cache, so that renaming it over
// the slot can never leave an empty or partial slot behind after a power cut.
static bool isFileOnDisk(const char *path, uint32 size) {
	struct stat st;
	if (stat(path, &st) != 0 || (uint32)st.st_size != size) {
		return false;
	}
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	const bool synced = flushed(fd);
	close(fd);
	return synced;
}

// The rename lives in the directory: until the directory is flushed, a power
// cut can bring the old slot back, or none.
static bool isDirectoryOnDisk(const char *path) {
	char dir[kSlotFileNameSize];
	const char *slash = strrchr(path, '/');
	if (!slash) {
		snprintf(dir, sizeof(dir), ".");
	} else {
		snprintf(dir, sizeof(dir), "%.*s", slash == path ? 1 : (int)(slash - path), path);
	}
	const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	const bool synced = flushed(fd);
	close(fd);
	return synced;
}

bool replaceSaveFile(const char *path, const SaveFileWriter &writer) {
	char tempPath[kSlotFileNameSize];
	const int len = snprintf(tempPath, sizeof(tempPath), "%s.tmp", path);
	if (len <= 0 || len >= (int)sizeof(tempPath)) {
		return false;
	}
	File f;
	if (!f.open(tempPath, "wbe")) {
		return false;
	}
	bool written = false;
	try {
		written = writer.write(&f);
	} catch (const CheckFailure &) {
		// Already reported: what the writer holds cannot be stored.
	}
	const uint32 size = f.tell();
	written = written && !f.ioErr();
	f.close();
	if (!written || !isFileOnDisk(tempPath, size) || rename(tempPath, path) != 0) {
		unlink(tempPath);
		return false;
	}
	return isDirectoryOnDisk(path);
}

namespace {

struct SlotWriter : SaveFileWriter {
	SaveSlot *_slot;
	explicit SlotWriter(SaveSlot *slot) : _slot(slot) {}
	bool write(File *f) const override {
		SaveLoadStream stream(f, kSaveMode);
		stream.saveOrLoadSlot(_slot);
		return true;
	}
};

} // namespace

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

// The slot is written beside itself and renamed over it once complete and
// flushed, so a failed save leaves the previous slot as it was.
bool Game::saveState(int slot) {
	char path[kSlotFileNameSize];
	bool saved = false;
	SaveSlot *s = 0;
	if (makeSlotFileName(path, _savePath, slot, "") && (s = new (std::nothrow) SaveSlot()) != 0) {
		try {
			s->capture(this);
			saved = replaceSaveFile(path, SlotWriter(s));
		} catch (const CheckFailure &) {
			// Already reported: this state cannot be stored in a slot.
		}
		delete s;
	}
	if (!saved) {
		warning("Unable to save game state to file '%s'", path);
		return false;
	}
	debug(DBG_INFO, "Saved state to slot %d", slot);
	return true;
}

// The slot read and checked whole into a new record the caller deletes; null,
// reported, when the file cannot be read or is damaged.
static SaveSlot *readSlotFile(const char *savePath, int slot, char *path) {
	File f;
	if (!makeSlotFileName(path, savePath, slot, "") || !f.open(path, "rb")) {
		warning("Unable to load game state to file '%s'", path);
		return 0;
	}
	SaveSlot *s = new (std::nothrow) SaveSlot();
	if (!s) {
		warning("Not enough memory to load game state from file '%s'", path);
		return 0;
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
		return 0;
	}
	return s;
}

static bool isIndex(int i, int count) {
	return i >= 0 && i < count;
}

// Whether the objects as restored can be drawn, advanced, re-activated and
// have their scripts run by the ticks that follow without a failed check
// that would end the game; otherwise `why` says what does not fit.
static bool objectsFitScene(const Game *g, char *why, size_t whySize) {
	const int motions = g->_sceneObjectMotionsCount;
	const int frames = g->_sceneObjectFramesCount;
	for (int i = 0; i < g->_sceneObjectsCount; ++i) {
		const SceneObject &so = g->_sceneObjectsTable[i];
		const char *fault = 0;
		const bool shown = so.state == 1 || so.state == 2;
		if (shown && !isIndex(so.frameNum, frames)) {
			fault = "frame";
		} else if ((so.statePrev == 1 || so.statePrev == 2) && !isIndex(so.frameNumPrev, frames)) {
			fault = "previous frame";
		} else if (so.statePrev != 0 && so.statePrev != -1 && !isIndex(so.motionNum1, motions)) {
			fault = "motion";
		} else if (so.state == 1 && (!isIndex(so.motionNum2, motions) ||
			!isIndex(g->_sceneObjectMotionsTable[so.motionNum2].firstFrameIndex + g->_sceneObjectFramesTable[so.frameNum].hdr.num, frames))) {
			fault = "next motion";
		} else if (!shown && so.mode >= 1 && so.mode <= 3) {
			const int motion = so.motionNum + so.motionInit;
			if (!isIndex(motion, motions) || !isIndex(g->_sceneObjectMotionsTable[motion].firstFrameIndex + so.motionFrameNum, frames)) {
				fault = "initial motion";
			}
		}
		if (fault) {
			snprintf(why, whySize, "object %d ('%.20s') has its %s outside scene '%s'", i, so.name, fault, g->_currentSceneScn);
			return false;
		}
	}
	return true;
}

// The slot's scene is loaded into a game of its own, as the restore would
// load it into this one, and the slot's second pass is put over it there.
static bool slotFitsItsScene(const Game *g, const SaveSlot &s, char *why, size_t whySize) {
	if (!stringEndsWith(s.sceneName, "SCN") || strcmp(s.sceneName, "PIC4.SCN") == 0) {
		snprintf(why, whySize, "'%s' is no scene to play", s.sceneName);
		return false;
	}
	Game *trial = new (std::nothrow) Game(g->_stub, g->_dataPath, g->_savePath, g->_musicPath);
	if (!trial) {
		snprintf(why, whySize, "not enough memory to try it");
		return false;
	}
	bool fits = false;
	uint8 *icons[Game::NUM_BAG_OBJECTS];
	uint32 sizes[Game::NUM_BAG_OBJECTS];
	try {
		trial->allocateTables();
		// What the scene description tests and adds to: the variables the
		// first pass restores, and this game's bag (names only) and music.
		memcpy(trial->_varsTable, s.defaultVarsTable, s.defaultVarsCount * sizeof(int16));
		for (int i = 0; i < g->_bagObjectsCount; ++i) {
			memcpy(trial->_bagObjectsTable[i].name, g->_bagObjectsTable[i].name, sizeof(trial->_bagObjectsTable[i].name));
		}
		trial->_bagObjectsCount = g->_bagObjectsCount;
		memcpy(trial->_musicName, g->_musicName, sizeof(trial->_musicName));
		memcpy(trial->_currentSceneScn, s.sceneName, sizeof(trial->_currentSceneScn));
		trial->parseSCN(trial->_currentSceneScn);
		if (!s.load_bagObjects(icons, sizes)) {
			snprintf(why, whySize, "not enough memory to try it");
		} else {
			s.applySecondPass(trial, icons, sizes);
			fits = objectsFitScene(trial, why, whySize);
		}
	} catch (const CheckFailure &) {
		// Reported by the scene's load.
		snprintf(why, whySize, "scene '%s' cannot be loaded", s.sceneName);
	}
	trial->clearSceneData(-1);
	trial->freeSceneTables();
	trial->deallocateTables();
	delete trial;
	return fits;
}

bool Game::slotCanBeRestored(int slot) {
	char path[kSlotFileNameSize];
	SaveSlot *s = readSlotFile(_savePath, slot, path);
	if (!s) {
		// Already reported.
		return false;
	}
	char why[256];
	const bool fits = slotFitsItsScene(this, *s, why, sizeof(why));
	delete s;
	if (!fits) {
		warning("Refusing game state file '%s'", path);
		errorDetail("%s", why);
	}
	return fits;
}

// Both passes read and check the whole file before they change anything: a
// slot that cannot be read, or is damaged, leaves the game as it was.
bool Game::loadState(int slot, bool switchScene) {
	char path[kSlotFileNameSize];
	SaveSlot *s = readSlotFile(_savePath, slot, path);
	if (!s) {
		return false;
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
			return false;
		}
		stopMusic();
		s->applySecondPass(this, icons, sizes);
		debug(DBG_INFO, "Loaded state from slot %d scene '%s'", slot, _tempTextBuffer);
	}
	delete s;
	return true;
}
