#pragma once
// A status text taken apart into the file names and paths it holds and the text between
// them, so that a name is shortened or left out as one piece, blanks and all.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/queue_texts.h"

// Characters that open a name enclosed in a text.
inline constexpr std::string_view kNameOpeningMarks = "\"'([{<";

// Bytes of a file name's extension, its dot among them: a dot after the last "/" and at
// most 10 ASCII letters and digits, a letter among them; 0 when it has none.
std::size_t FileExtensionBytes(std::string_view name);

struct StatusTextPiece {
  std::string text;   // as the text shows it
  bool name = false;  // a file name or path: shown whole, shortened in its middle or left out
  std::string whole;  // a name as it was written, however it is shown
};

// The patterns status texts are filled from: the texts a writer puts into the record, and
// the reasons that fill their <reason> placeholders (a lower layer's texts, such as a
// scratch file's "cannot write <path>: <reason>"). A <reason> is matched against the reasons
// only, so that a lower layer's text is not taken for a queue text it happens to resemble.
struct StatusTextPatterns {
  std::span<const QueueTextTable> texts;
  std::span<const QueueTextTable> reasons;
};

// The pieces of `text`, in order; together they are the text. A text filled from a pattern
// has its names where the pattern's name placeholders are (see IsNamePlaceholder) and its
// <reason> taken apart again. A text no pattern makes has its names found by their look:
// words with a "/" or a file extension.
std::vector<StatusTextPiece> StatusTextPieces(std::string_view text, const StatusTextPatterns& patterns);
