#pragma once
// What a plug-in reports in the job's queue record when the printer cannot take the job.

#include <cstdint>
#include <string_view>

namespace driver_shared {

// Writes a status text (cut to 79 bytes) and a status byte into a queue record of
// QueueEntry::kSize bytes; nothing without a record.
void WriteEntryStatus(std::uint8_t* entry, std::string_view text, std::uint8_t status);

}  // namespace driver_shared
