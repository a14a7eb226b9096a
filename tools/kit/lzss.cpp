#include "lzss.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "resources/decoder.h"
#include "startup/intern.h"

namespace kit {

namespace {

enum {
	kMinShortLength = 2,
	kMaxShortLength = 5,
	kMaxShortDistance = 256,
	kMinLongLength = 3,
	kMaxLongLength = 9,
	kMaxRunLength = 256,
	kMaxDistance = kLzssWindowSize,
	// Deeper chains keep finding slightly better matches in noisy pictures,
	// for time that grows with the depth; fixtures are built in every test.
	kMaxChainDepth = 64,
	// Code sizes in bits: every flag bit also costs one bit of a control word.
	kLiteralBits = 1 + 8,
	kShortBits = 4 + 8,
	kLongBits = 2 + 16,
	kRunBits = 2 + 16 + 8,
	// Every block keeps room for the code that closes it.
	kCloseCodeFlagBits = 2,
	kCloseCodeBytes = 3,
	kStreamBytesPerBlock = kLzssBlockSize - 2
};

enum CodeKind {
	kCodeLiteral,
	kCodeShort,
	kCodeLong,
	kCodeRun
};

struct Code {
	CodeKind kind;
	uint32_t length;
	uint32_t distance;
};

// The best match of each reach starting at one position: the longest within
// the short codes' distance and the longest within the whole window.
struct Matches {
	uint32_t shortLength;
	uint32_t shortDistance;
	uint32_t longLength;
	uint32_t longDistance;
};

// Hash chains on the exact two bytes at each position.
std::vector<Matches> findMatches(const uint8_t *data, size_t size) {
	std::vector<Matches> matches(size, Matches{0, 0, 0, 0});
	std::vector<int32_t> head(65536, -1);
	std::vector<int32_t> prev(size, -1);
	for (size_t i = 0; i + 1 < size; ++i) {
		const uint32_t key = data[i] | (data[i + 1] << 8);
		const size_t maxLength = std::min<size_t>(kMaxRunLength, size - i);
		const size_t shortWanted = std::min<size_t>(kMaxShortLength, maxLength);
		Matches &m = matches[i];
		int depth = 0;
		for (int32_t j = head[key]; j >= 0 && depth < kMaxChainDepth; j = prev[j], ++depth) {
			const uint32_t distance = (uint32_t)(i - j);
			if (distance > kMaxDistance) {
				break;
			}
			const bool shortReach = distance <= kMaxShortDistance;
			// Once the short codes have their longest match, only a longer
			// match helps.
			if ((!shortReach || m.shortLength >= shortWanted) && (m.longLength == maxLength || data[j + m.longLength] != data[i + m.longLength])) {
				continue;
			}
			uint32_t length = 2;
			while (length < maxLength && data[j + length] == data[i + length]) {
				++length;
			}
			if (shortReach && length > m.shortLength) {
				m.shortLength = length;
				m.shortDistance = distance;
			}
			if (length > m.longLength) {
				m.longLength = length;
				m.longDistance = distance;
			}
			// Candidates come nearest first: once past the short reach, a
			// match of the greatest length cannot be bettered.
			if (m.longLength == maxLength && (!shortReach || m.shortLength >= shortWanted)) {
				break;
			}
		}
		prev[i] = head[key];
		head[key] = (int32_t)i;
	}
	return matches;
}

// The parse of least total size, found backwards from the end. The size of
// a code depends only on its kind, so each length takes the cheapest kind
// that reaches it: short up to 5, long up to 9, a run beyond.
std::vector<Code> parse(const uint8_t *data, size_t size) {
	const std::vector<Matches> matches = findMatches(data, size);
	std::vector<uint32_t> cost(size + 1, 0);
	std::vector<Code> choice(size);
	for (size_t i = size; i-- > 0;) {
		cost[i] = cost[i + 1] + kLiteralBits;
		choice[i] = Code{kCodeLiteral, 1, 0};
		const Matches &m = matches[i];
		auto consider = [&](CodeKind kind, uint32_t bits, uint32_t distance, uint32_t first, uint32_t last) {
			for (uint32_t length = first; length <= last; ++length) {
				if (cost[i + length] + bits < cost[i]) {
					cost[i] = cost[i + length] + bits;
					choice[i] = Code{kind, length, distance};
				}
			}
		};
		const uint32_t shortLast = std::min<uint32_t>(m.shortLength, kMaxShortLength);
		consider(kCodeShort, kShortBits, m.shortDistance, kMinShortLength, shortLast);
		consider(kCodeLong, kLongBits, m.longDistance, std::max<uint32_t>(shortLast + 1, kMinLongLength), std::min<uint32_t>(m.longLength, kMaxLongLength));
		consider(kCodeRun, kRunBits, m.longDistance, kMaxLongLength + 1, m.longLength);
	}
	std::vector<Code> codes;
	for (size_t i = 0; i < size; i += choice[i].length) {
		codes.push_back(choice[i]);
	}
	return codes;
}

// Lays codes out in one block exactly as the decoder reads them: the next
// control word is reserved the moment the current one is full, after the
// data bytes written so far.
class BlockWriter {
public:
	explicit BlockWriter(std::vector<uint8_t> &out) : _out(out), _start(out.size()) {
		_out.resize(_start + 2);
		reserveControlWord();
	}

	// Whether the code and the one closing the block still fit in it.
	bool fits(uint32_t flagBits, uint32_t bytes) const {
		const uint32_t totalBits = _bitCount + flagBits + kCloseCodeFlagBits;
		const size_t used = _out.size() - _start - 2;
		return used + bytes + kCloseCodeBytes + 2 * (totalBits / 16) <= kStreamBytesPerBlock;
	}

	void putBit(bool bit) {
		if (bit) {
			_bits |= 1 << _bitCount;
		}
		if (++_bitCount == 16) {
			WRITE_LE_UINT16(&_out[_controlPos], _bits);
			reserveControlWord();
		}
	}

	void putByte(uint8_t b) {
		_out.push_back(b);
	}

	void putWord(uint16_t w) {
		putByte(w & 0xFF);
		putByte(w >> 8);
	}

	// Pads a full block to 4096 bytes and the last one to a whole number of
	// paragraphs, and stores its checksum.
	void finish(bool fullBlock) {
		WRITE_LE_UINT16(&_out[_controlPos], _bits);
		size_t blockSize = _out.size() - _start;
		if (fullBlock) {
			blockSize = kLzssBlockSize;
		} else {
			blockSize = (blockSize + kLzssParagraphSize - 1) / kLzssParagraphSize * kLzssParagraphSize;
		}
		_out.resize(_start + blockSize, 0);
		WRITE_LE_UINT16(&_out[_start], lzssBlockChecksum(&_out[_start], (uint32)blockSize));
	}

private:
	void reserveControlWord() {
		_controlPos = _out.size();
		_out.resize(_controlPos + 2, 0);
		_bits = 0;
		_bitCount = 0;
	}

	std::vector<uint8_t> &_out;
	size_t _start;
	size_t _controlPos;
	uint16_t _bits;
	uint32_t _bitCount;
};

uint32_t flagBitsOf(const Code &code) {
	return code.kind == kCodeLiteral ? 1 : code.kind == kCodeShort ? 4 : 2;
}

uint32_t bytesOf(const Code &code) {
	return code.kind == kCodeLong ? 2 : code.kind == kCodeRun ? 3 : 1;
}

uint16_t longCodeWord(uint32_t distance, uint32_t lengthField) {
	const uint16_t offset = (uint16_t)(0x10000 - distance);
	return (uint16_t)(((offset & 0x1F00) << 3) | (lengthField << 8) | (offset & 0x00FF));
}

void putCode(BlockWriter &w, const uint8_t *data, size_t pos, const Code &code) {
	switch (code.kind) {
	case kCodeLiteral:
		w.putBit(1);
		w.putByte(data[pos]);
		break;
	case kCodeShort: {
		const uint32_t v = code.length - kMinShortLength;
		w.putBit(0);
		w.putBit(0);
		w.putBit((v >> 1) & 1);
		w.putBit(v & 1);
		w.putByte((uint8_t)(kMaxShortDistance - code.distance));
		break;
	}
	case kCodeLong:
		w.putBit(0);
		w.putBit(1);
		w.putWord(longCodeWord(code.distance, code.length - 2));
		break;
	case kCodeRun:
		w.putBit(0);
		w.putBit(1);
		w.putWord(longCodeWord(code.distance, 0));
		w.putByte((uint8_t)(code.length - 1));
		break;
	}
}

void putControlCode(BlockWriter &w, uint8_t b) {
	w.putBit(0);
	w.putBit(1);
	w.putWord(0);
	w.putByte(b);
}

} // namespace

std::vector<uint8_t> compressLzss(const uint8_t *data, size_t size) {
	if (size > 0x7FFFFFFF) {
		throw std::runtime_error("compressLzss: input too large for a stream");
	}
	const std::vector<Code> codes = parse(data, size);
	std::vector<uint8_t> out(kLzssHeaderSize, 0);
	std::optional<BlockWriter> w(std::in_place, out);
	size_t pos = 0;
	for (const Code &code : codes) {
		if (!w->fits(flagBitsOf(code), bytesOf(code))) {
			putControlCode(*w, kLzssEndOfBlock);
			w->finish(true);
			w.emplace(out);
		}
		putCode(*w, data, pos, code);
		pos += code.length;
	}
	putControlCode(*w, kLzssEndOfStream);
	w->finish(false);
	WRITE_LE_UINT32(&out[0], (uint32)size);
	WRITE_LE_UINT32(&out[4], (uint32)((out.size() - kLzssHeaderSize) / kLzssParagraphSize));
	return out;
}

std::vector<uint8_t> decompressLzss(const uint8_t *stream, size_t size) {
	uint32 outputSize;
	uint32 inputSize;
	if ((uint32)size != size || !lzssStreamHeader(stream, (uint32)size, &outputSize, &inputSize)) {
		throw std::runtime_error("decompressLzss: stream shorter than its header announces");
	}
	if (outputSize > lzssMaxOutputSize(inputSize)) {
		throw std::runtime_error("decompressLzss: header announces more output than the stream can hold");
	}
	std::vector<uint8_t> out(outputSize);
	if (decodeLzss(stream, (uint32)size, out.data(), outputSize) < 0) {
		throw std::runtime_error("decompressLzss: corrupt stream");
	}
	return out;
}

} // namespace kit
