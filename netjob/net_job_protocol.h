#pragma once
// The network job protocol: one raster job per TCP connection, from a sender (the
// cobalt_driver plug-in) to the receiver (jobnetd). The sender sends the 1024-byte job
// header, the receiver answers with four bytes, and after an acceptance the lines follow:
// per line a block of signed 16-bit byte counts, one per channel, then the data of every
// channel whose count is not 0. A first count below 0 aborts the job. Channel rows are
// raw or run-length coded.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace netjob {

inline constexpr std::size_t kHeaderSize = 1024;
inline constexpr std::uint16_t kDefaultPort = 51471;
inline constexpr int kMaxChannels = 12;      // counts a line may carry
inline constexpr int kWrittenChannels = 8;   // channels both output formats write
inline constexpr int kMaxWidth = 100000;
inline constexpr std::size_t kJobNameWidth = 40;
inline constexpr std::size_t kFolderNameWidth = 64;
inline constexpr std::size_t kPrinterTypeWidth = 31;

inline constexpr std::string_view kArtistri = "Artistri";
inline constexpr std::string_view kToshin = "Toshin";
inline constexpr std::string_view kMonnalisa = "Monnalisa";
inline constexpr int kPlaneMode = 4;  // Monnalisa: 2 bits a pixel, written as two bit planes

struct NetJobHeader {
  std::array<char, 4> magic{};
  std::string jobName;
  std::string folderName;
  std::string printerType;
  std::int8_t channelCount = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t xDpi = 0;
  std::int32_t yDpi = 0;
  std::int32_t tagValue57 = 0;
  std::int32_t tagValue58 = 0;
  std::int8_t lineCoding = 0;  // 0 raw rows, 1 run-length coded rows
  std::int8_t planeMode = 0;
  std::int8_t tagValue54 = 0;
  std::int8_t tagValue51 = 0;
  std::array<std::int32_t, kWrittenChannels> channelValues{};
  std::int8_t compressRows = 0;

  // Text fields are read to their terminator, at most their width.
  static NetJobHeader Decode(std::span<const std::uint8_t, kHeaderSize> bytes);
  std::array<std::uint8_t, kHeaderSize> Encode() const;
};

using Reply = std::array<std::uint8_t, 4>;
inline constexpr Reply kReplyAccepted{'Q', 'V', 'R', '@'};
inline constexpr Reply kReplyRefused{'E', '0', '0', '1'};
inline constexpr Reply kReplyNoSpace{'E', '0', '0', '2'};
inline constexpr Reply kReplyCannotOpen{'E', '0', '0', '3'};

// Bytes of one channel row of the job's printer type; 0 for an unknown type.
std::size_t RowLength(const NetJobHeader& header);

// The run-length code of one channel row: repeat packets (control 131..255, the next byte
// 257 - c times) for every stretch of two or more equal bytes, in packets of at most 126,
// a byte left over from such a split as a literal packet of one, and literal packets
// (control 0..127, c + 1 bytes) of at most 128 bytes for the rest.
std::vector<std::uint8_t> PackLineRle(std::span<const std::uint8_t> row);

// Decodes packets while at least two coded bytes remain, never writing past `row`; the
// bytes written (the rest of `row` is left as it was).
std::size_t UnpackLineRle(std::span<const std::uint8_t> coded, std::span<std::uint8_t> row);

// A job or folder name as one safe file name: path separators, drive and wildcard marks,
// quotes, angle brackets, bars, plus signs, full stops and control bytes become "_"; an
// empty name becomes "_".
std::string SanitizeFileName(std::string_view name);

}  // namespace netjob
