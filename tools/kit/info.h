// Readable summaries of the engine's data files, for "qxkit info".
#ifndef KIT_INFO_H
#define KIT_INFO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

enum FileKind {
	kFileUnknown,
	kFileLzss,   // a bare LZSS stream
	kFileWgp,
	kFileBmp,
	kFileSpr,
	kFileMov,
	kFilePacked, // two unread bytes and one stream of images
	kFileIcon    // one uncompressed image
};

// By signature, then by whether the bytes hold exactly one packed image
// stream, one icon or one bare stream.
FileKind detectFileKind(const uint8_t *data, size_t size);
const char *fileKindName(FileKind kind);
// The names that fileKindName gives; false for any other.
bool fileKindFromName(const std::string &name, FileKind &kind);

// Sizes, counts and every stored field of note, one item a line. Throws a
// KitError when the file is not of that kind or is damaged.
std::string describeFile(const uint8_t *data, size_t size, FileKind kind);

} // namespace kit

#endif // KIT_INFO_H
