// Byte building and reading shared by the kit's writers and readers, and the
// kit's one error type.
#ifndef KIT_BYTES_H
#define KIT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kit {

// Every failure of the kit (unreadable input, a value a format cannot hold,
// a malformed source) is one of these; its text is meant for the user.
struct KitError : std::runtime_error {
	explicit KitError(const std::string &what) : std::runtime_error(what) {}
};

// Appends little-endian values. Writing a value that does not fit the field
// throws: a file the engine would misread is never produced silently.
class ByteWriter {
public:
	std::vector<uint8_t> bytes;

	void u8(unsigned v);
	void u16(unsigned v);
	void s16(int v);
	void u32(uint32_t v);
	void append(const uint8_t *data, size_t size);
	void append(const std::vector<uint8_t> &data) { append(data.data(), data.size()); }
	// A uint16 length that counts the terminating zero, the text, then the zero.
	void countedString(const std::string &s, const char *what);
	// A uint16 size, then the data.
	void sizedBlock(const std::vector<uint8_t> &data, const char *what);
};

// Reads little-endian values; reading past the end throws a KitError that
// names the field and its offset.
class ByteReader {
public:
	ByteReader(const uint8_t *data, size_t size) : _data(data), _size(size) {}

	size_t pos() const { return _pos; }
	size_t remaining() const { return _size - _pos; }
	bool atEnd() const { return _pos == _size; }
	const uint8_t *current() const { return _data + _pos; }

	uint8_t u8(const char *what);
	uint16_t u16(const char *what);
	uint16_t peekU16(const char *what) const;
	int16_t s16(const char *what) { return (int16_t)u16(what); }
	uint32_t u32(const char *what);
	std::vector<uint8_t> bytes(size_t n, const char *what);
	// The text without its terminator; a missing terminator throws.
	std::string countedString(const char *what);

private:
	void need(size_t n, const char *what) const;

	const uint8_t *_data;
	size_t _size;
	size_t _pos = 0;
};

std::vector<uint8_t> readFileBytes(const std::string &path);
// Creates the missing parent directories. On failure returns false and, when
// err is given, stores a message naming the path.
bool saveBytes(const std::string &path, const std::vector<uint8_t> &bytes, std::string *err = nullptr);
// Where a game file name ("..\wgp\frame.spr", "PIC4.SCN") lives under a data
// directory, with the engine's own name translation.
std::string dataPath(const std::string &dataDir, const std::string &gameName);

} // namespace kit

#endif // KIT_BYTES_H
