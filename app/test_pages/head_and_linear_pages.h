#pragma once
// Two pages that check a printer's heads without any calibration data: the head order
// test (one numbered square per ink channel) and the linear test pattern (ramps of every
// channel alone, then of neighbouring channels together). Both are PageScript lines of
// SPOT colours, one value per channel, for the print server to print as a job.

#include <ostream>

namespace test_pages {

// One 14 mm square per channel, printed right to left: the leftmost square prints the
// last channel and is numbered `channels`; the numbers are turned by 180 degrees so they
// read from the printer's side. `channels` is held to 1..16.
void WriteHeadOrderPage(std::ostream& out, int channels);

// Ramps of 5 mm steps, 14 mm high: 256 steps on a page at least 256 mm wide, else 128.
// First one row per channel; then, from 15 x channels + 3 mm down, rows ramping channels
// i + 1 and i + 2 together for i = 0 .. channels - 2 (the last row ramps its one channel
// alone, and channel 0 takes part only in its own row). `channels` is held to 1..16.
void WriteLinearTestPage(std::ostream& out, int channels, double pageWidth);

}  // namespace test_pages
