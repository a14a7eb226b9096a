// The LZSS decoder against zlib's inflate and LZ4 on the same bytes, input
// by input: the built sample game's flat pictures and its sprite sets, the
// hero's on its own, and the kinds that pack worst, made at build time by
// make-lzss-inputs.sh: a photograph, a fractal, a noisy gradient and a
// drawing, each dithered to 256 colours, and a sprite set cut from a
// dithered photograph. The streams are the ones the files store (every
// chunk of a picture, every frame of a sprite set); zlib and LZ4 pack what
// each stream expands to. Each iteration decodes the input with all three
// and with a plain copy of its bytes, and every decoder is checked to give
// the original back. "zlib_time_over_ours" and "lz4_time_over_ours" are the
// peers' decoding times divided by ours, "copy_time_over_ours" that of the
// copy, the floor no decoder beats, all measured in the same iterations.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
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

// The sample game as the kit built it, and the benchmark's own inputs.
const std::string kGameData = QX_BINARY_DIR "/game/data";
const std::string kInputs = QX_LZSS_INPUTS;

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
	if (!in) {
		fprintf(stderr, "cannot read %s\n", path.c_str());
		abort();
	}
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One stream as stored, with what it expands to packed by the peers.
struct Packed {
	Bytes original, lzss, zlib, lz4;
};

Packed pack(const uint8_t *stream, size_t size) {
	Packed p;
	p.lzss.assign(stream, stream + size);
	p.original = kit::decompressLzss(stream, size);
	uLongf zlibSize = compressBound(p.original.size());
	p.zlib.resize(zlibSize);
	if (compress2(p.zlib.data(), &zlibSize, p.original.data(), p.original.size(), 9) != Z_OK) {
		abort();
	}
	p.zlib.resize(zlibSize);
	p.lz4.resize(LZ4_compressBound((int)p.original.size()));
	const int lz4Size = LZ4_compress_HC((const char *)p.original.data(), (char *)p.lz4.data(), (int)p.original.size(), (int)p.lz4.size(), LZ4HC_CLEVEL_MAX);
	if (lz4Size <= 0) {
		abort();
	}
	p.lz4.resize(lz4Size);
	return p;
}

// Every chunk of the pictures, in the engine's chunk buffer order.
std::vector<Packed> pictureChunks(const std::vector<std::string> &paths) {
	std::vector<Packed> chunks;
	for (const std::string &path : paths) {
		const Bytes file = fileBytes(path);
		const kit::PictureFile pic = kit::readPictureFile(file.data(), file.size());
		size_t pos = 2;
		for (size_t chunkSize : pic.chunkSizes) {
			pos += 2;
			if (chunkSize != 0) {
				chunks.push_back(pack(file.data() + pos, chunkSize));
			}
			pos += chunkSize;
		}
	}
	return chunks;
}

// Every frame of the sprite sets. The sample game's frame image of the
// dialogue is a single packed image, not a set, and is left out.
std::vector<Packed> spriteFrames(const std::vector<std::string> &paths) {
	std::vector<Packed> frames;
	for (const std::string &path : paths) {
		const Bytes file = fileBytes(path);
		kit::SprFile spr;
		try {
			spr = kit::readSprFile(file.data(), file.size());
		} catch (const std::exception &) {
			continue;
		}
		for (const auto &motion : spr.motions) {
			for (const kit::FrameRecord &f : motion) {
				frames.push_back(pack(f.data.data(), f.data.size()));
			}
		}
	}
	return frames;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void decodeAgainstPeers(benchmark::State &state, const std::vector<Packed> &set) {
	if (set.empty()) {
		state.SkipWithError("no input");
		return;
	}
	size_t original = 0, lzss = 0, zlib = 0, lz4 = 0;
	for (const Packed &p : set) {
		original += p.original.size();
		lzss += p.lzss.size();
		zlib += p.zlib.size();
		lz4 += p.lz4.size();
	}
	Bytes out(65536);
	double ours = 0, zlibTime = 0, lz4Time = 0, copyTime = 0;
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
		start = std::chrono::steady_clock::now();
		for (const Packed &p : set) {
			memcpy(out.data(), p.original.data(), p.original.size());
			benchmark::ClobberMemory();
		}
		copyTime += secondsSince(start);
	}
	// Outside the timed loops: every decoder must have given the original back.
	bool equal = true;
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
	state.counters["copy_time_over_ours"] = copyTime / ours;
	state.counters["lzss/original"] = (double)lzss / original;
	state.counters["zlib/original"] = (double)zlib / original;
	state.counters["lz4/original"] = (double)lz4 / original;
}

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

struct Input {
	const char *name;
	std::vector<Packed> (*load)();
	// Loaded on the first run: the benchmark library runs a function more than once.
	bool loaded;
	std::vector<Packed> set;
};

Input inputs[] = {
	{ "sample_pictures", [] { return pictureChunks(gameFiles(".wgp")); }, false, {} },
	{ "photo", [] { return pictureChunks({ kInputs + "/photo.wgp" }); }, false, {} },
	{ "fractal", [] { return pictureChunks({ kInputs + "/fractal.wgp" }); }, false, {} },
	{ "noisy_gradient", [] { return pictureChunks({ kInputs + "/gradient.wgp" }); }, false, {} },
	{ "drawing", [] { return pictureChunks({ kInputs + "/drawing.wgp" }); }, false, {} },
	{ "sample_sprite_sets", [] { return spriteFrames(gameFiles(".spr")); }, false, {} },
	{ "hero_sprites", [] { return spriteFrames({ kGameData + "/mov/hero.spr" }); }, false, {} },
	{ "dithered_sprites", [] { return spriteFrames({ kInputs + "/dithered.spr" }); }, false, {} },
};

} // namespace

int main(int argc, char **argv) {
	for (Input &input : inputs) {
		benchmark::RegisterBenchmark((std::string("BM_Decode/") + input.name).c_str(), [&input](benchmark::State &state) {
			if (!input.loaded) {
				input.set = input.load();
				input.loaded = true;
			}
			decodeAgainstPeers(state, input.set);
		})->UseManualTime()->Unit(benchmark::kMicrosecond);
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
