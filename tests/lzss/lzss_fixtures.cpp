/*
 * Builds LZSS streams from raw bit streams and runs decodeLzss on buffers of exact size, so that
 * its result, its messages and the bytes it left alone can be compared.
 */
#include "lzss_fixtures.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "resources/decoder.h"

Bytes handStream(uint32_t outputSize, const std::vector<Bytes> &bitStreams, uint8_t padByte) {
	Bytes s(kLzssHeaderSize, 0);
	for (size_t k = 0; k < bitStreams.size(); ++k) {
		const size_t start = s.size();
		// Room for the checksum, which is filled in after the padding because it is computed over
		// the padded size.
		s.push_back(0);
		s.push_back(0);
		s.insert(s.end(), bitStreams[k].begin(), bitStreams[k].end());
		size_t blockSize = s.size() - start;
		if (k + 1 < bitStreams.size()) {
			blockSize = kLzssBlockSize;
		} else {
			// Rounds up to whole paragraphs of 16 bytes: 2 + 8 bytes become 16.
			blockSize = (blockSize + kLzssParagraphSize - 1) / kLzssParagraphSize * kLzssParagraphSize;
		}
		s.resize(start + blockSize, padByte);
		WRITE_LE_UINT16(&s[start], lzssBlockChecksum(&s[start], blockSize));
	}
	WRITE_LE_UINT32(&s[0], outputSize);
	WRITE_LE_UINT32(&s[4], (s.size() - kLzssHeaderSize) / kLzssParagraphSize);
	return s;
}

DecodeResult decodeExact(const Bytes &stream, uint32_t dstSize, size_t srcSize) {
	srcSize = std::min(srcSize, stream.size());
	std::unique_ptr<uint8_t[]> src(new uint8_t[srcSize]);
	std::copy(stream.begin(), stream.begin() + srcSize, src.get());
	std::unique_ptr<uint8_t[]> dst(new uint8_t[dstSize]);
	// The tests take a remaining 0xEE for a byte that was not written.
	memset(dst.get(), 0xEE, dstSize);
	DecodeResult r;
	testing::internal::CaptureStderr();
	r.result = decodeLzss(src.get(), srcSize, dst.get(), dstSize);
	r.log = testing::internal::GetCapturedStderr();
	r.output.assign(dst.get(), dst.get() + dstSize);
	return r;
}

size_t countOccurrences(const std::string &text, const std::string &what) {
	size_t n = 0;
	// Continues past the whole match, so overlapping ones are not counted: "aa" occurs once in
	// "aaa".
	for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) {
		++n;
	}
	return n;
}
