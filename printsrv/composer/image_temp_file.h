#pragma once
// The scratch files an image object prints from when it cannot read its source row by row
// as it is: a pre-ripped copy, a turned copy or a clip-masked copy. Each file is created
// exclusively in the running server's own temporary folder (the user's temporary folder
// outside a server) and removed when its owner goes, so a job leaves none behind, whether
// it printed or failed. Files a crashed server left end in ".tmp" and are deleted when the
// printer's next server starts.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace composer {

// Why a scratch file cannot be made, written or read: the reason of the image object's
// "Clip mask of <file> failed: <reason>" and its kin.
inline constexpr std::string_view kScratchCreateText = "cannot create a file in <folder>: <reason>";
inline constexpr std::string_view kScratchWriteText = "cannot write <path>: <reason>";
inline constexpr std::string_view kScratchReadText = "cannot read <path>: <reason>";
inline constexpr std::string_view kScratchShortText = "<path> is shorter than the image";
inline constexpr std::array kScratchFileReasons{kScratchCreateText, kScratchWriteText, kScratchReadText,
                                                kScratchShortText};

// The folder image scratch files are made in; empty when there is none.
std::string ImageTempFolder();

class ImageTempFile {
 public:
  // A new empty file in `folder`; an error naming the folder when it cannot be created.
  static platform::Result<std::unique_ptr<ImageTempFile>> Create(const std::string& folder);
  ~ImageTempFile();
  ImageTempFile(const ImageTempFile&) = delete;
  ImageTempFile& operator=(const ImageTempFile&) = delete;

  const std::string& path() const { return path_; }

  // Writes or reads all of `bytes` at `offset`; an error on a short write or read.
  platform::Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  platform::Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

 private:
  ImageTempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_;
};

}  // namespace composer
