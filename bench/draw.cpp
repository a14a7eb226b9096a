// The cost of composing and presenting the busiest garden: all 50 objects
// visible, each a frame of the sample's sprites expanded anew, with ten
// foreground masks between them. Every tick must at least copy the composed
// 8-bit picture out and put the clean background back: two plain copies of
// 307,200 bytes. The counter "tick_over_two_copies" is the time of a whole
// tick, presentation included, divided by the time of those two copies alone.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine/game.h"
#include "kit/kit.h"
#include "support/headless_stub.h"

namespace {

// The sample game's sources, beside this file's folder.
std::string sourceDir() {
	const std::string file = __FILE__;
	return file.substr(0, file.rfind("/bench/"));
}

class BusyGarden {
public:
	HeadlessStub stub;
	Game *g;

	BusyGarden() {
		char tmpl[] = "/tmp/qx_bench_draw_XXXXXX";
		_dir = mkdtemp(tmpl);
		const std::string game = sourceDir() + "/game";
		const kit::Picture garden = kit::readPng(game + "/pictures/garden.png");
		if (!kit::saveBytes(kit::dataPath(_dir, "..\\wgp\\garden.wgp"), kit::writeWgp(garden)) ||
			!kit::saveBytes(_dir + "/SCN/_01.SCN", std::vector<uint8>{ 'E', 'n', 'd', '\r', '\n' })) {
			abort();
		}
		g = new Game(&stub, _dir.c_str(), _dir.c_str(), _dir.c_str());
		stub.init("bench", kGameScreenWidth, kGameScreenHeight);
		g->allocateTables();
		g->restart();
		g->loadWGP("..\\wgp\\garden.wgp");
		g->setupScreenPalette(g->_bitmapBuffer0 + kOffsetBitmapPalette);
		g->_sceneNumber = 1;
		addFrames(kit::loadSpriteSource(game + "/animations/garden.spr.txt"));
		addObjectsAndMasks();
	}
	~BusyGarden() {
		g->freeSceneTables();
		g->deallocateTables();
		delete g;
		stub.destroy();
		const std::string cmd = "rm -rf '" + _dir + "'";
		if (system(cmd.c_str()) != 0) {
			fprintf(stderr, "cannot remove %s\n", _dir.c_str());
		}
	}

	// The two plain copies no tick can avoid: the composed picture out, and
	// the clean background back over it.
	void twoPlainPictureCopies() {
		SceneBitmap *b = &g->_bitmapBuffer1;
		const size_t size = (size_t)(b->h + 1) * b->pitch;
		_out.resize(size);
		memcpy(_out.data(), b->bits, size);
		memcpy(b->bits, g->_bitmapBuffer3.bits, size);
	}

private:
	void addFrames(const kit::SpriteSet &set) {
		for (const kit::Motion &m : set.motions) {
			for (const kit::Frame &f : m.frames) {
				const std::vector<uint8> raw = kit::encodeFrameImage(f.image);
				const std::vector<uint8> stream = kit::compressLzss(raw.data(), raw.size());
				SceneObjectFrame &sof = g->_sceneObjectFramesTable[g->_sceneObjectFramesCount++];
				sof.data = (uint8 *)malloc(stream.size());
				memcpy(sof.data, stream.data(), stream.size());
				sof.dataSize = (uint32)stream.size();
				sof.hdr.num = f.nextFrame;
				sof.hdr.w = (int16)f.image.w;
				sof.hdr.h = (int16)f.image.h;
				sof.hdr.xPos = f.xPos;
				sof.hdr.yPos = f.yPos;
			}
		}
	}

	// A grid of 10 x 5 objects over the whole picture, each nearer than the
	// one before, every third mirrored; mask k lies between objects 5k and 5k + 1.
	void addObjectsAndMasks() {
		for (int i = 0; i < Game::NUM_SCENE_OBJECTS; ++i) {
			SceneObject &so = g->_sceneObjectsTable[g->_sceneObjectsCount++];
			memset(&so, 0, sizeof(so));
			so.x = (int16)(20 + (i % 10) * 60);
			so.y = (int16)(30 + (i / 10) * 90);
			so.z = (int16)(1000 - 10 * i);
			so.frameNum = (int16)(i % g->_sceneObjectFramesCount);
			so.flip = (i % 3 == 0) ? 2 : 0;
			so.state = 1;
		}
		for (int k = 0; k < 10; ++k) {
			Box &b = g->_boxesTable[k][g->_boxesCountTable[k]++];
			b.x1 = (int16)(k * 60);
			b.x2 = (int16)(b.x1 + 99);
			b.y1 = (int16)(40 + (k % 5) * 90);
			b.y2 = (int16)(b.y1 + 59);
			b.state = 2;
			b.z = (int16)(1000 - 50 * k - 5);
			b.startColor = (k % 2) ? 11 : 0;
			b.endColor = (k % 2) ? 8 : 0;
		}
	}

	std::string _dir;
	std::vector<uint8> _out;
};

BusyGarden &garden() {
	static BusyGarden b;
	return b;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ComposeAndPresentBusiestGarden(benchmark::State &state) {
	BusyGarden &b = garden();
	double tickSeconds = 0;
	double copySeconds = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		b.g->redrawObjects();
		b.stub.updateScreen();
		const double tick = secondsSince(start);
		start = std::chrono::steady_clock::now();
		b.twoPlainPictureCopies();
		copySeconds += secondsSince(start);
		tickSeconds += tick;
		state.SetIterationTime(tick);
	}
	state.counters["tick_over_two_copies"] = tickSeconds / copySeconds;
}

} // namespace

BENCHMARK(BM_ComposeAndPresentBusiestGarden)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
