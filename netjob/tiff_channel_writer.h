#pragma once
// The output of the "Artistri" (1 bit a pixel) and "Toshin" (2 bits) printer types: per
// job a folder destination/folderName/jobName (jobName made unique with "-1", "-2", ...)
// of eight uncompressed single-strip TIFF files, 01.tif to 08.tif, one per ink channel,
// and, once the job has ended, the empty file "completed" that outside systems wait for.
// A job ended early by an abort record keeps the rows it got, its files' headers
// rewritten to them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "netjob/buffered_file.h"
#include "netjob/job_writer.h"
#include "platform/unique_fd.h"

namespace netjob {

inline constexpr std::size_t kTiffHeaderSize = 136;

// The 136-byte header of a channel file.
std::array<std::uint8_t, kTiffHeaderSize> ChannelFileHeader(std::uint32_t width, std::uint32_t height,
                                                            int bitsPerPixel, std::uint32_t rowLength);

class TiffChannelWriter final : public JobWriter {
 public:
  explicit TiffChannelWriter(int bitsPerPixel) : bitsPerPixel_(bitsPerPixel) {}
  ~TiffChannelWriter() override;

  OpenResult Open(NetJobHeader& header, const JobPlace& place) override;
  bool WriteLine(const JobLine& line) override;
  bool Finish() override;
  bool MarkComplete() override;
  void Discard() override;

 private:
  void Release();

  int bitsPerPixel_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t rowLength_ = 0;
  std::uint32_t rowsWritten_ = 0;
  platform::UniqueFd parent_;   // destination/folderName
  platform::UniqueFd folder_;   // the job's folder
  std::string folderName_;
  std::array<BufferedFile, kWrittenChannels> files_;
  std::vector<std::uint8_t> blankRow_;
};

}  // namespace netjob
