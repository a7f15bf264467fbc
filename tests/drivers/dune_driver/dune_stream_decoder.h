#pragma once
// Reads a dune_driver job stream back: the header records, the curves and the preview
// they announce, and per line the data of each position, up to the end records. Every
// count is checked against the bytes that are left, so a damaged stream is an error, never
// an overrun.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace dune_test {

struct DecodedJob {
  std::array<std::uint8_t, 16> greetingAnswer{};
  std::int32_t width = 0;
  std::int32_t lines = 0;
  std::uint8_t printMode = 0;
  std::string name;
  std::int64_t length = -1;
  std::vector<std::array<std::uint16_t, 256>> curves;
  int previewWidth = 0;
  int previewHeight = 0;
  std::vector<std::uint8_t> preview;
  // Per line, the data of each position present.
  std::vector<std::map<int, std::vector<std::uint8_t>>> rows;
  std::vector<int> ends;  // the payload of each "XE"
  std::vector<std::string> order;  // the tags of the records, in order, lines as "XD"/"XL"
};

platform::Result<DecodedJob> DecodeJob(std::span<const std::uint8_t> stream);

// The 4-bit level of pixel x of a position's line data.
int PixelLevel(const std::vector<std::uint8_t>& data, int x);

}  // namespace dune_test
