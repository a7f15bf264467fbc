#pragma once
// Sequence files (.wzs): one line per sequence line that makes jobs, as
// "<calibration>,<white mode>,<repeat>". The last two comma fields are the numbers and
// everything before them the name, so a calibration name holding "," reads back whole.
// Lines are written with CR LF and read with LF or CR LF; a missing number reads as 0.

#include <string>
#include <string_view>
#include <vector>

#include "app/sequences/print_sequence.h"
#include "platform/result.h"

inline constexpr int kMaxWhiteMode = 3;  // 0 unused, 1 white matte, 2 white shaded, 3 white & colours
inline constexpr std::size_t kMaxSequenceNameBytes = 127;

// The sequence manager's own file, "<data>/last.wzs".
std::string LastSequencePath(std::string_view dataFolder);

// True when the path's extension is exactly "wzs": other files are neither read nor written.
bool IsSequenceFileName(std::string_view path);

// One line of the file: repeat held to 0..5, white mode to 0..3, the name to 127 bytes.
SequenceLine ParseSequenceLine(std::string_view line);
std::string FormatSequenceLine(const SequenceLine& line);

// The lines of a file, at most five (further lines are ignored).
platform::Result<std::vector<SequenceLine>> ReadSequenceFile(const std::string& path);
// Replaces the file by the lines whose repeat is not 0, as a whole.
platform::Status WriteSequenceFile(const std::string& path, const std::vector<SequenceLine>& lines);
