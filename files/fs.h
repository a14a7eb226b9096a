// Finds game files by their Windows-style names, whatever their case on disk.
#ifndef QX_FS_H
#define QX_FS_H

#include "file.h"

struct FileSystem_impl;

struct FileSystem {
	FileSystem_impl *_impl;

	// Lists every file under rootDir once; files created later are not found.
	explicit FileSystem(const char *rootDir);
	~FileSystem();

	// The caller owns the result and gives it back with closeFile. A missing
	// file's report is followed by the asker's words, when given, which say
	// who named the file ("the animation '..\mov\hero.mov' names 'hero.spr'
	// as its sprite set"), and by where the lookup looked for it.
	File *openFile(const char *path, bool errorIfNotFound = true, const char *asker = 0);
	void closeFile(File *f);
	bool existFile(const char *path);

	FileSystem(const FileSystem &) = delete;
	FileSystem &operator=(const FileSystem &) = delete;
};

// Closes its file on every path out of the loader that holds it.
struct FileHolder {
	FileSystem &_fs;
	File *_fp;

	FileHolder(FileSystem &fs, const char *path, const char *asker = 0)
		: _fs(fs), _fp(fs.openFile(path, true, asker)) {
	}
	~FileHolder() {
		_fs.closeFile(_fp);
	}
	File *operator->() {
		return _fp;
	}
	// False when the file could not be opened (already reported).
	bool isOpen() const {
		return _fp != 0;
	}

	FileHolder(const FileHolder &) = delete;
	FileHolder &operator=(const FileHolder &) = delete;
};

// A game name as a path relative to the data directory: a leading ".." is
// dropped, other names live under "SCN/", and backslashes become slashes.
// Returns a malloc'ed text, or null when out of memory.
char *fixPath(const char *path);

#endif // QX_FS_H
