#pragma once
// A gzip stream of zlib with an owner that closes it on every path. Archives of the
// system (layouts with their images, calibration folders) are one such stream, written at
// compression level 9.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace platform {

class GzipFile {
 public:
  // A plain (not compressed) file reads as itself, as zlib reads it.
  static Result<GzipFile> openForReading(const std::string& path);
  // Creates or replaces the file; compression level 9.
  static Result<GzipFile> openForWriting(const std::string& path);

  GzipFile(GzipFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  GzipFile& operator=(GzipFile&& other) noexcept;
  GzipFile(const GzipFile&) = delete;
  GzipFile& operator=(const GzipFile&) = delete;
  ~GzipFile();

  // Up to bytes.size() bytes; fewer only at the end of the stream (0 there). An error for
  // a damaged stream.
  Result<std::size_t> read(std::span<std::uint8_t> bytes);
  // Exactly bytes.size() bytes, or an error that says the stream ended early or is damaged.
  Status readExactly(std::span<std::uint8_t> bytes);
  Status write(std::span<const std::uint8_t> bytes);
  // Ends the stream; for a written one, an error when its last bytes could not be written.
  Status close();

 private:
  explicit GzipFile(gzFile file) : file_(file) {}
  std::string lastError() const;

  gzFile file_ = nullptr;
};

}  // namespace platform
