/*
 * Maps the game's own file names to files on disk. A recursive scan, run once when a FileSystem is
 * constructed, records full paths; a lookup converts the name with fixPath and compares it with
 * what follows the root in each recorded path. The recorded path is then the one opened, so the
 * spelling on disk is kept. The root's length must be set before the first lookup.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <sys/stat.h>
#include "fs.h"
#include "fs_impl.h"
#include "startup/util.h"

// The scan must see every entry whatever the file system's offsets and
// inodes; the build asks for 64-bit file offsets everywhere.
static_assert(sizeof(off_t) >= 8 && sizeof(ino_t) >= 8, "built without large-file support");

char *fixPath(const char *path) {
	if (strncmp(path, "..", 2) == 0) {
		const size_t len = strlen(path);
		// Skips the dots and the separator: "..\wgp\title.bmp" becomes "wgp/title.bmp". A bare
		// ".." has only two characters, so the minimum stops at its terminator.
		path += MIN(len, (size_t)3);
		char *p = strdup(path);
		if (!p) {
			return 0;
		}
		for (char *c = p; *c; ++c) {
			if (*c == '\\') {
				*c = '/';
			}
		}
		return p;
	}
	static const char kSceneDir[] = "SCN/";
	const size_t len = strlen(path);
	// sizeof counts the prefix's terminator, which leaves room for the one copied with the path.
	char *p = (char *)malloc(sizeof(kSceneDir) + len);
	if (!p) {
		return 0;
	}
	memcpy(p, kSceneDir, sizeof(kSceneDir) - 1);
	memcpy(p + sizeof(kSceneDir) - 1, path, len + 1);
	for (char *c = p; *c; ++c) {
		if (*c == '\\') {
			*c = '/';
		}
	}
	return p;
}

FileSystem_impl::FileSystem_impl()
	: _fileList(0), _fileCount(0), _filePathSkipLen(0) {
}

FileSystem_impl::~FileSystem_impl() {
	for (int i = 0; i < _fileCount; ++i) {
		free(_fileList[i]);
	}
	free(_fileList);
}

void FileSystem_impl::setDataDirectory(const char *dir) {
	// The extra one is the slash the scan puts after the root: "data" gives 5, so "data/SCN/A.SCN"
	// is compared as "SCN/A.SCN".
	_filePathSkipLen = (int)strlen(dir) + 1;
}

const char *FileSystem_impl::findFilePath(const char *file) const {
	for (int i = 0; i < _fileCount; ++i) {
		const char *p = _fileList[i];
		if ((int)strlen(p) >= _filePathSkipLen && strcasecmp(p + _filePathSkipLen, file) == 0) {
			return p;
		}
	}
	return 0;
}

void FileSystem_impl::addFileToList(const char *filePath) {
	char *copy = strdup(filePath);
	if (!copy) {
		return;
	}
	// The result goes to a separate pointer because a failed realloc leaves the old list valid;
	// only this file is then left out.
	char **list = (char **)realloc(_fileList, (_fileCount + 1) * sizeof(char *));
	if (!list) {
		free(copy);
		return;
	}
	_fileList = list;
	_fileList[_fileCount++] = copy;
}

FileSystem_impl *FileSystem_impl::create() {
	return new FileSystem_POSIX;
}

FileSystem_POSIX::FileSystem_POSIX()
	: _visitedDirs(0), _visitedDirsCount(0) {
}

FileSystem_POSIX::~FileSystem_POSIX() {
	free(_visitedDirs);
}

bool FileSystem_POSIX::markVisited(dev_t dev, ino_t ino) {
	for (int i = 0; i < _visitedDirsCount; ++i) {
		// Inode numbers are unique only within one device, so both values must match.
		if (_visitedDirs[i].dev == dev && _visitedDirs[i].ino == ino) {
			return false;
		}
	}
	DirId *dirs = (DirId *)realloc(_visitedDirs, (_visitedDirsCount + 1) * sizeof(DirId));
	if (!dirs) {
		return false;
	}
	_visitedDirs = dirs;
	_visitedDirs[_visitedDirsCount].dev = dev;
	_visitedDirs[_visitedDirsCount].ino = ino;
	++_visitedDirsCount;
	return true;
}

void FileSystem_POSIX::buildFileListFromDirectory(const char *dir) {
	struct stat st;
	// stat follows symbolic links, so a linked directory is recognised by its target and is listed
	// under the first path that reaches it.
	if (stat(dir, &st) != 0 || !markVisited(st.st_dev, st.st_ino)) {
		return;
	}
	DIR *d = opendir(dir);
	if (!d) {
		return;
	}
	dirent *de;
	while ((de = readdir(d)) != 0) {
		// Besides hidden files this skips "." and "..", which readdir also returns.
		if (de->d_name[0] == '.') {
			continue;
		}
		char filePath[kMaxPathLength];
		const int len = snprintf(filePath, sizeof(filePath), "%s/%s", dir, de->d_name);
		// snprintf returns the length the full path needs, so 512 or more means it did not fit.
		if (len < 0 || len >= (int)sizeof(filePath)) {
			// A cut path would name another file.
			continue;
		}
		if (stat(filePath, &st) != 0) {
			continue;
		}
		if (S_ISDIR(st.st_mode)) {
			buildFileListFromDirectory(filePath);
		} else {
			addFileToList(filePath);
		}
	}
	closedir(d);
}

FileSystem::FileSystem(const char *rootDir)
	: _impl(FileSystem_impl::create()) {
	_impl->setDataDirectory(rootDir);
	_impl->buildFileListFromDirectory(rootDir);
}

FileSystem::~FileSystem() {
	delete _impl;
}

File *FileSystem::openFile(const char *path, bool errorIfNotFound, const char *asker) {
	File *f = 0;
	char *fixedPath = fixPath(path);
	if (fixedPath) {
		const char *filePath = _impl->findFilePath(fixedPath);
		if (filePath) {
			f = new File;
			if (!f->open(filePath, "rb")) {
				delete f;
				f = 0;
			}
		}
	}
	// A failed conversion, a name missing from the list and a listed file that does not open all
	// arrive here with f null.
	if (!f && errorIfNotFound) {
		if (asker) {
			reportReason("%s; it is looked for as '%s' in the data directory, letter case aside", asker, fixedPath ? fixedPath : path);
		}
		error("Unable to open '%s'", path);
	}
	free(fixedPath);
	return f;
}

void FileSystem::closeFile(File *f) {
	if (f) {
		f->close();
		delete f;
	}
}

bool FileSystem::existFile(const char *path) {
	bool found = false;
	char *fixedPath = fixPath(path);
	if (fixedPath) {
		// Consults the list alone, so a file removed since the scan still counts as existing.
		found = _impl->findFilePath(fixedPath) != 0;
		free(fixedPath);
	}
	return found;
}
