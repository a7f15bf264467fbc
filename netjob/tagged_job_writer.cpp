/*
 * Turns a received job into the single tag-record file. Open copies the header and derives the row
 * word count, the plane mode and the stream count. It then checks free space, creates the uniquely
 * named .Robust file and writes the 120-byte header, sizes the row buffers and loads the
 * compressor if the job asks for one. WriteLine writes each line channel by channel through
 * WriteRow, which emits compressed streams or a plain row record. The constructor's two
 * 65536-entry tables make plane splitting one lookup per byte pair.
 */
#include "netjob/tagged_job_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/log/debug_log.h"
#include "netjob/job_folder.h"
#include "platform/byte_order.h"

namespace netjob {
namespace {

constexpr std::int32_t kChannelTag = 0x101;
constexpr std::int32_t kRowTag = 0x201;
constexpr std::int32_t kHighPlaneTag = 0x401;
constexpr std::int32_t kLowPlaneTag = 0x402;
constexpr std::int32_t kFileKind = 0x01000002;
constexpr std::int32_t kStoredPlaneMode = 3;

}  // namespace

// Each triple takes 12 bytes (the tag, the value size 4, the value), so 10 × 12 = 120. The value
// kPlaneMode is stored as kStoredPlaneMode; any other plane mode is stored as it comes.
std::array<std::uint8_t, kTaggedHeaderSize> TaggedFileHeader(const NetJobHeader& header) {
  const std::int32_t values[10][2] = {
      {1, kFileKind},
      {2, header.width},
      {3, header.height},
      {4, header.xDpi},
      {5, header.yDpi},
      {0x51, header.tagValue51},
      {0x54, header.tagValue54},
      {0x57, header.tagValue57},
      {0x58, header.tagValue58},
      {0x59, header.planeMode == kPlaneMode ? kStoredPlaneMode : header.planeMode},
  };
  std::array<std::uint8_t, kTaggedHeaderSize> bytes{};
  for (std::size_t i = 0; i < 10; ++i) {
    platform::storeLE<std::int32_t>(bytes, 12 * i, values[i][0]);
    platform::storeLE<std::int32_t>(bytes, 12 * i + 4, 4);
    platform::storeLE<std::int32_t>(bytes, 12 * i + 8, values[i][1]);
  }
  return bytes;
}

// Word 0x00C0 has low byte 0xC0, giving pixel 0 the value 3, so high is 0x01 and low is 0x01. Word
// 0x4000 gives pixel 4 the value 1, so low is 0x10 and high is 0.
PlaneBytes SplitPlanes(std::uint16_t word) {
  PlaneBytes planes{0, 0};
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  for (int pixel = 0; pixel < 8; ++pixel) {
    const int value = (bytes[pixel / 4] >> (6 - 2 * (pixel % 4))) & 3;
    planes.high = static_cast<std::uint8_t>(planes.high | ((value >> 1) << pixel));
    planes.low = static_cast<std::uint8_t>(planes.low | ((value & 1) << pixel));
  }
  return planes;
}

TaggedJobWriter::TaggedJobWriter(CompressorLoader loadCompressor) : loadCompressor_(std::move(loadCompressor)) {
  for (std::uint32_t word = 0; word < 65536; ++word) {
    const PlaneBytes planes = SplitPlanes(static_cast<std::uint16_t>(word));
    highTable_[word] = planes.high;
    lowTable_[word] = planes.low;
  }
}

TaggedJobWriter::~TaggedJobWriter() { (void)file_.Close(); }

OpenResult TaggedJobWriter::Open(NetJobHeader& header, const JobPlace& place) {
  header_ = header;
  // A width of 100 gives (100 + 31) / 32 = 4 words, a 16-byte row; a negative width counts as 0.
  words_ = (static_cast<std::size_t>(std::max(header.width, 0)) + 31) / 32;
  planeMode_ = header.planeMode == kPlaneMode;
  // A tagValue57 above 2 means 4 streams, exactly 2 means 2, and anything else means 1. Low-plane
  // rows write all kStreams regardless.
  streams_ = header.tagValue57 > 2 ? 4 : header.tagValue57 == 2 ? 2 : 1;
  // Every line holds, per channel, its channel record and its plain rows.
  const std::uint64_t rowBytes = 4 * words_;
  const std::uint64_t perChannel = 12 + (planeMode_ ? 2 : 1) * (8 + rowBytes);
  // For width 100 without plane mode, a channel takes 12 + 8 + 16 = 36 bytes a line. The total is
  // shifted down to whole MiB, and one MiB more than that must be free.
  const std::uint64_t needed = (kTaggedHeaderSize + static_cast<std::uint64_t>(header.height) * kWrittenChannels * perChannel) >> 20;
  if (static_cast<std::uint64_t>(std::max<std::int64_t>(place.freeMegabytes(place.destination), 0)) < needed + 1)
    return OpenResult::kNoSpace;

  platform::Result<platform::UniqueFd> parent = OpenJobParent(place.destination, header.folderName);
  if (!parent) {
    LogPrintf("Tagged output: %s\r\n", parent.error().c_str());
    return OpenResult::kCannotOpen;
  }
  parent_ = std::move(*parent);
  platform::Result<CreatedEntry> file = CreateUnique(parent_.get(), header.jobName, ".Robust", false);
  if (!file) {
    LogPrintf("Tagged output: %s\r\n", file.error().c_str());
    return OpenResult::kCannotOpen;
  }
  fileName_ = file->name + ".Robust";
  file_ = BufferedFile(std::move(file->fd));
  if (!file_.Write(TaggedFileHeader(header))) {
    Discard();
    return OpenResult::kCannotOpen;
  }
  high_.assign(rowBytes, 0);
  low_.assign(rowBytes, 0);
  work_.assign(words_, 0);
  // Only the copy in header_ is cleared, so with no compressor every row of this job goes plain.
  if (header_.compressRows != 0) compressor_ = loadCompressor_ ? loadCompressor_() : nullptr;
  if (!compressor_) header_.compressRows = 0;
  return OpenResult::kReady;
}

bool TaggedJobWriter::Word(std::int32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  platform::storeLE<std::int32_t>(bytes, 0, value);
  return file_.Write(bytes);
}

bool TaggedJobWriter::WriteRow(std::int32_t rowTag, std::span<const std::uint8_t> row, bool planeRow, bool lowPlane) {
  if (header_.compressRows != 0) {
    for (std::size_t i = 0; i < words_; ++i) work_[i] = platform::loadLE<std::uint32_t>(row, 4 * i);
    // No bits beyond the width reach the compressor.
    if (const int bits = header_.width % 32; bits != 0 && words_ > 0) work_[words_ - 1] &= (1u << bits) - 1;
    if (compressor_->Compress(header_.tagValue57, header_.width, rowTag, work_, compressed_)) {
      const int streams = planeRow && lowPlane ? kStreams : streams_;
      for (int s = 0; s < streams; ++s) {
        const std::int32_t length = compressed_.lengths[static_cast<std::size_t>(s)];
        // A stream of length zero is left out. Each stream that is written is its tag, its word
        // count and 4 × count bytes.
        if (length == 0) continue;
        if (!Word(compressed_.tags[static_cast<std::size_t>(s)]) || !Word(length) ||
            !file_.Write(std::span<const std::uint8_t>(compressed_.streams[static_cast<std::size_t>(s)])
                             .first(4 * static_cast<std::size_t>(length))))
          return false;
      }
      return true;
    }
    // The same row then goes out as a plain record below, so the file still holds every row.
    LogPrintf("Tagged output: the row compressor failed, the row is stored plain\r\n");
  }
  return Word(rowTag) && Word(static_cast<std::int32_t>(words_)) && file_.Write(row);
}

bool TaggedJobWriter::WriteLine(const JobLine& line) {
  const std::size_t rowBytes = 4 * words_;
  for (std::size_t channel = 0; channel < kWrittenChannels; ++channel) {
    // Each channel gets its record (tag 0x101, size 4, the header's channel value) even on lines
    // where it has no data; only its row records are left out then.
    if (!Word(kChannelTag) || !Word(4) || !Word(header_.channelValues[channel])) return false;
    const std::span<const std::uint8_t> row = line.rows[channel];
    if (row.empty()) continue;
    if (!planeMode_) {
      if (!WriteRow(kRowTag, row.first(rowBytes), false, false)) return false;
      continue;
    }
    // Output byte k is built from the little-endian word at bytes 2k and 2k+1 of the received row.
    for (std::size_t k = 0; k < rowBytes; ++k) {
      const std::uint16_t word = platform::loadLE<std::uint16_t>(row, 2 * k);
      high_[k] = highTable_[word];
      low_[k] = lowTable_[word];
    }
    if (!WriteRow(kHighPlaneTag, high_, true, false) || !WriteRow(kLowPlaneTag, low_, true, true)) return false;
  }
  return true;
}

bool TaggedJobWriter::Finish() {
  const bool closed = file_.Close();
  compressor_.reset();
  return closed;
}

void TaggedJobWriter::Discard() {
  (void)file_.Close();
  compressor_.reset();
  // Deletes by name in the parent folder, so only a file Open created is removed; clearing the
  // name means a second call deletes nothing.
  if (parent_ && !fileName_.empty()) ::unlinkat(parent_.get(), fileName_.c_str(), 0);
  fileName_.clear();
}

}  // namespace netjob
