#pragma once
// What a plug-in reports in the job's queue record when the printer cannot take the job.

#include <cstdint>
#include <string_view>

#include "foundation/records/status_text_pieces.h"

namespace driver_shared {

// Writes a status text and a status byte into a queue record of QueueEntry::kSize bytes;
// nothing without a record. The text is made to fit the record as the print server's are
// (FitStatusText, knowing the names in texts filled from `patterns`), and a text the
// record shows shortened is kept whole beside the record's job (<data>/Que/<job>.reason,
// job_reason_file.h), where the queue view finds it; a text that fits takes away a reason
// kept before.
void WriteEntryStatus(std::uint8_t* entry, std::string_view text, std::uint8_t status,
                      const StatusTextPatterns& patterns = {});

// Copies a plug-in's error text into the host's buffer of `textSize` bytes, NUL included:
// whole when it fits there, else made to fit the queue record's status text as the print
// server's texts are (FitStatusText, knowing the names in texts filled from `patterns`), so
// a long reason keeps its point; nothing without a buffer.
void CopyExtendedError(std::string_view error, char* text, int textSize, const StatusTextPatterns& patterns = {});

}  // namespace driver_shared
