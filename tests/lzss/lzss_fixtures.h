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

#endif // TESTS_LZSS_FIXTURES_H
