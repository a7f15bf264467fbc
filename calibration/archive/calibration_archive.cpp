#include "calibration/archive/calibration_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/byte_order.h"
#include "platform/paths.h"

namespace calibration_archive {
namespace {

namespace fs = std::filesystem;
using platform::Error;

constexpr std::size_t kMagicField = 10;
constexpr std::size_t kNameOffset = 10;
constexpr std::size_t kNameField = 100;
constexpr std::size_t kCountOffset = 112;
constexpr std::size_t kEntryNameField = 20;
constexpr std::size_t kEntrySizeOffset = 20;

bool isPlainName(std::string_view name, std::size_t maxLength) {
  return !name.empty() && name.size() <= maxLength && platform::isSinglePathComponent(name);
}

void putText(std::span<std::uint8_t> field, std::string_view text) {
  std::fill(field.begin(), field.end(), 0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
}

// The zero-terminated text of a field; an error when the field holds no zero.
platform::Result<std::string> getText(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  if (end == field.end()) return Error{"a name is not terminated"};
  return std::string(field.begin(), end);
}

}  // namespace

std::int64_t Directory::totalSize() const {
  std::int64_t total = 0;
  for (const Entry& entry : entries) total += entry.size;
  return total;
}

platform::Result<std::vector<std::uint8_t>> EncodeDirectory(const Directory& directory) {
  if (!isPlainName(directory.calibrationName, kMaxCalibrationName))
    return Error{"the calibration name \"" + directory.calibrationName + "\" cannot stand in an archive"};
  if (directory.entries.size() > kMaxEntries)
    return Error{"a calibration archive holds at most " + std::to_string(kMaxEntries) + " files"};
  std::vector<std::uint8_t> bytes(kHeadLength + directory.entries.size() * kEntryLength, 0);
  const std::span<std::uint8_t> all(bytes);
  putText(all.subspan(0, kMagicField), kMagic);
  putText(all.subspan(kNameOffset, kNameField), directory.calibrationName);
  platform::storeLE<std::int32_t>(all, kCountOffset, static_cast<std::int32_t>(directory.entries.size()));
  std::size_t at = kHeadLength;
  for (const Entry& entry : directory.entries) {
    if (!isPlainName(entry.name, kMaxFileName))
      return Error{"the file name \"" + entry.name + "\" cannot stand in a calibration archive (at most " +
                   std::to_string(kMaxFileName) + " characters)"};
    if (entry.size < 0 || entry.size > kMaxEntrySize) return Error{"the file " + entry.name + " is too large"};
    putText(all.subspan(at, kEntryNameField), entry.name);
    platform::storeLE<std::int32_t>(all, at + kEntrySizeOffset, entry.size);
    at += kEntryLength;
  }
  return bytes;
}

platform::Result<Directory> ReadDirectory(platform::GzipFile& stream) {
  std::array<std::uint8_t, kHeadLength> head{};
  if (platform::Status read = stream.readExactly(head); !read) return Error{"the head: " + read.error()};
  const std::span<const std::uint8_t> headBytes(head);
  // The magic with its zero; the tenth byte is reserved.
  if (std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0 || head[kMagic.size()] != 0)
    return Error{"no calibration archive"};
  Directory directory;
  platform::Result<std::string> name = getText(headBytes.subspan(kNameOffset, kNameField));
  if (!name || !isPlainName(*name, kMaxCalibrationName)) return Error{"the calibration name is no folder name"};
  directory.calibrationName = std::move(name).value();
  const auto count = platform::loadLE<std::int32_t>(headBytes, kCountOffset);
  if (count < 0 || static_cast<std::size_t>(count) > kMaxEntries)
    return Error{"the archive lists " + std::to_string(count) + " files (at most " + std::to_string(kMaxEntries) + ")"};

  std::vector<std::uint8_t> listing(static_cast<std::size_t>(count) * kEntryLength);
  if (platform::Status read = stream.readExactly(listing); !read) return Error{"the directory: " + read.error()};
  const std::span<const std::uint8_t> entries(listing);
  for (std::size_t at = 0; at < listing.size(); at += kEntryLength) {
    Entry entry;
    platform::Result<std::string> fileName = getText(entries.subspan(at, kEntryNameField));
    if (!fileName || !isPlainName(*fileName, kMaxFileName)) return Error{"a file name of the archive is no plain name"};
    entry.name = std::move(fileName).value();
    entry.size = platform::loadLE<std::int32_t>(entries, at + kEntrySizeOffset);
    if (entry.size < 0 || entry.size > kMaxEntrySize)
      return Error{"the file " + entry.name + " has a size of " + std::to_string(entry.size) + " bytes"};
    directory.entries.push_back(std::move(entry));
  }
  return directory;
}

platform::Status WriteCalibrationArchive(const std::string& folder, std::string_view name, const std::string& target,
                                         const ArchiveProgress& progress) {
  Directory directory;
  directory.calibrationName = std::string(name);
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  if (error) return Error{"cannot list " + folder + ": " + error.message()};
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > static_cast<std::uintmax_t>(kMaxEntrySize)) return Error{"cannot take " + file.string()};
    directory.entries.push_back({file.filename().string(), static_cast<std::int32_t>(size)});
  }
  platform::Result<std::vector<std::uint8_t>> head = EncodeDirectory(directory);
  if (!head) return Error{head.error()};

  auto fail = [&target](const std::string& why) {
    std::error_code ignored;
    fs::remove(target, ignored);
    return platform::Status(Error{why});
  };
  platform::Result<platform::GzipFile> stream = platform::GzipFile::openForWriting(target);
  if (!stream) return Error{stream.error()};
  if (platform::Status written = stream->write(*head); !written) return fail(written.error());
  const std::int64_t total = directory.totalSize();
  std::int64_t done = 0;
  std::vector<std::uint8_t> block(kBlockSize);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i], std::ios::binary);
    std::int64_t left = directory.entries[i].size;
    while (left > 0) {
      const auto piece = static_cast<std::streamsize>(std::min<std::int64_t>(left, kBlockSize));
      // A file that shrank since it was listed would shift every later body.
      if (!in.read(reinterpret_cast<char*>(block.data()), piece)) return fail("cannot read " + files[i].string());
      if (platform::Status written = stream->write(std::span(block).first(static_cast<std::size_t>(piece))); !written)
        return fail(written.error());
      left -= piece;
      done += piece;
      if (progress) progress(done, total);
    }
  }
  if (platform::Status closed = stream->close(); !closed) return fail(closed.error());
  return {};
}

}  // namespace calibration_archive
