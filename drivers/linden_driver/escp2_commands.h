#pragma once
// The ESC/P2 commands linden_driver sends: the job's start (reset, graphics mode, units,
// direction, MicroWeave, dot size, resolution), the head of each channel's raster block
// on a line, and the job's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace linden {

struct StartParameters {
  int horizontalDpi = 0;
  int verticalDpi = 0;
  bool unidirectional = true;
  std::uint8_t dotSizeCode = 0;
};

// Each command of the job's start, in order; each goes to the spooler as one write.
std::vector<std::vector<std::uint8_t>> StartCommands(const StartParameters& parameters);

// ESC ( V with the absolute vertical position, ESC $ to the line's start, then the raster
// header ESC i with the colour code, no compression, the bits per pixel and the bytes of
// one raster line.
inline constexpr std::size_t kBlockHeadSize = 9 + 4 + 9;
std::array<std::uint8_t, kBlockHeadSize> BlockHead(std::int32_t verticalPosition, std::uint8_t colourCode,
                                                   int bitsPerPixel, std::uint16_t lineBytes);

// The job's end: a form feed, then a reset; each one write.
inline constexpr std::array<std::uint8_t, 1> kFormFeed{0x0C};
inline constexpr std::array<std::uint8_t, 2> kReset{0x1B, '@'};

}  // namespace linden
