#pragma once
// ICC profiles named by a path: a dialog's choice, a calibration folder's profile, a slot
// opened by a plug-in. Little CMS would open the path itself and block on a FIFO or a device
// named in a profile's place, so the bytes are read here from a regular file only, with a
// bound, and Little CMS opens them from memory.

#include <cstddef>
#include <string>

#include "foundation/gamut/icc_profile_slots.h"
#include "platform/result.h"

namespace gamut {

// Larger than any device profile a printer needs (big CMYK and multichannel profiles with
// 33-point tables stay well under it), small enough that a hostile file cannot exhaust memory.
inline constexpr std::size_t kMaxIccProfileBytes = std::size_t{64} << 20;

// The profile in the regular file at path. Otherwise the reason: the file's own ("<path> is
// not a regular file", "cannot open <path>: ...", "<path> is larger than ... bytes") or
// "not an ICC profile Little CMS can read: <path>". When systemErrorNumber is given it
// receives the system's error number of a failed open or read (ENOENT for a missing
// file), and 0 otherwise.
platform::Result<ProfileHandle> OpenIccProfileFile(const std::string& path, int* systemErrorNumber = nullptr);

}  // namespace gamut
