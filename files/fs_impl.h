// The scanning back end of FileSystem; only files/ and its tests include this.
#ifndef QX_FS_IMPL_H
#define QX_FS_IMPL_H

#include <sys/types.h>
#include "startup/intern.h"

struct FileSystem_impl {
	char **_fileList;
	int _fileCount;
	int _filePathSkipLen;

	FileSystem_impl();
	virtual ~FileSystem_impl();
	virtual void buildFileListFromDirectory(const char *dir) = 0;

	void setDataDirectory(const char *dir);
	// The first entry, in scan order, whose relative path matches ignoring case.
	const char *findFilePath(const char *file) const;
	void addFileToList(const char *filePath);

	static FileSystem_impl *create();
};

struct FileSystem_POSIX : FileSystem_impl {
	enum {
		kMaxPathLength = 512
	};

	struct DirId {
		dev_t dev;
		ino_t ino;
	};

	// Directories already scanned: a symbolic link back to a parent would
	// otherwise make the scan endless.
	DirId *_visitedDirs;
	int _visitedDirsCount;

	FileSystem_POSIX();
	~FileSystem_POSIX() override;
	void buildFileListFromDirectory(const char *dir) override;
	// False when the directory was seen before (or cannot be recorded).
	bool markVisited(dev_t dev, ino_t ino);
};

#endif // QX_FS_IMPL_H
