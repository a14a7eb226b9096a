// The film decoder against libavcodec's Cinepak decoder on the same frames:
// every picture chunk of the sample game's films. Before timing, both decode
// each film from its first frame and every frame must show the same pixels
// (the overlay's bytes put through Cinepak's own colour conversion, which is
// what libavcodec gives as RGB), and so must ours drawing 16-bit pixels
// (5-6-5, the handheld's screen) as a film drawn straight into the screen
// does, against libavcodec's RGB put into 5-6-5. The counter
// "ours_time_over_libavcodec" is our decoding time over the peer's, measured
// in the same iterations.
//
// With --passes=N the program decodes every film N times with each decoder
// and ends, for callgrind to count the instructions of decodeFilmWithOurs,
// decodeFilmWithOursInto16Bits and decodeFilmWithLibavcodec; without it
// Google Benchmark times them.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}
#include "video/cinepak_decoder.h"

namespace {

typedef std::vector<uint8_t> Bytes;

enum {
	kWidth = 320,
	kHeight = 200,
	kOverlayPitch = 2 * kWidth
};

const std::string kGameData = QX_BINARY_DIR "/game/data";

// A picture chunk, followed by the zero bytes libavcodec's readers may look at.
struct Frame {
	Bytes padded;
	uint32 size;
};

struct Film {
	std::string name;
	std::vector<Frame> frames;
	size_t bytes = 0;
};

uint32_t le32(const uint8_t *p) {
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The picture chunks ("00dc") of a RIFF file, in file order, found by walking
// its lists.
void collectFrames(const Bytes &file, size_t pos, size_t end, Film &film) {
	while (pos + 8 <= end) {
		const std::string tag((const char *)&file[pos], 4);
		const uint32_t size = le32(&file[pos + 4]);
		const size_t body = pos + 8;
		if (body + size > end) {
			break;
		}
		if (tag == "RIFF" || tag == "LIST") {
			collectFrames(file, body + 4, body + size, film);
		} else if (tag.compare(2, 2, "dc") == 0) {
			Frame frame;
			frame.padded.assign(file.begin() + body, file.begin() + body + size);
			frame.padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
			frame.size = size;
			film.bytes += size;
			film.frames.push_back(frame);
		}
		pos = body + size + (size & 1);
	}
}

std::vector<Film> gameFilms() {
	std::vector<std::string> paths;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(kGameData)) {
		std::string ext = entry.path().extension().string();
		std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
		if (ext == ".avi") {
			paths.push_back(entry.path().string());
		}
	}
	std::sort(paths.begin(), paths.end());
	std::vector<Film> films;
	for (const std::string &path : paths) {
		std::ifstream in(path, std::ios::binary);
		const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		Film film;
		film.name = std::filesystem::path(path).filename().string();
		collectFrames(file, 0, file.size(), film);
		if (!film.frames.empty()) {
			films.push_back(film);
		}
	}
	if (films.empty()) {
		fprintf(stderr, "no film with picture chunks under %s\n", kGameData.c_str());
		exit(1);
	}
	return films;
}

// The engine's decoder over a 320x200 overlay of its own.
struct Ours {
	Cinepak_Decoder decoder;
	Bytes overlay;
	Ours() : overlay(kOverlayPitch * kHeight) {
		decoder._yuvFrame = overlay.data();
		decoder._yuvPitch = kOverlayPitch;
	}
};

// The same into a 320x200 screen of 5-6-5 pixels.
const ScreenPixelFormat16 kRgb565 = { 3, 11, 2, 5, 3, 0, 0 };

struct OursInto16Bits {
	Cinepak_Decoder decoder;
	std::vector<uint16_t> screen;
	OursInto16Bits() : screen(kWidth * kHeight) {
		decoder.setPixelFormat(&kRgb565);
		decoder._yuvFrame = (uint8_t *)screen.data();
		decoder._yuvPitch = 2 * kWidth;
	}
};

// libavcodec's decoder, opened afresh for each film as the player opens ours.
struct Peer {
	AVCodecContext *ctx = nullptr;
	AVPacket *packet = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();

	Peer() {
		const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_CINEPAK);
		ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
		if (!ctx) {
			fprintf(stderr, "libavcodec has no Cinepak decoder\n");
			exit(1);
		}
		ctx->width = kWidth;
		ctx->height = kHeight;
		ctx->bits_per_coded_sample = 24;
		if (avcodec_open2(ctx, codec, nullptr) < 0) {
			fprintf(stderr, "libavcodec cannot open its Cinepak decoder\n");
			exit(1);
		}
	}
	~Peer() {
		av_frame_free(&frame);
		av_packet_free(&packet);
		avcodec_free_context(&ctx);
	}
	// The decoded frame stays in `frame` until the next call.
	bool decode(const Frame &f) {
		av_frame_unref(frame);
		packet->data = const_cast<uint8_t *>(f.padded.data());
		packet->size = (int)f.size;
		return avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0;
	}
	Peer(const Peer &) = delete;
	Peer &operator=(const Peer &) = delete;
};

// Both decoders are made outside what is counted and timed; a film starts
// with a key frame, so a decoder that played it before decodes it the same.
__attribute__((noinline)) void decodeFilmWithOurs(Ours &ours, const Film &film) {
	for (const Frame &f : film.frames) {
		ours.decoder.decode(f.padded.data(), f.size);
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(ours.overlay.data());
}

__attribute__((noinline)) void decodeFilmWithOursInto16Bits(OursInto16Bits &ours, const Film &film) {
	for (const Frame &f : film.frames) {
		ours.decoder.decode(f.padded.data(), f.size);
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(ours.screen.data());
}

__attribute__((noinline)) void decodeFilmWithLibavcodec(Peer &peer, const Film &film) {
	for (const Frame &f : film.frames) {
		benchmark::DoNotOptimize(peer.decode(f));
		benchmark::ClobberMemory();
	}
}

uint8_t clampByte(int v) {
	return (uint8_t)std::min(255, std::max(0, v));
}

// The first frame of the film whose pictures differ, or -1 when all agree.
int firstDifferingFrame(const Film &film) {
	Ours ours;
	OursInto16Bits ours16;
	Peer peer;
	for (size_t i = 0; i < film.frames.size(); ++i) {
		ours.decoder.decode(film.frames[i].padded.data(), film.frames[i].size);
		ours16.decoder.decode(film.frames[i].padded.data(), film.frames[i].size);
		if (!peer.decode(film.frames[i]) || peer.frame->format != AV_PIX_FMT_RGB24) {
			return (int)i;
		}
		for (int y = 0; y < kHeight; ++y) {
			const uint8_t *rgb = peer.frame->data[0] + y * peer.frame->linesize[0];
			for (int x = 0; x < kWidth; ++x) {
				const uint8_t *p = &ours.overlay[y * kOverlayPitch + (x / 2) * 4];
				const int u = p[0] - 128, luma = p[1 + (x & 1) * 2], v = p[2] - 128;
				const uint8_t r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
				if (r != clampByte(luma + 2 * v) || g != clampByte(luma - u / 2 - v) || b != clampByte(luma + 2 * u)) {
					return (int)i;
				}
				if (ours16.screen[y * kWidth + x] != (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))) {
					return (int)i;
				}
			}
		}
	}
	return -1;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeFilm(benchmark::State &state, const Film *film) {
	const int differs = firstDifferingFrame(*film);
	if (differs >= 0) {
		state.SkipWithError(("frame " + std::to_string(differs) + " differs from libavcodec's").c_str());
		return;
	}
	Ours ours;
	OursInto16Bits ours16;
	Peer peer;
	double oursTime = 0, ours16Time = 0, peerTime = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		decodeFilmWithOurs(ours, *film);
		const double t = secondsSince(start);
		oursTime += t;
		state.SetIterationTime(t);
		start = std::chrono::steady_clock::now();
		decodeFilmWithOursInto16Bits(ours16, *film);
		ours16Time += secondsSince(start);
		start = std::chrono::steady_clock::now();
		decodeFilmWithLibavcodec(peer, *film);
		peerTime += secondsSince(start);
	}
	state.SetBytesProcessed(state.iterations() * film->bytes);
	state.counters["frames"] = (double)film->frames.size();
	state.counters["ours_time_over_libavcodec"] = oursTime / peerTime;
	state.counters["ours_16bit_time_over_libavcodec"] = ours16Time / peerTime;
}

} // namespace

int main(int argc, char **argv) {
	const std::vector<Film> films = gameFilms();
	// --passes=N FILM: the one film, for a count of its own.
	if (argc == 3 && strncmp(argv[1], "--passes=", 9) == 0) {
		const int n = atoi(argv[1] + 9);
		for (const Film &film : films) {
			if (film.name != argv[2]) {
				continue;
			}
			const int differs = firstDifferingFrame(film);
			if (differs >= 0) {
				fprintf(stderr, "%s: frame %d differs from libavcodec's\n", film.name.c_str(), differs);
				return 1;
			}
			Ours ours;
			OursInto16Bits ours16;
			Peer peer;
			for (int i = 0; i < n; ++i) {
				decodeFilmWithOurs(ours, film);
				decodeFilmWithOursInto16Bits(ours16, film);
				decodeFilmWithLibavcodec(peer, film);
			}
			printf("%zu\n", film.frames.size());
			return 0;
		}
		fprintf(stderr, "no film %s\n", argv[2]);
		return 1;
	}
	for (const Film &film : films) {
		benchmark::RegisterBenchmark(("BM_DecodeFilm/" + film.name).c_str(), BM_DecodeFilm, &film)
			->UseManualTime()
			->Unit(benchmark::kMillisecond);
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
