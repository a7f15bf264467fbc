#pragma once
// The outside row compressor of the tagged job file: a library beside the programs
// (wring.so) with the plain C function wringData. It is not part of this system; where it
// is missing the rows are stored plain. A library that loads but lacks the function counts
// as missing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace netjob {

inline constexpr char kRowCompressorFile[] = "wring.so";
inline constexpr std::size_t kStreamBytes = 100000;
inline constexpr int kStreams = 4;

// What one compressor call gave: the tag and length (in 32-bit words) of each stream.
struct CompressedRow {
  std::array<std::int32_t, kStreams> tags{};
  std::array<std::int32_t, kStreams> lengths{};
  std::array<std::vector<std::uint8_t>, kStreams> streams;  // kStreamBytes each
};

class RowCompressor {
 public:
  virtual ~RowCompressor() = default;
  // Compresses one row of `words` 32-bit words under `rowTag`; false when the call failed.
  virtual bool Compress(std::int32_t tagValue57, std::int32_t width, std::int32_t rowTag,
                        std::span<std::uint32_t> words, CompressedRow& out) = 0;
};

// The compressor of the program folder, or null (with a debug-log line) when it is not there.
std::unique_ptr<RowCompressor> LoadRowCompressor(const std::filesystem::path& programFolder);

}  // namespace netjob
