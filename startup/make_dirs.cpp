/*
 * Walks a path from left to right and creates each prefix that ends before a slash, then the whole
 * path, stopping at the first part that fails.
 */
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include "startup/make_dirs.h"

enum {
	kMaxPathLength = 4096
};

static bool makeOne(const char *path, unsigned mode, int *reason) {
	if (mkdir(path, (mode_t)mode) == 0) {
		return true;
	}
	// Saved here because stat() below may overwrite errno.
	const int err = errno;
	struct stat st;
	if (stat(path, &st) == 0) {
		if (S_ISDIR(st.st_mode)) {
			return true;
		}
		*reason = ENOTDIR;
		return false;
	}
	*reason = err;
	return false;
}

bool makeDirectories(const char *path, unsigned mode, int *reason) {
	const size_t len = strlen(path);
	if (len == 0) {
		*reason = ENOENT;
		return false;
	}
	if (len >= kMaxPathLength) {
		*reason = ENAMETOOLONG;
		return false;
	}
	char prefix[kMaxPathLength];
	memcpy(prefix, path, len + 1);
	// Each part ends at a slash; a leading one is the root, which is there.
	for (size_t i = 1; i < len; ++i) {
		// For "a//b" only the first slash cuts, so "a" is made once.
		if (prefix[i] == '/' && prefix[i - 1] != '/') {
			prefix[i] = 0;
			const bool made = makeOne(prefix, mode, reason);
			prefix[i] = '/';
			if (!made) {
				return false;
			}
		}
	}
	return makeOne(prefix, mode, reason);
}
