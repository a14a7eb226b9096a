// The libFuzzer entry of one harness, chosen when the program is built.
#include <cstdio>
#include <cstdlib>
#include "harnesses.h"

static const FuzzHarness *g_harness = nullptr;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	g_harness = findFuzzHarness(QX_FUZZ_HARNESS);
	if (!g_harness) {
		fprintf(stderr, "qxfuzz: no harness '%s'\n", QX_FUZZ_HARNESS);
		exit(2);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	g_harness->run(data, size);
	return 0;
}
