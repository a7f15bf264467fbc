#pragma once
// The command language of the Mimaki JV5, JV33, MS Flat33 and MS JP5 printers: each command
// is two ASCII letters, a length byte n and n payload bytes. One function per command; the
// plug-in appends what they return to its output ring, and the tests' stream decoder reads
// the same commands back into dots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tundra {

// One encoded command: at most 2 letters, 1 length byte and 11 payload bytes.
class DeviceCommand {
 public:
  static constexpr std::size_t kMaxPayload = 11;
  static constexpr std::size_t kHeadSize = 3;

  // Letters and payload; a payload longer than kMaxPayload is a programming error.
  DeviceCommand(char first, char second, std::span<const std::uint8_t> payload);

  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return size_; }

 private:
  std::array<std::uint8_t, kHeadSize + kMaxPayload> bytes_{};
  std::size_t size_ = 0;
};

// The print parameters of QP, as the settings record holds them.
struct PrintParameters {
  std::uint8_t dotSizeCode = 0;  // DotSizeCode()
  std::uint16_t verticalDpi = 0;
  std::uint16_t horizontalDpi = 0;
  std::uint8_t passes = 0;
  std::uint8_t highSpeed = 0;
  bool unidirectional = false;
  std::uint8_t inkLayers = 1;  // overprinting + 1
};

// QK: first command of a job (fixed payload).
DeviceCommand CommandQK();
// Q@: second command of a job (no payload).
DeviceCommand CommandQAt();
// QP: the print parameters.
DeviceCommand CommandQP(const PrintParameters& parameters);
// QA: part of the job start (fixed payload).
DeviceCommand CommandQA();
// QC: part of the job start (fixed payload).
DeviceCommand CommandQC();
// QH: the heads that print, as a mask (15 all four).
DeviceCommand CommandQH(std::uint8_t headMask);
// PB: part of the job start (fixed payload).
DeviceCommand CommandPB();
// PO: part of the job start (fixed payload).
DeviceCommand CommandPO();
// QX: feeds `lines` raster lines without printing them.
DeviceCommand CommandQX(std::uint32_t lines);
// QR: 0 before each channel block of a line, 1 ends the line.
DeviceCommand CommandQR(bool endOfLine);
// QD: the head of one channel block; `bytesPerLine` bytes of dot data follow it.
DeviceCommand CommandQD(std::uint8_t channelCode, std::uint8_t bitsPerPixel, std::uint16_t bytesPerLine);
// QE: ends the job (no payload).
DeviceCommand CommandQE();

// The device's colour code of a head position (0..7), by the settings record's channel
// count: one row for 8 channels, the other for every other count.
std::uint8_t ChannelCode(int channelCount, int headPosition);

// The QP code of a dot size 0..5 (Large, Middle, Small, Variable, Variable-ML, Variable-SM).
std::uint8_t DotSizeCode(int dotSize);

// The commands that start a job, in order: QK, Q@, QP, QA, QC, QH, PB, PO and QX with 0.
std::vector<std::uint8_t> JobStartSequence(const PrintParameters& parameters, std::uint8_t headMask);

// The commands that end a job: QR with 1, then QE.
std::vector<std::uint8_t> JobEndSequence();

}  // namespace tundra
