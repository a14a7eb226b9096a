// Streams written by hand for the decoder's tests, and exact-size buffers
// that let the address sanitizer catch any access past them.
#ifndef TESTS_LZSS_FIXTURES_H
#define TESTS_LZSS_FIXTURES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A stream whose blocks hold the given bit streams (the bytes after the
// checksum field), each with its real checksum. Every block but the last is
// padded to 4096 bytes with padByte, the last to a whole number of paragraphs.
Bytes handStream(uint32_t outputSize, const std::vector<Bytes> &bitStreams, uint8_t padByte = 0);

struct DecodeResult {
	int result;
	Bytes output;
	std::string log;
};

// Decodes from a heap copy of exactly srcSize bytes (the whole stream unless
// given) into a heap buffer of exactly dstSize bytes, capturing stderr.
DecodeResult decodeExact(const Bytes &stream, uint32_t dstSize, size_t srcSize = SIZE_MAX);

size_t countOccurrences(const std::string &text, const std::string &what);

// One block's bit stream read the plain way, one bit, byte or word at a
// time, a control word loaded the moment the last bit of the one before is
// taken. A read past the block's end gives zeros and sets cut().
class PlainBits {
public:
	PlainBits(const uint8_t *stream, size_t begin, size_t end) : _s(stream), _pos(begin), _end(end) {
		_word = word();
		_left = 16;
	}

	bool bit() {
		const bool b = _word & 1;
		_word >>= 1;
		if (--_left == 0) {
			_word = word();
			_left = 16;
		}
		return b;
	}

	uint8_t byte() {
		if (_pos >= _end) {
			_cut = true;
			return 0;
		}
		return _s[_pos++];
	}

	uint16_t word() {
		if (_end - _pos < 2) {
			_cut = true;
			_pos = _end;
			return 0;
		}
		const uint16_t w = (uint16_t)(_s[_pos] | (_s[_pos + 1] << 8));
		_pos += 2;
		return w;
	}

	bool cut() const {
		return _cut;
	}

private:
	const uint8_t *_s;
	size_t _pos;
	size_t _end;
	bool _cut = false;
	uint16_t _word = 0;
	int _left = 0;
};

#endif // TESTS_LZSS_FIXTURES_H
