// Loaders of the per-scene resources: background pictures (WGP and BMP),
// sprite sets (SPR) and animation files (MOV).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/game.h"
#include "resources/decoder.h"
#include "startup/str.h"

enum {
	kBmpSignature = 0x4D42,
	kWgpSignature = 0x5057,
	kSprSignature = 0x3553,
	kMovSignature = 0x354D,
	kBmpFileHeaderSize = 14,
	// The decoded WGP data has 4 bytes between the palette and the rows; the
	// copy to the working picture carries 4 bytes past the rows along, so
	// the decoded data must leave them free at the end of the buffer.
	kWgpPixelOffset = kOffsetBitmapBits + 4,
	kWgpTrailerSize = 4,
	kMovStringSize = 128,
	// The largest sizes whose last index and pitch a SceneBitmap can hold.
	kMaxPitch = 65532,
	kMaxHeight = 65536
};

enum {
	kMovSectionSounds = 1,
	kMovSectionBoxes = 2,
	kMovSectionObject = 3,
	kMovSectionScript = 4,
	kMovSectionMotionOffset = 5
};

enum {
	kMovTagEnd = 0,
	kMovTagClass = 2000,
	kMovTagMode = 3000,
	kMovTagCoord = 3500,
	kMovTagDepth = 4000,
	kMovTagFlip = 4500,
	kMovTagFrame = 5000,
	kMovTagMotion = 5500,
	kMovTagVar = 6000
};

// Reports a fault that leaves the scene incomplete and unwinds to the main
// loop. The format is a literal, so it outlives the throw as the check text.
[[noreturn]] static void dataFault(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

static void dataFault(const char *fmt, ...) {
	char msg[512];
	va_list va;
	va_start(va, fmt);
	vsnprintf(msg, sizeof(msg), fmt, va);
	va_end(va);
	error("%s", msg);
	throw CheckFailure{ fmt };
}

// The file lookup has already reported the missing file.
[[noreturn]] static void missingFile() {
	throw CheckFailure{ "Unable to open file" };
}

namespace {

// Marks every report made while the rest of a file with a wrong signature is
// read: it most likely follows from that one, which was reported first.
class AfterWrongSignature : public ReportPlace {
public:
	explicit AfterWrongSignature(const char *fileName) : _fileName(fileName), _outer(currentReportPlace()) {}

	void describe(char *buf, int size) const override {
		describeWithReason("", buf, size);
	}

	void describeWithReason(const char *reason, char *buf, int size) const override {
		char marked[512];
		snprintf(marked, sizeof(marked), "%s%sthis may only follow from the wrong beginning of '%s' reported above", reason, reason[0] ? "; " : "",
			_fileName);
		if (_outer) {
			_outer->describeWithReason(marked, buf, size);
		} else {
			snprintf(buf, size, "%s", marked);
		}
	}

private:
	const char *_fileName;
	const ReportPlace *_outer;
};

} // namespace

// A wrong signature is only reported: the file is read on as if it were
// right. Returns whether it was right.
static bool readSignature(File *f, uint16 expected, const char *kind, const char *fileName, const char *maker) {
	const uint16 signature = f->readUint16LE();
	if (signature != expected) {
		reportReason("'%s' begins with the bytes %02X %02X, not \"%c%c\": it is no %s file (%s makes one), and what is read from it is "
			"most likely wrong", fileName, signature & 0xFF, signature >> 8, expected & 0xFF, expected >> 8, kind, maker);
		error("Invalid %s format %X", kind, signature);
		return false;
	}
	return true;
}

void Game::loadWGP(const char *fileName, const char *asker) {
	debug(DBG_RES, "Game::loadWGP('%s')", fileName);
	FileHolder fp(_fs, fileName, asker);
	if (!fp.isOpen()) {
		missingFile();
	}
	uint32 pixelOffset = 0;
	uint32 pixelBytes = 0;
	const uint16 signature = fp->readUint16LE();
	if (signature == kBmpSignature) {
		const uint32 fileSize = fp->readUint32LE();
		if (fileSize < kBmpFileHeaderSize + kOffsetBitmapBits || fileSize - kBmpFileHeaderSize > kBitmapBufferDefaultSize) {
			dataFault("Picture '%s' of %u bytes does not fit the bitmap buffers", fileName, fileSize);
		}
		fp->seek(8, SEEK_CUR);
		const uint32 bodySize = fileSize - kBmpFileHeaderSize;
		const uint32 bodyRead = fp->read(_bitmapBuffer0, bodySize);
		// The rest of the buffer holds an earlier picture, never this one's rows.
		if (bodyRead != bodySize) {
			dataFault("Picture '%s' is %u bytes shorter than its size field says", fileName, bodySize - bodyRead);
		}
		pixelOffset = kOffsetBitmapBits;
		pixelBytes = bodySize - kOffsetBitmapBits;
	} else if (signature == kWgpSignature) {
		uint32 decodedSize = 0;
		while (true) {
			const uint16 chunkSize = fp->readUint16LE();
			if (fp->ioErr()) {
				break;
			}
			if (chunkSize == 0) {
				continue;
			}
			// A short chunk at the end of the file is decoded from what was read.
			const uint32 chunkRead = fp->read(_bitmapBuffer2, chunkSize);
			const uint32 room = kBitmapBufferDefaultSize - kWgpTrailerSize - decodedSize;
			const int outputSize = decodeLzss(_bitmapBuffer2, chunkRead, _bitmapBuffer0 + decodedSize, room);
			if (outputSize < 0 || (uint32)outputSize > room) {
				dataFault("Picture '%s' does not fit the bitmap buffers or is corrupt", fileName);
			}
			decodedSize += outputSize;
		}
		if (decodedSize < kWgpPixelOffset) {
			dataFault("Picture '%s' has no picture header", fileName);
		}
		pixelOffset = kWgpPixelOffset;
		pixelBytes = decodedSize - kOffsetBitmapBits;
	} else {
		// The buffers may hold a part of anything: nothing is copied or described.
		reportReason("'%s' begins with the bytes %02X %02X: a picture begins with \"WP\" (qxkit wgp) or \"BM\" (qxkit bmp), both made "
			"from an indexed-colour PNG file", fileName, signature & 0xFF, signature >> 8);
		dataFault("Invalid wgp format %X", signature);
	}
	const uint32 w = READ_LE_UINT32(_bitmapBuffer0 + kOffsetBitmapInfo + 4);
	const uint32 h = READ_LE_UINT32(_bitmapBuffer0 + kOffsetBitmapInfo + 8);
	// Drawing trusts the descriptors: every row they describe must lie in both buffers.
	const uint32 pitch = (w + 3) & ~3u;
	if (w == 0 || h == 0 || w > kMaxPitch || h > kMaxHeight || (uint64_t)pitch * h > kBitmapBufferDefaultSize - pixelOffset) {
		dataFault("Picture '%s' of %ux%u pixels does not fit the bitmap buffers", fileName, w, h);
	}
	_loadDataState = 1;
	_bitmapBuffer1.w = (uint16)(w - 1);
	_bitmapBuffer1.h = (uint16)(h - 1);
	_bitmapBuffer1.pitch = (uint16)pitch;
	_bitmapBuffer1.bits = _bitmapBuffer2;
	_bitmapBuffer3 = _bitmapBuffer1;
	_bitmapBuffer3.bits = _bitmapBuffer0 + pixelOffset;
	memcpy(_bitmapBuffer2, _bitmapBuffer0 + pixelOffset, pixelBytes);
}

// Puts the motion, frame, object, sound and box counts back as they were
// when it was made, and frees the frames and the script block loaded since,
// unless the load it guards completes: a fault never leaves a half-loaded
// animation in the tables or a block that no count covers.
struct SceneTablesCheckpoint {
	Game *_g;
	SceneAnimation *_sa;
	int _motionsCount;
	int _framesCount;
	int _objectsCount;
	int _soundBuffersCount;
	int _boxesCountTable[Game::NUM_BOXES];
	bool _committed;

	// sa: the animation whose script block is freed on a rollback, or null.
	SceneTablesCheckpoint(Game *g, SceneAnimation *sa)
		: _g(g), _sa(sa), _motionsCount(g->_sceneObjectMotionsCount), _framesCount(g->_sceneObjectFramesCount),
		  _objectsCount(g->_sceneObjectsCount), _soundBuffersCount(g->_soundBuffersCount), _committed(false) {
		memcpy(_boxesCountTable, g->_boxesCountTable, sizeof(_boxesCountTable));
	}
	~SceneTablesCheckpoint() {
		if (_committed) {
			return;
		}
		for (int i = _framesCount; i < _g->_sceneObjectFramesCount; ++i) {
			free(_g->_sceneObjectFramesTable[i].data);
			_g->_sceneObjectFramesTable[i].data = 0;
		}
		if (_sa) {
			free(_sa->scriptData);
			_sa->scriptData = 0;
			_sa->scriptSize = 0;
		}
		_g->_sceneObjectMotionsCount = _motionsCount;
		_g->_sceneObjectFramesCount = _framesCount;
		_g->_sceneObjectsCount = _objectsCount;
		_g->_soundBuffersCount = _soundBuffersCount;
		memcpy(_g->_boxesCountTable, _boxesCountTable, sizeof(_boxesCountTable));
	}
	void commit() {
		_committed = true;
	}

	SceneTablesCheckpoint(const SceneTablesCheckpoint &) = delete;
	SceneTablesCheckpoint &operator=(const SceneTablesCheckpoint &) = delete;
};

// Appends one frame. Its block is counted only once the whole frame is read.
static void loadSpriteFrame(Game *g, File *f, const char *fileName) {
	const uint16 len = f->readUint16LE();
	uint8 *data = (uint8 *)malloc(len ? len : 1);
	if (!data) {
		error("Unable to allocate %d bytes", len);
		throw CheckFailure{ "Unable to allocate %d bytes" };
	}
	f->read(data, len);
	SceneObjectFrameHeader hdr;
	hdr.num = (int16)f->readUint16LE();
	hdr.w = (int16)f->readUint16LE();
	hdr.h = (int16)f->readUint16LE();
	hdr.xPos = (int16)f->readUint16LE();
	hdr.yPos = (int16)f->readUint16LE();
	if (f->ioErr()) {
		free(data);
		dataFault("Unexpected end of sprite set '%s'", fileName);
	}
	SceneObjectFrame *sof = &g->_sceneObjectFramesTable[g->_sceneObjectFramesCount];
	sof->data = data;
	sof->dataSize = len;
	sof->hdr = hdr;
	++g->_sceneObjectFramesCount;
}

void Game::loadSPR(const char *fileName, SceneAnimation *sa, const char *asker) {
	debug(DBG_RES, "Game::loadSPR('%s')", fileName);
	FileHolder fp(_fs, fileName, asker);
	if (!fp.isOpen()) {
		missingFile();
	}
	const AfterWrongSignature followOn(fileName);
	const ReportPlaceScope followOnScope(readSignature(fp._fp, kSprSignature, "spr", fileName, "qxkit spr") ? currentReportPlace() : &followOn);
	SceneTablesCheckpoint checkpoint(this, 0);
	sa->motionsCount = 0;
	sa->firstMotionIndex = _sceneObjectMotionsCount;
	while (true) {
		const uint16 count = fp->readUint16LE();
		if (count == 0) {
			break;
		}
		CHECK_WHY(_sceneObjectMotionsCount < NUM_SCENE_MOTIONS, "%s: the sprite sets of a scene's animations hold at most %d motions together",
			fileName, (int)NUM_SCENE_MOTIONS);
		CHECK_WHY(_sceneObjectFramesCount + count <= NUM_SCENE_OBJECT_FRAMES, "%s: the sprite sets of a scene's animations hold at most %d frames together",
			fileName, (int)NUM_SCENE_OBJECT_FRAMES);
		SceneObjectMotion *som = &_sceneObjectMotionsTable[_sceneObjectMotionsCount];
		som->firstFrameIndex = _sceneObjectFramesCount;
		som->count = count;
		som->animNum = _animationsCount;
		for (int i = 0; i < count; ++i) {
			loadSpriteFrame(this, fp._fp, fileName);
		}
		++_sceneObjectMotionsCount;
		++sa->motionsCount;
	}
	checkpoint.commit();
}

// A counted string whose length, terminator included, has been read: a text
// that does not fit its field with its terminator is refused.
static void readCountedText(File *f, uint16 len, char *dst, uint32 dstSize, const char *fileName) {
	if (len > dstSize) {
		dataFault("Text of %d bytes too long for its field of %u in '%s'", len, dstSize, fileName);
	}
	if (len == 0) {
		dst[0] = 0;
		return;
	}
	f->read(dst, len);
	if (dst[len - 1] != 0) {
		if (len == dstSize) {
			dataFault("Text of %d bytes too long for its field of %u in '%s'", len, dstSize, fileName);
		}
		dst[len] = 0;
	}
}

static void readCountedString(File *f, char *dst, uint32 dstSize, const char *fileName) {
	const uint16 len = f->readUint16LE();
	readCountedText(f, len, dst, dstSize, fileName);
}

// Box set k of the file is group k - 1 of the scene.
static void readMovBoxes(Game *g, File *f, const char *fileName) {
	const int perGroup = (int)(sizeof(g->_boxesTable[0]) / sizeof(g->_boxesTable[0][0]));
	while (true) {
		const int group = f->readUint16LE() - 1;
		if (group < 0) {
			break;
		}
		const int index = (group < Game::NUM_BOXES) ? g->_boxesCountTable[group] : 0;
		if (group >= Game::NUM_BOXES) {
			reportReason("%s: box set %d is none of the scene's: an animation's box sets are 1 to %d", fileName, group + 1, (int)Game::NUM_BOXES);
		} else if (index >= perGroup) {
			reportReason("%s: box set %d already holds %d boxes of the scene's animations listed so far: a set holds at most %d", fileName, group + 1,
				index, perGroup);
		}
		Box *b = &g->derefBox(group, index);
		b->state = f->readByte();
		b->x1 = (int16)f->readUint16LE();
		b->y1 = (int16)f->readUint16LE();
		b->x2 = (int16)f->readUint16LE();
		b->y2 = (int16)f->readUint16LE();
		++g->_boxesCountTable[group];
	}
}

static void readMovSounds(Game *g, File *f, SceneAnimation *sa, const char *fileName) {
	while (true) {
		const uint16 len = f->readUint16LE();
		if (len == 0) {
			break;
		}
		CHECK_WHY(g->_soundBuffersCount < Game::NUM_SOUND_BUFFERS, "%s: a scene's animations have at most %d sounds together", fileName,
			(int)Game::NUM_SOUND_BUFFERS);
		SoundBuffer *sb = &g->_soundBuffersTable[g->_soundBuffersCount];
		readCountedText(f, len, sb->filename, sizeof(sb->filename), fileName);
		++g->_soundBuffersCount;
		++sa->soundBuffersCount;
	}
}

static void readMovObjectTags(File *f, SceneObject *so, const char *fileName) {
	while (true) {
		const uint16 tag = f->readUint16LE();
		switch (tag) {
		case kMovTagEnd:
			return;
		case kMovTagClass:
			readCountedString(f, so->className, sizeof(so->className), fileName);
			break;
		case kMovTagMode:
			so->mode = (int16)f->readUint16LE();
			if (so->mode == 2) {
				so->modeRndMul = (int16)f->readUint16LE();
			}
			break;
		case kMovTagCoord:
			so->xInit = (int16)f->readUint16LE();
			so->yInit = (int16)f->readUint16LE();
			break;
		case kMovTagDepth:
			so->zInit = (int16)f->readUint16LE();
			break;
		case kMovTagFlip:
			so->flipInit = (int16)f->readUint16LE();
			break;
		// The file counts motions and frames from 1.
		case kMovTagFrame:
			so->motionFrameNum = (int16)(f->readUint16LE() - 1);
			break;
		case kMovTagMotion:
			so->motionNum = (int16)(f->readUint16LE() - 1);
			break;
		case kMovTagVar: {
				const int var = f->readUint16LE();
				const int16 value = (int16)f->readUint16LE();
				CHECK_WHY(var >= 0 && var < 10, "%s: object '%s' sets its variable %d: an object's variables are 0 to 9 (the animation's var INDEX VALUE, "
					"the scene file's Memory [1] to [10])", fileName, so->name, var);
				so->varsTable[var] = value;
			}
			break;
		default:
			dataFault("Unexpected object tag %d in '%s'", tag, fileName);
		}
	}
}

static void readMovObject(Game *g, File *f, SceneAnimation *sa, const char *fileName) {
	CHECK_WHY(g->_sceneObjectsCount < Game::NUM_SCENE_OBJECTS, "%s: a scene's animations have at most %d objects together", fileName,
		(int)Game::NUM_SCENE_OBJECTS);
	SceneObject *so = &g->_sceneObjectsTable[g->_sceneObjectsCount];
	readCountedString(f, so->name, sizeof(so->name), fileName);
	for (int i = 0; i < g->_sceneObjectsCount; ++i) {
		if (strcmp(g->_sceneObjectsTable[i].name, so->name) == 0) {
			error("Duplicate object name %s", so->name);
		}
	}
	// The sprite set is read after all sections: its first motion gets this index.
	so->motionInit = (int16)g->_sceneObjectMotionsCount;
	so->xInit = so->yInit = so->zInit = 0;
	so->flipInit = 0;
	so->motionNum = so->motionFrameNum = 0;
	so->mode = 0;
	so->statePrev = so->state = 0;
	readMovObjectTags(f, so, fileName);
	++g->_sceneObjectsCount;
	++sa->objectsCount;
}

// The copy lands in "dumps" under the working directory, and only under a
// plain file name: a name from the data never makes the engine write elsewhere.
static void dumpObjectScript(const SceneAnimation *sa, const char *fileName) {
	const char *sep = strrchr(fileName, '\\');
	if (!sep) {
		return;
	}
	const char *name = sep + 1;
	if (name[0] == 0 || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
		return;
	}
	char path[512];
	snprintf(path, sizeof(path), "dumps/%s.script", name);
	File f;
	if (f.open(path, "wb")) {
		f.write(sa->scriptData, sa->scriptSize);
	}
}

static void readMovScript(File *f, SceneAnimation *sa, const char *fileName) {
	const uint16 size = f->readUint16LE();
	sa->scriptSize = size;
	if (size == 0) {
		return;
	}
	sa->scriptData = (uint8 *)malloc(size);
	if (!sa->scriptData) {
		error("Unable to allocate %d bytes", size);
		throw CheckFailure{ "Unable to allocate %d bytes" };
	}
	if (f->read(sa->scriptData, size) != size) {
		dataFault("Unexpected end of animation '%s'", fileName);
	}
	dumpObjectScript(sa, fileName);
}

void Game::loadMOV(const char *fileName, const char *asker) {
	debug(DBG_RES, "Game::loadMOV('%s')", fileName);
	if (strlen(fileName) >= sizeof(_animationsTable[0].name)) {
		dataFault("Animation name '%s' is too long", fileName);
	}
	FileHolder fp(_fs, fileName, asker);
	if (!fp.isOpen()) {
		missingFile();
	}
	const AfterWrongSignature followOn(fileName);
	const ReportPlaceScope followOnScope(readSignature(fp._fp, kMovSignature, "mov", fileName, "qxkit mov") ? currentReportPlace() : &followOn);
	CHECK_WHY(_animationsCount < NUM_SCENE_ANIMATIONS, "%s: a scene lists at most %d animations", fileName, (int)NUM_SCENE_ANIMATIONS);
	char sprName[kMovStringSize];
	char wgpName[kMovStringSize];
	readCountedString(fp._fp, sprName, sizeof(sprName), fileName);
	readCountedString(fp._fp, wgpName, sizeof(wgpName), fileName);
	const uint16 speed = fp->readUint16LE();
	debug(DBG_RES, "speed %d ms", speed);
	if (_loadDataState == 0) {
		// The first animation of a scene built from nothing brings the picture.
		loadWGP(wgpName);
		strcpy(_currentSceneWgp, wgpName);
		_sceneObjectMotionsCount = 0;
		_sceneObjectFramesCount = 0;
		_sceneObjectsCount = 0;
		for (int i = 0; i < NUM_SCENE_OBJECTS; ++i) {
			memset(_sceneObjectsTable[i].varsTable, 0, sizeof(_sceneObjectsTable[i].varsTable));
		}
	}
	SceneAnimation *sa = &_animationsTable[_animationsCount];
	SceneTablesCheckpoint checkpoint(this, sa);
	sa->firstObjectIndex = _sceneObjectsCount;
	sa->objectsCount = 0;
	sa->firstSoundBufferIndex = _soundBuffersCount;
	sa->soundBuffersCount = 0;
	sa->unk26 = 0;
	bool scriptRead = false;
	while (!scriptRead) {
		const uint16 section = fp->readUint16LE();
		switch (section) {
		case kMovSectionSounds:
			readMovSounds(this, fp._fp, sa, fileName);
			break;
		case kMovSectionBoxes:
			readMovBoxes(this, fp._fp, fileName);
			break;
		case kMovSectionObject:
			readMovObject(this, fp._fp, sa, fileName);
			break;
		case kMovSectionScript:
			readMovScript(fp._fp, sa, fileName);
			scriptRead = true;
			break;
		case kMovSectionMotionOffset:
			sa->unk26 = (int16)fp->readUint16LE();
			break;
		default:
			if (fp->ioErr()) {
				dataFault("Unexpected end of animation '%s'", fileName);
			}
			dataFault("Unexpected section type %d in '%s'", section, fileName);
		}
	}
	// The sprite set lies beside the animation file.
	char sprPath[kMovStringSize];
	const char *sep = strrchr(fileName, '\\');
	const size_t dirLen = sep ? (size_t)(sep - fileName + 1) : 0;
	if (dirLen + strlen(sprName) >= sizeof(sprPath)) {
		dataFault("Sprite set path for '%s' is too long", fileName);
	}
	memcpy(sprPath, fileName, dirLen);
	strcpy(sprPath + dirLen, sprName);
	char sprAsker[2 * kMovStringSize + 80];
	snprintf(sprAsker, sizeof(sprAsker), "the animation '%s' names '%s' as its sprite set, which is read from the animation's own directory",
		fileName, sprName);
	loadSPR(sprPath, sa, sprAsker);
	strcpy(sa->name, fileName);
	stringToLowerCase(sa->name);
	++_animationsCount;
	_loadDataState = 2;
	checkpoint.commit();
}
