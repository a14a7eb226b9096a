#include <gtest/gtest.h>
#include <vector>
#include "resources/decoder.h"
#include "kit/lzss.h"

TEST(DecodeLzss, ThreeLiteralsThenEndCode) {
	const std::vector<uint8> s = {0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x15, 0x67, 0x17, 0x00, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	uint8 dst[3];
	EXPECT_EQ(decodeLzss(s.data(), s.size(), dst, sizeof(dst)), 3);
	EXPECT_EQ(std::vector<uint8>(dst, dst + 3), (std::vector<uint8>{0x61, 0x62, 0x63}));
}

TEST(CompressLzss, RoundTrip) {
	std::vector<uint8_t> d(20000);
	for (size_t i = 0; i < d.size(); ++i) d[i] = (i * 7) % 13 + (i / 1000);
	auto c = kit::compressLzss(d.data(), d.size());
	EXPECT_EQ(kit::decompressLzss(c.data(), c.size()), d);
	printf("%zu -> %zu\n", d.size(), c.size());
}
