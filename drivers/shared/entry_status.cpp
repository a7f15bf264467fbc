/*
 * Writes a refused job's status text and status byte into its queue record, and copies a plug-in's
 * error text into the host's buffer; both shorten long texts with FitStatusText, and
 * WriteEntryStatus also asks KeepFullReason to keep the whole text beside the job.
 */
#include "drivers/shared/entry_status.h"

#include <cstring>
#include <span>
#include <string>

#include "foundation/log/debug_log.h"
#include "foundation/records/job_reason_file.h"
#include "foundation/records/queue_entry.h"
#include "foundation/records/status_text_fit.h"
#include "foundation/system/system_folders.h"
#include "platform/byte_order.h"

namespace driver_shared {

void WriteEntryStatus(std::uint8_t* entry, std::string_view text, std::uint8_t status,
                      const StatusTextPatterns& patterns) {
  constexpr std::size_t kJobNameOffset = 0;
  constexpr std::size_t kStatusTextOffset = 100;
  constexpr std::size_t kStatusOffset = 180;
  if (entry == nullptr) return;
  std::span<std::uint8_t> record(entry, QueueEntry::kSize);
  // The plug-in runs in the print server's process, whose data folder is its own: the whole
  // text is there before the record shows it shortened.
  const std::string job = platform::loadFixedText(record, kJobNameOffset, QueueEntry::kJobNameWidth);
  // A failure to keep the whole text is only logged; the record still gets its shortened text and
  // its status byte.
  if (platform::Status kept = queuefiles::KeepFullReason(GetMakerFolder(), job, text); !kept)
    LogPrintf("the whole status text is not kept: %s\r\n", kept.error().c_str());
  platform::storeFixedText(record, kStatusTextOffset, QueueEntry::kStatusTextWidth, FitStatusText(text, patterns));
  record[kStatusOffset] = status;
}

void CopyExtendedError(std::string_view error, char* text, int textSize, const StatusTextPatterns& patterns) {
  if (text == nullptr || textSize <= 0) return;
  // The test is strictly less than textSize so the NUL fits: with textSize 10, a 9-byte error is
  // copied whole and a 10-byte one goes through FitStatusText.
  if (error.size() < static_cast<std::size_t>(textSize)) {
    std::memcpy(text, error.data(), error.size());
    text[error.size()] = '\0';
    return;
  }
  const std::string fitted = FitStatusText(error, patterns);
  // The fitted text can still be longer than the buffer, so it is cut at a character boundary to
  // at most textSize - 1 bytes, leaving room for the NUL.
  const std::string_view copied = platform::cutAtCharBoundary(fitted, static_cast<std::size_t>(textSize) - 1);
  std::memcpy(text, copied.data(), copied.size());
  text[copied.size()] = '\0';
}

}  // namespace driver_shared
