// A shared library named like a plug-in that has no model table: the hosts skip it.

#include "drivers/driver_interface.h"

extern "C" int GetDevmodeLen(void) { return 252; }
