#pragma once
// The printer's job language: a PJL job header that sets the print mode, HP RTL raster
// graphics with one plane per ink channel and line, the page end, and the two PackBits
// encoders (RTL compression method 2) the plug-in can send the planes with.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace heron {

inline constexpr std::uint8_t kEsc = 27;

// What the job header says, taken from the job's record by the caller.
struct JobHeader {
  int jobType = 0;          // 1..7 add their job-type lines, any other adds none
  int resolution = 0;       // row of the resolution table
  int passes = 0;           // 0 the row's default
  int dotSize = 0;          // DotSize
  int density = 0;          // Density
  int direction = 0;        // 0 unidirectional
  int carriageSpeed = 0;    // 0..7
  int overprint = 0;        // ink layers minus 1
  int width = 0;            // pixels per line
  int planes = 0;           // channel count
  bool compressed = false;  // PackBits planes
};

// The PJL lines a job type adds, empty for type 0 and unknown types.
std::string JobTypeLines(int jobType);

// The passes-per-line value sent for `passes` (1..8) at a resolution row: 0 where the row
// does not offer that many passes, or for an index outside the table.
int PassesValue(int resolution, int passes);

// The carriage speed the header sends; 0 where the rule finds none (never a division by 0).
int ScanSpeed(int resolution, int passes, int dotSize, int density, int carriageSpeed);

// ESC E, the PJL header and the RTL raster start.
std::string JobHeaderBytes(const JobHeader& header);

// ESC *b0W: a line without any dot.
std::string BlankLine();
// The 9-byte header of one plane (length at most kMaxPlaneData): ESC *b, the length as five digits, 'V' ('W' for the
// last plane of the line).
std::string PlaneHeader(std::size_t length, bool last);
inline constexpr std::size_t kPlaneHeaderSize = 9;
inline constexpr std::size_t kMaxPlaneData = 99999;

// ESC *rC, then the move-back command before another copy, else ESC E.
std::string PageEnd(bool anotherCopy);

// The longest output either encoder gives for `size` input bytes.
std::size_t PackBitsBound(std::size_t size);
// Each appends the encoding of `input` to `output` and returns the bytes appended.
// Streaming: a repeat run starts at 2 equal bytes anywhere; repeats end at 126 bytes,
// literals at 128.
std::size_t PackBitsStreaming(std::span<const std::uint8_t> input, std::uint8_t* output);
// Run scanning: a repeat run starts at 2 equal bytes at the start of a literal stretch and
// at 3 inside one; runs end at 128 bytes; the last 2 bytes of the input stay literal unless
// an earlier repeat run covers them.
std::size_t PackBitsRunScanning(std::span<const std::uint8_t> input, std::uint8_t* output);

}  // namespace heron
