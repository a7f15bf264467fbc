/*
 * Sets SIGXFSZ's disposition to ignored for the whole process.
 */
#include "platform/file_size_limit.h"

#include <signal.h>

namespace platform {

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
