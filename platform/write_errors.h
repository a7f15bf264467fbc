#pragma once
// Errors of a write that neither waiting nor opening the file again mends.

#include <cerrno>

namespace platform {

// The file cannot grow: the disk is full, the file-size limit is reached, or the quota.
inline bool IsNoRoomError(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

}  // namespace platform
