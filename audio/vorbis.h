// The Ogg Vorbis decoder of this build: libvorbisfile, which decodes in
// floating point, or libvorbisidec (QX_INTEGER_VORBIS), which decodes in
// integers only and suits a processor without a floating-point unit. Both
// take the same ov_* calls; only reading differs, so everything reads
// through vorbisRead.
#ifndef QX_VORBIS_H
#define QX_VORBIS_H

#ifdef QX_INTEGER_VORBIS
#include <tremor/ivorbisfile.h>
#else
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#endif

// Decodes up to `length` bytes of signed 16-bit interleaved samples in the
// host's byte order into `buffer`, which is aligned for them; the bytes
// written, 0 at the end of the stream, or a negative error of the decoder.
inline long vorbisRead(OggVorbis_File *vf, char *buffer, int length, int *bitstream) {
#ifdef QX_INTEGER_VORBIS
	// The integer decoder writes the host's order.
	return ov_read(vf, buffer, length, bitstream);
#else
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	const int bigEndian = 1;
#else
	const int bigEndian = 0;
#endif
	return ov_read(vf, buffer, length, bigEndian, 2, 1, bitstream);
#endif
}

#endif // QX_VORBIS_H
