#pragma once
// Status texts made to fit the queue record. Its status text field is 80 bytes, a NUL
// among them, and a reason longer than that must still tell the operator what went wrong
// and with which file; the whole reason can be kept beside the job (job_reason_file.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/records/queue_entry.h"
#include "foundation/records/status_text_pieces.h"

// The most text the record's status text holds.
inline constexpr std::size_t kStatusTextBytes = QueueEntry::kStatusTextWidth - 1;

// `text` on one line in at most kStatusTextBytes bytes, cut only at character boundaries.
// A line break (CR, LF or CR LF) becomes a blank, and those that end the text go: the
// queue shows the text in one row. Then it is
// - whole when it fits;
// - else the file names and paths in it are shortened in their middle with "...", keeping
//   their start, one character before the extension and the extension, the longest names
//   first, until it fits. A name is one piece, blanks and all: where `text` is filled from
//   one of `patterns`, its names are the parts of the pattern's name placeholders
//   (status_text_pieces.h); elsewhere they are the words with a "/" or an extension;
// - when it still does not fit and is a chain of the form "<where>: ...: <fault>", whose
//   fault would be cut off, the fault comes first: "<Fault> - <where>: ...", provided the
//   fault then shows whole and so does the first name of the places (the file the text is
//   about), shortened or whole, unless the text in its own order loses that name too.
//   The " - " stays where none of the places fits: "<Fault> - ...";
// - only then is the end cut, and "..." marks the cut. A file name is shown with its start
//   and its extension or not at all: one the cut would split is left out whole, and one
//   that fits whole before the cut is shown whole, also where that shows less only of a
//   word the cut splits anyway.
std::string FitStatusText(std::string_view text, const StatusTextPatterns& patterns = {});
