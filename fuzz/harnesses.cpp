/*
 * Ties each harness name to the function that runs an input and to a text describing that input. A
 * caller looks a name up with findFuzzHarness and calls the entry's run, or walks the table by its
 * count.
 */
#include <cstring>
#include "harnesses.h"

// make_seeds.cpp files its seeds in directories of these same names, so a renamed entry must be
// renamed there too.
const FuzzHarness kFuzzHarnesses[] = {
	{ "lzss", fuzzLzss, "an LZSS stream" },
	{ "picture", fuzzPicture, "a WGP or BMP picture" },
	{ "spr", fuzzSpriteSet, "an SPR sprite set" },
	{ "mov", fuzzAnimation, "a MOV animation file" },
	{ "common", fuzzCommon, "a selector byte (corvane.ovr, .wgp, .spr), then the common file" },
	{ "scn", fuzzScene, "an SCN scene description" },
	{ "script", fuzzScript, "an animation selector byte, a key byte, then an object script block" },
	{ "save", fuzzSave, "a save slot" },
	{ "dlg", fuzzDialogue, "a selector byte (DLG, portrait, frame image), then a step id line and the DLG text, or the image file" },
	{ "wav", fuzzWav, "a WAV sound" },
	{ "ogg", fuzzOgg, "an Ogg Vorbis music track" },
	{ "avi", fuzzFilm, "an AVI film" },
	{ "cinepak", fuzzCinepak, "Cinepak frames, each after its size (16 bits)" },
	{ "kit-source", fuzzKitSource, "a selector byte (sprite set, animation, common images, script), then the source text" },
	{ "kit-file", fuzzKitFile, "any game file, read by each of the kit's readers" },
	{ "kit-png", fuzzKitPng, "a PNG picture or image, as a kit source names it" },
	{ "slotpicture", fuzzSlotPicture, "a save slot's picture file" },
};

// Taken from the table's size, so an added row is counted by itself.
const int kFuzzHarnessCount = (int)(sizeof(kFuzzHarnesses) / sizeof(kFuzzHarnesses[0]));

// The match is exact and case-sensitive; the result points into the static table.
const FuzzHarness *findFuzzHarness(const char *name) {
	for (int i = 0; i < kFuzzHarnessCount; ++i) {
		if (strcmp(kFuzzHarnesses[i].name, name) == 0) {
			return &kFuzzHarnesses[i];
		}
	}
	return nullptr;
}
