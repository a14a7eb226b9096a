/*
 * Packs numbers, texts and blocks into byte vectors, reads them back with bounds checks, and moves
 * whole vectors between memory and disk. A ByteWriter grows its own vector and tests a value
 * before appending it, so a refused value leaves the vector as it was. A ByteReader only borrows
 * its memory, which must outlive it. Its reads call need() before touching the data and move _pos
 * afterwards, and need() relies on _pos never passing _size.
 */
#include "kit/bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/fs.h"

namespace kit {

namespace {

std::string fieldMessage(const char *what, const char *problem, long long value) {
	return std::string(what) + ": " + problem + " (" + std::to_string(value) + ")";
}

} // namespace

void ByteWriter::u8(unsigned v) {
	if (v > 0xFF) {
		throw KitError(fieldMessage("byte", "value does not fit 8 bits", v));
	}
	bytes.push_back((uint8_t)v);
}

void ByteWriter::u16(unsigned v) {
	if (v > 0xFFFF) {
		throw KitError(fieldMessage("word", "value does not fit 16 bits", v));
	}
	bytes.push_back((uint8_t)(v & 0xFF));
	bytes.push_back((uint8_t)(v >> 8));
}

// Negative values are stored in two's complement: -2 becomes 0xFFFE and is written as FE FF.
void ByteWriter::s16(int v) {
	if (v < -32768 || v > 32767) {
		throw KitError(fieldMessage("word", "value does not fit a signed 16-bit field", v));
	}
	u16((uint16_t)(int16_t)v);
}

void ByteWriter::u32(uint32_t v) {
	for (int i = 0; i < 4; ++i) {
		bytes.push_back((uint8_t)(v >> (8 * i)));
	}
}

void ByteWriter::append(const uint8_t *data, size_t size) {
	bytes.insert(bytes.end(), data, data + size);
}

// A zero byte inside the text is refused because it would look like the terminator. "AB" is
// written as 03 00 41 42 00. As the length counts the terminator, the longest text is 65534 bytes.
void ByteWriter::countedString(const std::string &s, const char *what) {
	if (s.find('\0') != std::string::npos) {
		throw KitError(std::string(what) + ": text contains a zero byte");
	}
	if (s.size() + 1 > 0xFFFF) {
		throw KitError(fieldMessage(what, "text too long for a counted string", (long long)s.size()));
	}
	u16((unsigned)s.size() + 1);
	append((const uint8_t *)s.data(), s.size());
	bytes.push_back(0);
}

void ByteWriter::sizedBlock(const std::vector<uint8_t> &data, const char *what) {
	if (data.size() > 0xFFFF) {
		throw KitError(fieldMessage(what, "block larger than 65535 bytes", (long long)data.size()));
	}
	u16((unsigned)data.size());
	append(data);
}

void ByteReader::need(size_t n, const char *what) const {
	// Comparing with the bytes left, rather than adding n to _pos, keeps a huge n from wrapping
	// round and passing the test.
	if (n > _size - _pos) {
		throw KitError(std::string(what) + ": file ends at offset " + std::to_string(_size) +
			", " + std::to_string(n) + " bytes needed at offset " + std::to_string(_pos));
	}
}

uint8_t ByteReader::u8(const char *what) {
	need(1, what);
	return _data[_pos++];
}

uint16_t ByteReader::u16(const char *what) {
	const uint16_t v = peekU16(what);
	_pos += 2;
	return v;
}

uint16_t ByteReader::peekU16(const char *what) const {
	need(2, what);
	return (uint16_t)(_data[_pos] | (_data[_pos + 1] << 8));
}

uint32_t ByteReader::u32(const char *what) {
	need(4, what);
	uint32_t v = 0;
	for (int i = 0; i < 4; ++i) {
		// The cast comes before the shift: a byte is promoted to a signed int, which a top byte of
		// 0x80 or more shifted by 24 would overflow.
		v |= (uint32_t)_data[_pos + i] << (8 * i);
	}
	_pos += 4;
	return v;
}

std::vector<uint8_t> ByteReader::bytes(size_t n, const char *what) {
	need(n, what);
	std::vector<uint8_t> out(_data + _pos, _data + _pos + n);
	_pos += n;
	return out;
}

std::string ByteReader::countedString(const char *what) {
	const size_t start = _pos;
	const uint16_t n = u16(what);
	need(n, what);
	// A length of 0 has no room even for the terminator. It is tested first, since the second test
	// would otherwise look at the byte before the text.
	if (n == 0 || _data[_pos + n - 1] != 0) {
		throw KitError(std::string(what) + ": counted string at offset " + std::to_string(start) +
			" does not end with a zero byte");
	}
	std::string s((const char *)_data + _pos, n - 1);
	_pos += n;
	return s;
}

std::vector<uint8_t> readFileBytes(const std::string &path) {
	FILE *fp = fopen(path.c_str(), "rb");
	if (!fp) {
		throw KitError("cannot open '" + path + "': " + strerror(errno));
	}
	std::vector<uint8_t> data;
	uint8_t buf[65536];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) {
		data.insert(data.end(), buf, buf + n);
	}
	// fread returns 0 both at the end of the file and on an error, so ferror has to tell them
	// apart, and before fclose ends the use of fp.
	const bool failed = ferror(fp) != 0;
	fclose(fp);
	if (failed) {
		throw KitError("cannot read '" + path + "'");
	}
	return data;
}

bool saveBytes(const std::string &path, const std::vector<uint8_t> &bytes, std::string *err) {
	const std::filesystem::path parent = std::filesystem::path(path).parent_path();
	std::error_code ec;
	if (!parent.empty()) {
		// The result in ec is not looked at: if the folder could not be made, the fopen below
		// fails and reports it.
		std::filesystem::create_directories(parent, ec);
	}
	FILE *fp = fopen(path.c_str(), "wb");
	if (!fp) {
		if (err) {
			*err = "cannot create '" + path + "': " + strerror(errno);
		}
		return false;
	}
	// An empty vector may have no storage at all; fwrite must not see a null pointer.
	const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
	// Buffered bytes may reach the disk only here, so a full disk can show up as a failed fclose.
	// It is called even after a failed write, so the file is closed on both paths.
	const bool closed = fclose(fp) == 0;
	if (!written || !closed) {
		if (err) {
			*err = "cannot write '" + path + "'";
		}
		return false;
	}
	return true;
}

std::string dataPath(const std::string &dataDir, const std::string &gameName) {
	char *fixed = fixPath(gameName.c_str());
	if (!fixed) {
		throw KitError("out of memory");
	}
	std::string path = dataDir + "/" + fixed;
	free(fixed);
	return path;
}

} // namespace kit
