// The fuzzing harnesses: one per reader of outside data. Each takes any
// bytes, hands them to its reader the way the game or the kit would, and
// returns once the reader has refused them or used them; a crash, a hang, a
// leak or a sanitizer report is a fault of the reader. The libFuzzer
// programs and the regression test of kept inputs run the same functions.
#ifndef QX_FUZZ_HARNESSES_H
#define QX_FUZZ_HARNESSES_H

#include <cstddef>
#include <cstdint>

struct FuzzHarness {
	const char *name;
	void (*run)(const uint8_t *data, size_t size);
	// What the input is, for the campaign script's and the test's messages.
	const char *input;
};

extern const FuzzHarness kFuzzHarnesses[];
extern const int kFuzzHarnessCount;

// Null for an unknown name.
const FuzzHarness *findFuzzHarness(const char *name);

void fuzzLzss(const uint8_t *data, size_t size);
void fuzzPicture(const uint8_t *data, size_t size);
void fuzzSpriteSet(const uint8_t *data, size_t size);
void fuzzAnimation(const uint8_t *data, size_t size);
void fuzzCommon(const uint8_t *data, size_t size);
void fuzzScene(const uint8_t *data, size_t size);
void fuzzScript(const uint8_t *data, size_t size);
void fuzzSave(const uint8_t *data, size_t size);
void fuzzDialogue(const uint8_t *data, size_t size);
void fuzzWav(const uint8_t *data, size_t size);
void fuzzOgg(const uint8_t *data, size_t size);
void fuzzFilm(const uint8_t *data, size_t size);
void fuzzCinepak(const uint8_t *data, size_t size);
void fuzzKitSource(const uint8_t *data, size_t size);
void fuzzKitFile(const uint8_t *data, size_t size);
void fuzzKitPng(const uint8_t *data, size_t size);
void fuzzSlotPicture(const uint8_t *data, size_t size);

#endif // QX_FUZZ_HARNESSES_H
