/*
 * Writes a job as one uncompressed TIFF file per written channel, all in a folder of its own. Open
 * checks free space, creates a uniquely named folder under the job's parent folder, and creates
 * the channel files in it. Each file starts with a 136-byte header for the announced height.
 * WriteLine appends one row to every file, using zeros where a channel has no data. Finish
 * corrects the headers if fewer rows came and closes the files; MarkComplete adds the empty
 * marker, and Discard deletes the files, the marker and the folder.
 */
#include "netjob/tiff_channel_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/log/debug_log.h"
#include "netjob/job_folder.h"
#include "platform/byte_order.h"

namespace netjob {
namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

std::string ChannelFileName(int channel) {
  char name[16];
  // Channel 0 gives "01.tif" and channel 7 gives "08.tif".
  std::snprintf(name, sizeof name, "%02d.tif", channel + 1);
  return name;
}

}  // namespace

// The header holds "II", 42 and a first directory at offset 10. At offset 10 is the entry count,
// 10, followed by ten 12-byte entries at bytes 12 to 131 and a zero next-directory offset at 132
// to 135. The pixel data starts at 136.
std::array<std::uint8_t, kTiffHeaderSize> ChannelFileHeader(std::uint32_t width, std::uint32_t height,
                                                            int bitsPerPixel, std::uint32_t rowLength) {
  std::array<std::uint8_t, kTiffHeaderSize> header{};
  std::span<std::uint8_t> out(header);
  out[0] = 'I';
  out[1] = 'I';
  platform::storeLE<std::uint16_t>(out, 2, 42);
  platform::storeLE<std::uint32_t>(out, 4, 10);
  platform::storeLE<std::uint16_t>(out, 10, 10);
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  // The whole image is one uncompressed strip: it starts at 136, its rows per strip equal the
  // height, and its byte count is rowLength × height.
  const Entry entries[10] = {
      {254, kLong, 0},
      {256, kLong, width},
      {257, kLong, height},
      {258, kShort, static_cast<std::uint32_t>(bitsPerPixel)},
      {259, kShort, 1},
      {262, kShort, 0},
      {273, kLong, static_cast<std::uint32_t>(kTiffHeaderSize)},
      {277, kShort, 1},
      {278, kLong, height},
      {279, kLong, rowLength * height},
  };
  for (std::size_t i = 0; i < 10; ++i) {
    const std::size_t at = 12 + 12 * i;
    platform::storeLE<std::uint16_t>(out, at, entries[i].tag);
    platform::storeLE<std::uint16_t>(out, at + 2, entries[i].type);
    platform::storeLE<std::uint32_t>(out, at + 4, 1);
    // A SHORT value sits in the first two bytes of its four-byte field, and the other two bytes
    // stay zero.
    if (entries[i].type == kShort) platform::storeLE<std::uint16_t>(out, at + 8, static_cast<std::uint16_t>(entries[i].value));
    else platform::storeLE<std::uint32_t>(out, at + 8, entries[i].value);
  }
  return header;
}

TiffChannelWriter::~TiffChannelWriter() { Release(); }

// Closes the files without deleting anything; the destructor and Discard both use it.
void TiffChannelWriter::Release() {
  for (BufferedFile& file : files_) (void)file.Close();
  blankRow_.clear();
  blankRow_.shrink_to_fit();
}

OpenResult TiffChannelWriter::Open(NetJobHeader& header, const JobPlace& place) {
  width_ = static_cast<std::uint32_t>(header.width);
  height_ = static_cast<std::uint32_t>(header.height);
  rowLength_ = static_cast<std::uint32_t>(RowLength(header));
  rowsWritten_ = 0;
  // The shift rounds down, so 32,000,000 bytes counts as 30 MiB.
  const std::uint64_t needed = static_cast<std::uint64_t>(kWrittenChannels) * rowLength_ * height_ >> 20;
  if (static_cast<std::uint64_t>(std::max<std::int64_t>(place.freeMegabytes(place.destination), 0)) < needed)
    return OpenResult::kNoSpace;

  platform::Result<platform::UniqueFd> parent = OpenJobParent(place.destination, header.folderName);
  if (!parent) {
    LogPrintf("TIFF output: %s\r\n", parent.error().c_str());
    return OpenResult::kCannotOpen;
  }
  parent_ = std::move(*parent);
  platform::Result<CreatedEntry> folder = CreateUnique(parent_.get(), header.jobName, "", true);
  if (!folder) {
    LogPrintf("TIFF output: %s\r\n", folder.error().c_str());
    return OpenResult::kCannotOpen;
  }
  // The caller's header takes the folder's unique name, which may carry a "-1"-style suffix.
  header.jobName = folder->name;
  folderName_ = folder->name;
  folder_ = std::move(folder->fd);

  const auto fileHeader = ChannelFileHeader(width_, height_, bitsPerPixel_, rowLength_);
  for (int channel = 0; channel < kWrittenChannels; ++channel) {
    platform::Result<platform::UniqueFd> file = CreateFileIn(folder_.get(), ChannelFileName(channel));
    if (file) files_[static_cast<std::size_t>(channel)] = BufferedFile(std::move(*file));
    // A failed create or header write discards everything made so far, the folder included.
    if (!file || !files_[static_cast<std::size_t>(channel)].Write(fileHeader)) {
      LogPrintf("TIFF output: %s\r\n", file ? "header not written" : file.error().c_str());
      Discard();
      return OpenResult::kCannotOpen;
    }
  }
  blankRow_.assign(rowLength_, 0);
  return OpenResult::kReady;
}

bool TiffChannelWriter::WriteLine(const JobLine& line) {
  for (std::size_t channel = 0; channel < files_.size(); ++channel) {
    const std::span<const std::uint8_t> row = line.rows[channel].empty() ? std::span<const std::uint8_t>(blankRow_)
                                                                        : line.rows[channel];
    // Every file gets exactly rowLength_ bytes a line, so a row with data must hold at least that
    // many bytes.
    if (!files_[channel].Write(row.first(rowLength_))) return false;
  }
  ++rowsWritten_;
  return true;
}

bool TiffChannelWriter::Finish() {
  bool written = true;
  // A job ended early says how many rows its files really hold.
  if (rowsWritten_ != height_) {
    // If 400 rows came of an announced 1000, the height and rows per strip become 400 and the byte
    // count becomes 400 × rowLength.
    const auto fileHeader = ChannelFileHeader(width_, rowsWritten_, bitsPerPixel_, rowLength_);
    for (BufferedFile& file : files_) written = file.WriteAt(0, fileHeader) && written;
  }
  // Every file is closed even after a failure, and the result is false if any write or close
  // failed.
  for (BufferedFile& file : files_) written = file.Close() && written;
  blankRow_.clear();
  return written;
}

bool TiffChannelWriter::MarkComplete() {
  platform::Result<platform::UniqueFd> marker = CreateFileIn(folder_.get(), "completed");
  if (!marker) LogPrintf("TIFF output: %s\r\n", marker.error().c_str());
  return marker.ok();
}

void TiffChannelWriter::Discard() {
  Release();
  // A job whose folder was never created has nothing on disk to remove.
  if (!folder_) return;
  for (int channel = 0; channel < kWrittenChannels; ++channel)
    ::unlinkat(folder_.get(), ChannelFileName(channel).c_str(), 0);
  ::unlinkat(folder_.get(), "completed", 0);
  folder_ = platform::UniqueFd();
  ::unlinkat(parent_.get(), folderName_.c_str(), AT_REMOVEDIR);
}

}  // namespace netjob
