#ifndef QX_RANDOM_H
#define QX_RANDOM_H

#include "startup/intern.h"

// A 32-bit linear congruential generator computed in 16-bit halves: the carry
// of the low partial product into the high half is dropped, so its sequence is
// not that of a plain 32-bit multiplication.
struct RandomGenerator {
	uint32 _randomSeed;

	// Seeds from the low 16 bits of the calendar time.
	RandomGenerator();

	void setSeed(uint16 seed);
	// 0 to 32767: the low 15 bits of the new state.
	uint16 getNumber();
};

#endif // QX_RANDOM_H
