#pragma once
// A port that a job writes may be a plain file, a FIFO a program reads, or a device, and
// what it holds as it opens is no part of the job's page:
// - a plain file holds the job written into it before, and a program that passes the file
//   on would send that job's tail after the new page: a job's open empties it, so the file
//   holds the last job alone;
// - a FIFO may hold what a writer before (a process killed mid-page) left unread, which a
//   reader that reads on would take ahead of the page: a job's open takes that back.
// A port opened again in the middle of a page (after an error) keeps both, as the page goes
// on after what it wrote there: a plain file is written on at its end. A device is left as
// it is: what its driver took cannot come back.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

enum class PortOpening {
  kForAJob,   // the first open of a job's page
  kMidPage,   // opened again while its page goes on
};

// Readies the port just opened for writing on `fd` (see above). Returns the debug log's
// line, naming the port `port`, for what a FIFO gave up or kept against the rule (bytes
// taken back, or left because they could not be), and an empty text when there is nothing
// to say; an error when a plain file can be neither emptied nor written on at its end, so
// that no job is written over another's bytes.
Result<std::string> ReadyOpenedPort(int fd, PortOpening opening, std::string_view port);

}  // namespace platform
