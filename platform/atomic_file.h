#pragma once
// Files that hold state (settings, queues, calibration records, charts, layouts) are
// replaced as a whole: the new content goes to a temporary file beside the target, is
// flushed to disk and renamed over it, so a reader sees the old file or the new one, never
// a part, and a failed write leaves the old file as it was.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Replaces (or creates) `path` with `bytes`. A new file gets mode 0666 less the umask,
// unless `exactMode` says otherwise. A failure is reported with the path and the reason,
// and no temporary file is left behind.
Status replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             std::optional<mode_t> exactMode = std::nullopt);
Status replaceFileAtomically(const std::string& path, std::string_view text,
                             std::optional<mode_t> exactMode = std::nullopt);

// Creates `path` with `bytes` only when no file of that name exists: the file appears
// whole or not at all. True when it was created, false when the name was taken.
Result<bool> createFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                  std::optional<mode_t> exactMode = std::nullopt);

// Deletes the temporary copies of `path` that writers killed before they renamed them
// left beside it: those whose writing process no longer runs. A copy of a writer that
// still runs may be about to become the file and is left alone. A failure to list the
// folder or delete a copy is reported; the other copies still go.
Status removeAbandonedTemporaryCopies(const std::string& path);

}  // namespace platform
