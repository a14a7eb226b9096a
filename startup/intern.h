// Fixed-width names and the small helpers every subsystem shares.
#ifndef QX_INTERN_H
#define QX_INTERN_H

#include <cstdint>
#include <cstddef>

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;

// Game data is little-endian and the target traps on unaligned loads, so
// multi-byte values are always assembled from single bytes.
inline uint16 READ_LE_UINT16(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return (uint16)(b[0] | (b[1] << 8));
}

inline uint32 READ_LE_UINT32(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16) | ((uint32)b[3] << 24);
}

inline void WRITE_LE_UINT16(void *ptr, uint16 v) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)(v & 0xFF);
	b[1] = (uint8)(v >> 8);
}

inline void WRITE_LE_UINT32(void *ptr, uint32 v) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)(v & 0xFF);
	b[1] = (uint8)((v >> 8) & 0xFF);
	b[2] = (uint8)((v >> 16) & 0xFF);
	b[3] = (uint8)(v >> 24);
}

template<typename T>
inline T MIN(T a, T b) {
	return (a < b) ? a : b;
}

template<typename T>
inline T MAX(T a, T b) {
	return (a > b) ? a : b;
}

template<typename T>
inline T CLIP(T t, T tmin, T tmax) {
	return (t < tmin) ? tmin : ((t > tmax) ? tmax : t);
}

template<typename T>
inline void SWAP(T &a, T &b) {
	T tmp = a;
	a = b;
	b = tmp;
}

#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))

#endif // QX_INTERN_H
