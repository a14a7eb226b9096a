/*
 * The peer of the game's music decoding: a plain ov_read loop of the same
 * integer Vorbis library over the same track, asking for what one audio
 * callback of the game asks for (4096 stereo frames of 16 bits), between
 * calls of qxMark, which the counter takes as boundaries. Like the game's
 * mixer it asks again until the buffer is full and starts the track again
 * at its end.
 *
 *   ovread TRACK.ogg CALLBACKS
 *
 * Prints a checksum of the samples decoded, so that a change of the decoder
 * shows.
 */
#include <stdio.h>
#include <stdlib.h>
#include <tremor/ivorbisfile.h>

enum { kCallbackBytes = 4096 * 2 * 2 };

__attribute__((noinline, noclone)) void qxMark(void) {
	__asm__ volatile("" : : : "memory");
}

int main(int argc, char **argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: ovread TRACK.ogg CALLBACKS\n");
		return 2;
	}
	FILE *f = fopen(argv[1], "rb");
	OggVorbis_File vf;
	if (!f || ov_open(f, &vf, 0, 0) < 0) {
		fprintf(stderr, "ovread: cannot open %s\n", argv[1]);
		return 1;
	}
	const int callbacks = atoi(argv[2]);
	static char buf[kCallbackBytes];
	unsigned long sum = 0;
	for (int c = 0; c < callbacks; ++c) {
		qxMark();
		int filled = 0, restarted = 0;
		while (filled < kCallbackBytes) {
			int bitstream;
			const long n = ov_read(&vf, buf + filled, kCallbackBytes - filled, &bitstream);
			if (n < 0 || (n == 0 && (restarted || ov_raw_seek(&vf, 0) != 0))) {
				fprintf(stderr, "ovread: %s cannot be read on\n", argv[1]);
				return 1;
			}
			restarted = n == 0;
			filled += (int)n;
		}
		for (int i = 0; i < kCallbackBytes; ++i) {
			sum = sum * 31 + (unsigned char)buf[i];
		}
	}
	qxMark();
	ov_clear(&vf);
	printf("%lu\n", sum);
	return 0;
}
