#pragma once
// The one-time conversion of the job log of older versions, <data>/Que/Done/log (408-byte
// records, sizes in inches), into today's log2 (384-byte JobLogRecords, sizes in
// millimetres), so that the printed-job history goes on from the old jobs. It runs at every
// start and does nothing once log2 exists; the old log stays where it is.

#include <cstddef>
#include <string>

#include "platform/result.h"

// The record of the old job log; only the fields the conversion reads.
struct OldJobLogRecord {
  static constexpr std::size_t kSize = 408;
  // Job name, description and result text; start and end time; the printed size in inches.
  static constexpr std::size_t kJobNameOffset = 0, kDescriptionOffset = 20, kResultOffset = 100;
  static constexpr std::size_t kStartTimeOffset = 180, kEndTimeOffset = 184;
  static constexpr std::size_t kWidthOffset = 384, kHeightOffset = 388;
};

// Writes log2 from the old log when the old log exists and log2 does not. Each record
// keeps its texts and times, its size becomes millimetres, and its calibration name is
// taken from the job's settings record <data>/Que/Done/<job>.cfg (empty when that is
// missing). An old log that cannot be read gives an empty log2, so the conversion is not
// tried again; bytes after the last whole record are left out. The Done folder must exist.
// An error when log2 cannot be written or the old log is too large to be a job log (it
// then stays unconverted).
platform::Status ConvertJobLog(const std::string& dataFolder);
