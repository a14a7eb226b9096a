/*
 * Advances one stored state per number, so equal seeds replay equal sequences.
 */
#include <ctime>
#include "random.h"

RandomGenerator::RandomGenerator() {
	_randomSeed = (uint32)time(0) & 0xFFFF;
}

void RandomGenerator::setSeed(uint16 seed) {
	_randomSeed = seed;
}

uint16 RandomGenerator::getNumber() {
	const uint32 lo = _randomSeed & 0xFFFF;
	const uint32 hi = _randomSeed >> 16;
	const uint32 newHi = (lo * 346 + hi * 20021) & 0xFFFF;
	const uint32 newLo = (lo * 20021) & 0xFFFF;
	// Seed 1 gives newHi 346 and newLo 20021, so the first number is 20022.
	_randomSeed = ((newHi << 16) | newLo) + 1;
	return _randomSeed & 0x7FFF;
}
