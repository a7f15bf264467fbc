#pragma once
// How a printed job ends, decided in one place from two facts: how much of its page the
// printer took, and what the operator asked meanwhile. Every path that ends a page comes
// here: the line loop, the write-back after the last line, the plug-in's callback while
// the page ends, a plug-in that gave up on a stopped printer, a request met while the
// server waits for the printer, and a server that finishes a Delete its predecessor left.
//
//   printer took \ operator asked | nothing          | Suspend   | Delete    | moved down
//   ------------------------------+------------------+-----------+-----------+----------------------
//   the whole page                | "OK"             | "OK"      | "OK"      | "OK"
//   part of the page              | "Aborted", failed| suspended | "Aborted" | "Aborted", waits again
//   nothing (no line handed over) | "Aborted", failed| suspended | removed   | waits again
//
// A page the printer took whole is on the fabric: it is logged "OK" and leaves the queue
// wherever its record stands, whatever request came too late to stop a byte of it; it is
// never suspended or put back to be printed a second time. A page cut short ends as the
// operator asked: a Suspend keeps the job in the queue, suspended, to be printed again from
// its start, and logs nothing; a Delete logs it "Aborted" with the lines handed over (a
// page not begun leaves without a log record); a job the operator moved down the queue
// logs what went out and waits in its new place to be printed whole. Without a request,
// a page the printer did not take whole is a failure: the head shows the plug-in's reason
// while the job is logged "Aborted".
//
// The request is read from the job's own record, wherever the workstation moved it: a
// record moved down and then suspended or deleted asks for that, and a Delete written
// while the server holds the job for a Suspend stands as the Delete. A second Delete of a
// begun page ends its server; the next one finishes it as a Delete, from the lines the
// head last showed. A server killed after it kept an ended run beside the job leaves the
// end already decided: the next one logs that run and drops the job, or, for a run whose
// job was moved down to print again, prints the job whole when its turn comes.

#include <string_view>

enum class PageTaken { kNothing, kPart, kWhole };
enum class OperatorRequest { kNone, kSuspend, kDelete, kMovedDown };

enum class JobEnd {
  kLoggedOk,       // "OK" logged; the job and its files leave the queue
  kLoggedAborted,  // "Aborted" logged with the lines handed over; the job leaves the queue
  kFailed,         // the plug-in's reason shown, then as kLoggedAborted
  kSuspended,      // suspended in the queue, printed again from its start; nothing logged
  kRemoved,        // dropped with its files; nothing logged
  kWaitsAgain,     // "Aborted" logged with the lines handed over; the record waits to print again
  kWaitsUnlogged,  // the record waits to print again; nothing logged
};

JobEnd DecideJobEnd(PageTaken taken, OperatorRequest request);

// For the debug log.
std::string_view JobEndName(JobEnd end);
