// The LZSS decoder against zlib's inflate and LZ4 on the same bytes, the two
// kinds of data the game keeps packed: the built sample game's scene
// pictures, in the 32768-byte chunks a picture file holds, and every sprite
// and portrait frame of its sprite sets. Each iteration decodes everything with all three
// and checks that each gave back the original bytes; the counters
// "zlib_time_over_ours" and "lz4_time_over_ours" are the peers' decoding
// times divided by ours, measured in the same iterations.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include "kit/kit.h"
#include "resources/decoder.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The sample game as the kit built it.
const std::string kGameData = QX_BINARY_DIR "/game/data";

std::vector<std::string> gameFiles(const std::string &extension) {
	std::vector<std::string> files;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(kGameData)) {
		if (entry.path().extension() == extension) {
			files.push_back(entry.path().string());
		}
	}
	std::sort(files.begin(), files.end());
	return files;
}

Bytes fileBytes(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One piece of data packed three ways.
struct Packed {
	Bytes original, lzss, zlib, lz4;
};

Packed pack(const uint8_t *data, size_t size) {
	Packed p;
	p.original.assign(data, data + size);
	p.lzss = kit::compressLzss(data, size);
	uLongf zlibSize = compressBound(size);
	p.zlib.resize(zlibSize);
	if (compress2(p.zlib.data(), &zlibSize, data, size, 9) != Z_OK) {
		abort();
	}
	p.zlib.resize(zlibSize);
	p.lz4.resize(LZ4_compressBound((int)size));
	const int lz4Size = LZ4_compress_HC((const char *)data, (char *)p.lz4.data(), (int)size, (int)p.lz4.size(), LZ4HC_CLEVEL_MAX);
	if (lz4Size <= 0) {
		abort();
	}
	p.lz4.resize(lz4Size);
	return p;
}

std::vector<Packed> pictureChunks() {
	std::vector<Packed> chunks;
	for (const std::string &path : gameFiles(".wgp")) {
		const Bytes file = fileBytes(path);
		const Bytes rows = kit::bitmapRows(kit::readPictureFile(file.data(), file.size()).picture);
		for (size_t pos = 0; pos < rows.size(); pos += 32768) {
			chunks.push_back(pack(rows.data() + pos, std::min<size_t>(32768, rows.size() - pos)));
		}
	}
	return chunks;
}

// Every frame of the sprite sets and portraits; the frame image of the
// dialogue is a single packed image, not a set, and is left out.
std::vector<Packed> spriteFrames() {
	std::vector<Packed> frames;
	for (const std::string &path : gameFiles(".spr")) {
		const Bytes file = fileBytes(path);
		kit::SprFile spr;
		try {
			spr = kit::readSprFile(file.data(), file.size());
		} catch (const std::exception &) {
			continue;
		}
		for (const auto &motion : spr.motions) {
			for (const kit::FrameRecord &f : motion) {
				const Bytes raw = kit::encodeFrameImage(f.image);
				frames.push_back(pack(raw.data(), raw.size()));
			}
		}
	}
	return frames;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void decodeAgainstPeers(benchmark::State &state, const std::vector<Packed> &set) {
	size_t original = 0, lzss = 0, zlib = 0, lz4 = 0;
	for (const Packed &p : set) {
		original += p.original.size();
		lzss += p.lzss.size();
		zlib += p.zlib.size();
		lz4 += p.lz4.size();
	}
	Bytes out(65536);
	double ours = 0, zlibTime = 0, lz4Time = 0;
	bool equal = true;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		for (const Packed &p : set) {
			benchmark::DoNotOptimize(decodeLzss(p.lzss.data(), (uint32)p.lzss.size(), out.data(), (uint32)out.size()));
			benchmark::ClobberMemory();
		}
		const double t = secondsSince(start);
		ours += t;
		state.SetIterationTime(t);
		start = std::chrono::steady_clock::now();
		for (const Packed &p : set) {
			uLongf size = out.size();
			benchmark::DoNotOptimize(uncompress(out.data(), &size, p.zlib.data(), p.zlib.size()));
			benchmark::ClobberMemory();
		}
		zlibTime += secondsSince(start);
		start = std::chrono::steady_clock::now();
		for (const Packed &p : set) {
			benchmark::DoNotOptimize(LZ4_decompress_safe((const char *)p.lz4.data(), (char *)out.data(), (int)p.lz4.size(), (int)out.size()));
			benchmark::ClobberMemory();
		}
		lz4Time += secondsSince(start);
	}
	// Outside the timed loops: every decoder must have given the original back.
	for (const Packed &p : set) {
		const int n = decodeLzss(p.lzss.data(), (uint32)p.lzss.size(), out.data(), (uint32)out.size());
		equal = equal && n == (int)p.original.size() && std::equal(p.original.begin(), p.original.end(), out.begin());
		uLongf size = out.size();
		equal = equal && uncompress(out.data(), &size, p.zlib.data(), p.zlib.size()) == Z_OK && size == p.original.size() &&
			std::equal(p.original.begin(), p.original.end(), out.begin());
		equal = equal && LZ4_decompress_safe((const char *)p.lz4.data(), (char *)out.data(), (int)p.lz4.size(), (int)out.size()) == (int)p.original.size() &&
			std::equal(p.original.begin(), p.original.end(), out.begin());
	}
	if (!equal) {
		state.SkipWithError("a decoder did not give the original bytes back");
		return;
	}
	state.SetBytesProcessed(state.iterations() * original);
	state.counters["zlib_time_over_ours"] = zlibTime / ours;
	state.counters["lz4_time_over_ours"] = lz4Time / ours;
	state.counters["lzss/original"] = (double)lzss / original;
	state.counters["zlib/original"] = (double)zlib / original;
	state.counters["lz4/original"] = (double)lz4 / original;
}

void BM_DecodePictures(benchmark::State &state) {
	static const std::vector<Packed> chunks = pictureChunks();
	decodeAgainstPeers(state, chunks);
}
BENCHMARK(BM_DecodePictures)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DecodeSprites(benchmark::State &state) {
	static const std::vector<Packed> frames = spriteFrames();
	decodeAgainstPeers(state, frames);
}
BENCHMARK(BM_DecodeSprites)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The kit's coder, for the size of what the game ships.
void BM_EncodePicture(benchmark::State &state) {
	const Bytes file = fileBytes(gameFiles(".wgp").at(0));
	const Bytes rows = kit::bitmapRows(kit::readPictureFile(file.data(), file.size()).picture);
	for (auto _ : state) {
		benchmark::DoNotOptimize(kit::compressLzss(rows.data(), rows.size()).data());
	}
	state.SetBytesProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_EncodePicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
