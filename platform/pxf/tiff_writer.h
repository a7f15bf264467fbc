#pragma once
// Writes an RGBA TIFF row after row (8 bits a sample, unassociated alpha, LZW), as the
// print server's clip mask does with a whole picture. Files whose pixels need more than
// 2 GiB are written as BigTIFF, so large masks do not overflow the classic 4 GiB offsets.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/pxf/pxf_image_info.h"
#include "platform/pxf/tiff_library.h"
#include "platform/result.h"

namespace platform::pxf {

class TiffWriter {
 public:
  // Creates (or empties) the file at once, so that a folder that cannot take it is
  // known before any pixel is read.
  static Result<std::unique_ptr<TiffWriter>> create(const std::string& path);
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  // Writes the header from the description: width, height, resolution, ICC profile.
  Status writeHeader(const PxfImageInfo& info);
  // Rows in order from 0; `rgba` holds width x 4 bytes.
  Status writeRow(int row, std::span<const std::uint8_t> rgba);
  // Completes and closes the file: an error when a write failed or rows are missing.
  Status finish();

 private:
  explicit TiffWriter(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // Why libtiff failed: its message without the file name it starts with (the texts name
  // the file once), and the system's reason when a call failed with one (a full disk).
  std::string reason(int systemError) const;

  std::string path_;
  int fd_;  // until the header hands it to libtiff
  TiffMessages messages_;
  TiffPtr tiff_;
  int width_ = 0;
  int height_ = 0;
  int nextRow_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> row_;  // libtiff's encoders may change the row they are given
};

}  // namespace platform::pxf
