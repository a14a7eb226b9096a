// Creating a directory with the ones above it, as the save directory is made at start.
#ifndef QX_MAKE_DIRS_H
#define QX_MAKE_DIRS_H

// Creates every missing directory of `path`, each with `mode` (existing
// ones are left as they are). True when `path` is a directory afterwards;
// otherwise false with the errno value of the first failure in *reason
// (ENOTDIR when a part of the path is something else than a directory).
bool makeDirectories(const char *path, unsigned mode, int *reason);

#endif // QX_MAKE_DIRS_H
