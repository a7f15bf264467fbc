#pragma once
// The device language of quill_driver's printers: the start commands of a page (MD, ME,
// MP, MC, MB and, for the Tx3, AA, AD, BA), the pass and dot codes they carry, the codes
// of the channel blocks by head position, the header of a channel block and the bytes
// that end a line and the job.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quill {

// The MP pass code and the pass value (lines the medium moves per pass, for the feed
// sensor's distance) of a vertical resolution and a passes index: the pass count, plus
// 0x80 for the high-speed entries. Other resolutions give code 0xFF and value 0.
struct PassSetting {
  std::uint8_t code = 0xFF;
  int value = 0;
};
PassSetting PassFor(int verticalDpi, int passesIndex);

// The MC dot code of a horizontal resolution and dot size; 0 at resolutions other than
// 360 and 720.
std::uint8_t DotCodeFor(int horizontalDpi, int dotSize);

// The drop sizes in picolitres a dot size declares to the dot counters.
std::span<const int> DropSizesOf(int dotSize);

// The code of the channel block sent for head position 0..7.
std::uint8_t ChannelCode(int channelCount, int position);

struct StartParameters {
  int verticalDpi = 0;
  int horizontalDpi = 0;
  std::uint8_t extended = 0;
  std::uint8_t passCode = 0xFF;
  bool unidirectional = false;
  int inkLayers = 1;
  std::uint8_t dotCode = 0;
  bool tx3 = false;
};
std::vector<std::uint8_t> StartCommands(const StartParameters& parameters);

// ESC $ 00 00, then ESC i with the channel code, the bits per pixel and the bytes of the
// channel's line.
inline constexpr std::size_t kBlockHeaderSize = 13;
std::array<std::uint8_t, kBlockHeaderSize> BlockHeader(std::uint8_t channelCode, int bitsPerPixel,
                                                       std::uint16_t lineBytes);

inline constexpr std::uint8_t kLineEnd = 0x0A;
inline constexpr std::uint8_t kJobEnd = 0x0C;

}  // namespace quill
