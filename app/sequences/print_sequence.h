#pragma once
// The print sequence: up to five lines, each queuing the page a number of times with its
// own white mode and calibration (the Print command makes the jobs, the sequence file
// keeps the lines).

#include <array>
#include <string>

// One line of the print sequence: how many jobs it makes (0..5), the page's white mode
// for them and the calibration they print with.
struct SequenceLine {
  int repeat = 0;
  int whiteMode = 0;
  std::string calibrationName;
};

struct PrintSequence {
  static constexpr int kLines = 5;
  static constexpr int kMaxRepeat = 5;
  bool enabled = false;
  std::array<SequenceLine, kLines> lines;
};
