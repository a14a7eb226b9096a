// Compression ratio and speed of the LZSS coder on the two kinds of data the
// game stores compressed: scene pictures and sprite frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kit/lzss.h"
#include "resources/decoder.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A 640x480 scene of 256 colours: a sky in dithered bands, hills, a flat
// floor, a few walls and windows in solid colours, and grain everywhere.
Bytes scenePicture() {
	const int w = 640, h = 480;
	Bytes pic(w * h);
	std::mt19937 rng(1);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			const int hill = 200 + (int)(30 * std::sin(x / 70.0) + 12 * std::sin(x / 17.0));
			int c;
			if (y < hill) {
				c = 16 + (y * 32 / hill) + ((x + y) & 1 && rng() % 4 == 0);
			} else if (y < 300) {
				c = 64 + ((y - hill) / 6) + (rng() % 8 == 0 ? (int)(rng() % 3) : 0);
			} else {
				c = 112 + ((x / 40 + y / 30) & 1) * 4 + (rng() % 16 == 0);
			}
			if (x >= 80 && x < 240 && y >= 150 && y < 360) {
				c = (x >= 120 && x < 200 && y >= 190 && y < 260) ? 200 : 180 + (y - 150) / 70;
			}
			if (x >= 420 && x < 600 && y >= 240 && y < 420) {
				c = 150 + ((x - 420) * 8 / 180);
			}
			pic[y * w + x] = (uint8_t)c;
		}
	}
	return pic;
}

// Character frames: a shaded body inside a transparent (0) border, each
// frame a little different from the last.
std::vector<Bytes> spriteFrames() {
	std::vector<Bytes> frames;
	std::mt19937 rng(2);
	for (int f = 0; f < 32; ++f) {
		const int w = 48 + (f % 4) * 8, h = 96;
		Bytes frame(w * h, 0);
		for (int y = 8; y < h - 4; ++y) {
			const double t = (y - 8) / (double)(h - 12);
			const int half = (int)(w * (0.18 + 0.12 * std::sin(t * 3.1 + f * 0.4)));
			for (int x = w / 2 - half; x < w / 2 + half; ++x) {
				frame[y * w + x] = (uint8_t)(40 + (x - w / 2 + half) * 6 / (2 * half) + (y / 12) * 8 + (rng() % 10 == 0));
			}
		}
		frames.push_back(frame);
	}
	return frames;
}

const Bytes &picture() {
	static const Bytes pic = scenePicture();
	return pic;
}

const std::vector<Bytes> &sprites() {
	static const std::vector<Bytes> frames = spriteFrames();
	return frames;
}

void setRatio(benchmark::State &state, size_t original, size_t compressed) {
	state.counters["compressed/original"] = (double)compressed / (double)original;
}

void BM_EncodePicture(benchmark::State &state) {
	const Bytes &pic = picture();
	size_t compressed = 0;
	for (auto _ : state) {
		const Bytes stream = kit::compressLzss(pic.data(), pic.size());
		compressed = stream.size();
		benchmark::DoNotOptimize(stream.data());
	}
	state.SetBytesProcessed(state.iterations() * pic.size());
	setRatio(state, pic.size(), compressed);
}

void BM_DecodePicture(benchmark::State &state) {
	const Bytes &pic = picture();
	const Bytes stream = kit::compressLzss(pic.data(), pic.size());
	Bytes out(pic.size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(decodeLzss(stream.data(), stream.size(), out.data(), out.size()));
		benchmark::ClobberMemory();
	}
	if (out != pic) {
		state.SkipWithError("picture did not round-trip");
	}
	state.SetBytesProcessed(state.iterations() * pic.size());
	setRatio(state, pic.size(), stream.size());
}

void BM_EncodeSprites(benchmark::State &state) {
	size_t original = 0, compressed = 0;
	for (auto _ : state) {
		original = compressed = 0;
		for (const Bytes &frame : sprites()) {
			const Bytes stream = kit::compressLzss(frame.data(), frame.size());
			original += frame.size();
			compressed += stream.size();
			benchmark::DoNotOptimize(stream.data());
		}
	}
	state.SetBytesProcessed(state.iterations() * original);
	setRatio(state, original, compressed);
}

void BM_DecodeSprites(benchmark::State &state) {
	std::vector<Bytes> streams;
	size_t original = 0, compressed = 0;
	for (const Bytes &frame : sprites()) {
		streams.push_back(kit::compressLzss(frame.data(), frame.size()));
		original += frame.size();
		compressed += streams.back().size();
	}
	Bytes out(65535);
	for (auto _ : state) {
		for (const Bytes &stream : streams) {
			benchmark::DoNotOptimize(decodeLzss(stream.data(), stream.size(), out.data(), out.size()));
		}
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * original);
	setRatio(state, original, compressed);
}

BENCHMARK(BM_EncodePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSprites)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
