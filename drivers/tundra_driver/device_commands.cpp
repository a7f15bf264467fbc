#include "drivers/tundra_driver/device_commands.h"

#include <algorithm>
#include <cassert>

namespace tundra {
namespace {

using Payload = std::initializer_list<std::uint8_t>;

DeviceCommand command(char first, char second, Payload payload) {
  return DeviceCommand(first, second, std::span<const std::uint8_t>(payload.begin(), payload.size()));
}

std::uint8_t low(std::uint32_t value, int byte) { return static_cast<std::uint8_t>(value >> (8 * byte)); }

// Colour codes by head position: 4 and 6 channels (and any other count but 8), then 8.
constexpr std::array<std::uint8_t, 8> kCodesFewChannels{0x00, 0x01, 0x02, 0x04, 0x11, 0x12, 0xFD, 0xFF};
constexpr std::array<std::uint8_t, 8> kCodesEightChannels{0x01, 0x02, 0x04, 0x00, 0xFF, 0xFE, 0xFD, 0xFC};

// QP codes of Large, Middle, Small; the three variable sizes share one code.
constexpr std::array<std::uint8_t, 6> kDotSizeCodes{0x10, 0x11, 0x12, 0x01, 0x01, 0x01};

void append(std::vector<std::uint8_t>& out, const DeviceCommand& command) {
  out.insert(out.end(), command.bytes().begin(), command.bytes().end());
}

}  // namespace

DeviceCommand::DeviceCommand(char first, char second, std::span<const std::uint8_t> payload) {
  assert(payload.size() <= kMaxPayload);
  const std::size_t length = std::min(payload.size(), kMaxPayload);
  bytes_[0] = static_cast<std::uint8_t>(first);
  bytes_[1] = static_cast<std::uint8_t>(second);
  bytes_[2] = static_cast<std::uint8_t>(length);
  std::copy_n(payload.begin(), length, bytes_.begin() + kHeadSize);
  size_ = kHeadSize + length;
}

DeviceCommand CommandQK() { return command('Q', 'K', {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00}); }

DeviceCommand CommandQAt() { return command('Q', '@', {}); }

DeviceCommand CommandQP(const PrintParameters& p) {
  return command('Q', 'P',
                 {p.dotSizeCode, low(p.verticalDpi, 0), low(p.verticalDpi, 1), low(p.horizontalDpi, 0),
                  low(p.horizontalDpi, 1), p.passes, p.highSpeed, static_cast<std::uint8_t>(p.unidirectional ? 1 : 0),
                  p.inkLayers, 0x01});
}

DeviceCommand CommandQA() { return command('Q', 'A', {0xFF, 0x00, 0x00}); }

DeviceCommand CommandQC() {
  return command('Q', 'C', {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00});
}

DeviceCommand CommandQH(std::uint8_t headMask) { return command('Q', 'H', {headMask}); }

DeviceCommand CommandPB() { return command('P', 'B', {0x00}); }

DeviceCommand CommandPO() { return command('P', 'O', {0x00, 0x00, 0x00}); }

DeviceCommand CommandQX(std::uint32_t lines) {
  return command('Q', 'X', {0x01, low(lines, 0), low(lines, 1), low(lines, 2), low(lines, 3)});
}

DeviceCommand CommandQR(bool endOfLine) { return command('Q', 'R', {static_cast<std::uint8_t>(endOfLine ? 1 : 0)}); }

DeviceCommand CommandQD(std::uint8_t channelCode, std::uint8_t bitsPerPixel, std::uint16_t bytesPerLine) {
  return command('Q', 'D',
                 {channelCode, 0x00, bitsPerPixel, low(bytesPerLine, 0), low(bytesPerLine, 1), 0x01, 0x00});
}

DeviceCommand CommandQE() { return command('Q', 'E', {}); }

std::uint8_t ChannelCode(int channelCount, int headPosition) {
  assert(headPosition >= 0 && headPosition < 8);
  const auto& codes = channelCount == 8 ? kCodesEightChannels : kCodesFewChannels;
  return codes[static_cast<std::size_t>(headPosition) % codes.size()];
}

std::uint8_t DotSizeCode(int dotSize) {
  assert(dotSize >= 0 && dotSize < static_cast<int>(kDotSizeCodes.size()));
  return kDotSizeCodes[static_cast<std::size_t>(dotSize) % kDotSizeCodes.size()];
}

std::vector<std::uint8_t> JobStartSequence(const PrintParameters& parameters, std::uint8_t headMask) {
  std::vector<std::uint8_t> out;
  for (const DeviceCommand& next : {CommandQK(), CommandQAt(), CommandQP(parameters), CommandQA(), CommandQC(),
                                    CommandQH(headMask), CommandPB(), CommandPO(), CommandQX(0)})
    append(out, next);
  return out;
}

std::vector<std::uint8_t> JobEndSequence() {
  std::vector<std::uint8_t> out;
  append(out, CommandQR(true));
  append(out, CommandQE());
  return out;
}

}  // namespace tundra
