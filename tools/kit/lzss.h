// The authoring kit's LZSS coder: writes streams the engine's decoder expands.
#ifndef KIT_LZSS_H
#define KIT_LZSS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// A complete stream, 8-byte header included, with real checksums. Full
// blocks are 4096 bytes; the last is cut to a whole number of paragraphs.
std::vector<uint8_t> compressLzss(const uint8_t *data, size_t size);

// Expands a stream with the engine's decoder. Throws std::runtime_error on a
// corrupt stream; a checksum mismatch is reported but does not throw.
std::vector<uint8_t> decompressLzss(const uint8_t *stream, size_t size);

} // namespace kit

#endif // KIT_LZSS_H
