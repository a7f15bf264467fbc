#pragma once
// Status texts made to fit the queue record. Its status text field is 80 bytes, a NUL
// among them, and a reason longer than that must still tell the operator what went wrong
// and with which file; the whole reason can be kept beside the job (job_reason_file.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/records/queue_entry.h"

// The most text the record's status text holds.
inline constexpr std::size_t kStatusTextBytes = QueueEntry::kStatusTextWidth - 1;

// `text` in at most kStatusTextBytes bytes, cut only at character boundaries:
// - whole when it fits;
// - else the file names and paths in it (words with a "/" or an extension) are shortened
//   in their middle with "...", keeping their start, one character before the extension
//   and the extension, the longest names first, until it fits;
// - when it still does not fit and is a chain of the form "<where>: ...: <fault>", whose
//   fault would be cut off, the fault comes first: "<Fault> - <where>: ...", provided the
//   fault then shows whole;
// - only then is the end cut, and "..." marks the cut. A file name is shown with its start
//   and its extension or not at all: one the cut would split is left out whole.
std::string FitStatusText(std::string_view text);
