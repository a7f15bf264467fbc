#pragma once
// The whole reason of a stopped job, kept beside it when its queue record can only show
// it shortened (FitStatusText): <data>/Que/<job>.reason, the reason as UTF-8 text. The
// print server writes it when it stops the job, and a printer's plug-in when it writes a
// status text of its own; it goes wherever the job's other files go (kJobFileExtensions)
// and is removed when the job is resumed. The queue view shows it where the operator
// looks at the job's status.

#include <span>
#include <string>
#include <string_view>

#include "foundation/records/status_text_pieces.h"
#include "platform/result.h"

namespace queuefiles {

// Keeps `reason`, the status text the job stopped with, beside the job when the record
// shows it shortened, written whole or not at all; otherwise removes any reason an
// earlier stop left. An error when the job name is no file name or the file cannot be
// written or removed.
platform::Status KeepFullReason(std::string_view dataFolder, std::string_view job, std::string_view reason);

// Keeps `reason` beside the job whole, whatever its length: the reason a job ended, which
// goes with its files into Que/Done. Written whole or not at all; an error as above.
platform::Status KeepReason(std::string_view dataFolder, std::string_view job, std::string_view reason);

// Removes the job's kept reason; none being there is no failure.
platform::Status RemoveFullReason(std::string_view dataFolder, std::string_view job);

// The whole reason behind a job's status text: the kept reason when there is one and the
// status text is its shortened form, else the status text itself (a reason kept for an
// earlier status no longer applies). A writer that knows the names in its texts shortens
// them knowing so: `writers` are the patterns of those writers (FitStatusText).
std::string FullStatusText(std::string_view dataFolder, std::string_view job, std::string_view statusText,
                           std::span<const StatusTextPatterns> writers = {});

}  // namespace queuefiles
