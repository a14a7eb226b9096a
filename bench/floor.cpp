// The floor of every frame: the two plain copies of a 640x480 8-bit picture
// (307,200 bytes each) that no tick can avoid, the composed picture out and
// the clean background back. With --copies=N the program makes N pairs of
// copies and ends, for callgrind to count their instructions; without it
// Google Benchmark times them.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum {
	kPictureBytes = 640 * 480
};

struct Pictures {
	std::vector<unsigned char> composed, shown, clean;
	Pictures() : composed(kPictureBytes, 1), shown(kPictureBytes, 2), clean(kPictureBytes, 3) {}
};

__attribute__((noinline)) void twoPlainPictureCopies(Pictures &p) {
	memcpy(p.shown.data(), p.composed.data(), kPictureBytes);
	memcpy(p.composed.data(), p.clean.data(), kPictureBytes);
}

void BM_TwoPlainPictureCopies(benchmark::State &state) {
	Pictures p;
	for (auto _ : state) {
		twoPlainPictureCopies(p);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * 2 * kPictureBytes);
}
BENCHMARK(BM_TwoPlainPictureCopies)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
	if (argc == 2 && strncmp(argv[1], "--copies=", 9) == 0) {
		Pictures p;
		const int n = atoi(argv[1] + 9);
		for (int i = 0; i < n; ++i) {
			twoPlainPictureCopies(p);
		}
		benchmark::DoNotOptimize(p.shown.data());
		return 0;
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
