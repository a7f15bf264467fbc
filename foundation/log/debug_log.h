#pragma once
// The diagnostic log of the print server, the driver plug-ins and the calibration engine.
// It writes only while the process-wide flag is nonzero; then each message, stamped with
// the date, time and milliseconds of its call, goes to the console (standard error, so
// results a program prints on standard output stay clean) and to a file named from the
// moment the log opened, "<data>/VXSdebug/VXSmmddhhmmss". Messages from several threads
// never interleave. File writes are buffered and complete when the log is closed.

#include <chrono>
#include <cstdint>
#include <string>

// Reads the settings value VX2_ConsoleDebug of "SOFTWARE\QVR\Tessaro II" into the flag:
// a DWORD, the first four bytes (little-endian) of a binary value, or a text holding a
// decimal number. A missing value, or a text that is no number, leaves the flag as it was.
void ReadDebugLogFlag();

void SetDebugLogFlag(std::uint32_t value);
std::uint32_t DebugLogFlag();

// Writes one printf-style message after its stamp, as one line: a line break inside the
// message is written as a blank, so a name holding one cannot start a line that looks
// like an entry of its own. The line end that ends the message stays; the log adds none,
// so callers end their messages with one. The first message opens the log, whose first
// line is the file's own path. A null format writes the line "Closing log... (Wait 6
// seconds)", pauses the calling thread 6 seconds and closes the log; the next message
// opens a new one. The log's own lines end with CR LF.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "dd/mm/yy hh:mm:ss.mmm " for the time in local time (UTC when `utc` is set); empty for
// seconds of 0 or less.
std::string TimeStampText(std::int64_t seconds, int milliseconds, bool utc);

namespace platform {

using DebugLogClock = std::chrono::system_clock::time_point (*)();

// What tests replace so that they neither wait nor depend on the real time.
struct DebugLogHooks {
  DebugLogClock clock = nullptr;  // null: the system clock
  unsigned closePauseMs = 6000;
  int consoleFd = 2;  // standard error
};

// Takes effect from the next message; set it while no other thread logs.
void setDebugLogHooksForTesting(const DebugLogHooks& hooks);

// Closes an open log at once, clears the flag and restores the default hooks.
void resetDebugLogForTesting();

}  // namespace platform
