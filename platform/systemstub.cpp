/*
 * Waits by sleeping, then polling input, then testing fastMode and clock.
 */
#include "platform/systemstub.h"

void SystemStub::waitUntil(uint32 deadline) {
	do {
		sleep(kWaitStep);
		processEvents();
		if (_pi.fastMode) {
			break;
		}
	} while (getTimeStamp() < deadline);
}
