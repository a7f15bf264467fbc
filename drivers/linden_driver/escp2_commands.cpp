#include "drivers/linden_driver/escp2_commands.h"

namespace linden {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kDeviceUnits = 2880;

std::uint8_t UnitsPer(int dpi) { return static_cast<std::uint8_t>(dpi > 0 ? kDeviceUnits / dpi : 0); }

}  // namespace

std::vector<std::vector<std::uint8_t>> StartCommands(const StartParameters& p) {
  const std::uint8_t v = UnitsPer(p.verticalDpi);
  const std::uint8_t h = UnitsPer(p.horizontalDpi);
  return {
      {kEsc, '@'},
      {kEsc, '(', 'G', 0x01, 0x00, 0x01},
      {kEsc, '(', 'U', 0x05, 0x00, 0x08, v, h, 0x40, 0x0B},
      {kEsc, 'U', static_cast<std::uint8_t>(p.unidirectional ? 1 : 0)},
      {kEsc, '(', 'i', 0x01, 0x00, 0x01},
      {kEsc, '(', 'e', 0x02, 0x00, 0x00, p.dotSizeCode},
      {kEsc, '(', 'D', 0x04, 0x00, 0x40, 0x0B, v, h},
  };
}

std::array<std::uint8_t, kBlockHeadSize> BlockHead(std::int32_t verticalPosition, std::uint8_t colourCode,
                                                   int bitsPerPixel, std::uint16_t lineBytes) {
  const auto position = static_cast<std::uint32_t>(verticalPosition);
  return {kEsc,
          '(',
          'V',
          0x04,
          0x00,
          static_cast<std::uint8_t>(position),
          static_cast<std::uint8_t>(position >> 8),
          static_cast<std::uint8_t>(position >> 16),
          static_cast<std::uint8_t>(position >> 24),
          kEsc,
          '$',
          0x00,
          0x00,
          kEsc,
          'i',
          colourCode,
          0x00,
          static_cast<std::uint8_t>(bitsPerPixel),
          static_cast<std::uint8_t>(lineBytes),
          static_cast<std::uint8_t>(lineBytes >> 8),
          0x01,
          0x00};
}

}  // namespace linden
