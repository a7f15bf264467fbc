#pragma once
// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ, whose default
// ends the process with its work half written. Ignored, the write fails with EFBIG and its
// reason, as on a full disk, and the program's own error path takes it. For every program
// that writes files, once at its start.

namespace platform {

void IgnoreFileSizeLimitSignal();

}  // namespace platform
