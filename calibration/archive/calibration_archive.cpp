/*
 * Writes and reads the calibration archive. EncodeDirectory lays out the fixed head and the
 * 24-byte directory entries, and ReadDirectory parses and checks them from a gzip stream.
 * WriteCalibrationArchive lists a folder, encodes its directory, then copies each file's body in
 * the same order. Both directions pass every name through isPlainName and every count and size
 * through the same limits, so what one side writes the other accepts. The export builds the
 * archive in a temporary file beside the target, removes it on any failure, and renames it over
 * the target only after the gzip stream has closed.
 */
#include "calibration/archive/calibration_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace calibration_archive {
namespace {

namespace fs = std::filesystem;
using platform::Error;

// Field widths and offsets inside the head and inside one directory entry; the two bytes between
// the end of the name field at 110 and the count at 112 are the reserved ones.
constexpr std::size_t kMagicField = 10;
constexpr std::size_t kNameOffset = 10;
constexpr std::size_t kNameField = 100;
constexpr std::size_t kCountOffset = 112;
constexpr std::size_t kEntryNameField = 20;
constexpr std::size_t kEntrySizeOffset = 20;

// Accepts a name only when it is non-empty, at most maxLength bytes, free of bytes below 0x20 and
// of 0x7F, and passes platform::isSinglePathComponent. The limits (19 and 39) stay below the field
// widths (20 and 100), so an accepted name fits with its terminating zero.
bool isPlainName(std::string_view name, std::size_t maxLength) {
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  return !name.empty() && name.size() <= maxLength && !control && platform::isSinglePathComponent(name);
}

// Zeroes the whole field first, then copies at most one byte less than its width, so the last byte
// stays zero even for a text that is too long; the 8-byte magic in its 10-byte field leaves bytes
// 8 and 9 zero.
void putText(std::span<std::uint8_t> field, std::string_view text) {
  std::fill(field.begin(), field.end(), 0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
}

// The zero-terminated text of a field; an error when the field holds no zero.
platform::Result<std::string> getText(std::span<const std::uint8_t> field) {
  // Only the bytes before the first zero are taken; whatever follows it in the field is ignored.
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  if (end == field.end()) return Error{"a name is not terminated"};
  return std::string(field.begin(), end);
}

}  // namespace

// Summed in 64 bits because 50 entries of up to 256 MiB each can exceed the int32 range.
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
  // Head and directory in one zeroed buffer, so bytes never written, such as the reserved pair,
  // stay zero. Three entries give 116 + 3 × 24 = 188 bytes, with the first entry's name at
  // 116..135 and its size at 136..139.
  std::vector<std::uint8_t> bytes(kHeadLength + directory.entries.size() * kEntryLength, 0);
  const std::span<std::uint8_t> all(bytes);
  putText(all.subspan(0, kMagicField), kMagic);
  putText(all.subspan(kNameOffset, kNameField), directory.calibrationName);
  // The cast cannot overflow because the count was checked against kMaxEntries above.
  platform::storeLE<std::int32_t>(all, kCountOffset, static_cast<std::int32_t>(directory.entries.size()));
  std::size_t at = kHeadLength;
  for (const Entry& entry : directory.entries) {
    if (!isPlainName(entry.name, kMaxFileName))
      return Error{"the file name \"" + entry.name + "\" cannot stand in a calibration archive (at most " +
                   std::to_string(kMaxFileName) + " characters)"};
    // Sizes are checked here too, so a Directory built by a caller cannot encode a negative or
    // oversized entry.
    if (entry.size < 0 || entry.size > kMaxEntrySize) return Error{"the file " + entry.name + " is too large"};
    putText(all.subspan(at, kEntryNameField), entry.name);
    platform::storeLE<std::int32_t>(all, at + kEntrySizeOffset, entry.size);
    at += kEntryLength;
  }
  return bytes;
}

platform::Result<Directory> ReadDirectory(platform::GzipFile& stream) {
  std::array<std::uint8_t, kHeadLength> head{};
  // A stream shorter than 116 bytes fails here, before any field is looked at.
  if (platform::Status read = stream.readExactly(head); !read) return Error{"the head: " + read.error()};
  const std::span<const std::uint8_t> headBytes(head);
  // The magic with its zero; the tenth byte is reserved.
  if (std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0 || head[kMagic.size()] != 0)
    return Error{"no calibration archive"};
  Directory directory;
  platform::Result<std::string> name = getText(headBytes.subspan(kNameOffset, kNameField));
  // A name field without a terminator and a name that fails the plain-name test give the same
  // error.
  if (!name || !isPlainName(*name, kMaxCalibrationName)) return Error{"the calibration name is no folder name"};
  directory.calibrationName = std::move(name).value();
  const auto count = platform::loadLE<std::int32_t>(headBytes, kCountOffset);
  // The count is checked before it sizes the listing buffer, so a count read from the file can
  // never ask for more than 50 × 24 = 1200 bytes.
  if (count < 0 || static_cast<std::size_t>(count) > kMaxEntries)
    return Error{"the archive lists " + std::to_string(count) + " files (at most " + std::to_string(kMaxEntries) + ")"};

  std::vector<std::uint8_t> listing(static_cast<std::size_t>(count) * kEntryLength);
  if (platform::Status read = stream.readExactly(listing); !read) return Error{"the directory: " + read.error()};
  const std::span<const std::uint8_t> entries(listing);
  // Each 24-byte slice is one entry: the name field at at..at+19 and the size at at+20.
  for (std::size_t at = 0; at < listing.size(); at += kEntryLength) {
    Entry entry;
    platform::Result<std::string> fileName = getText(entries.subspan(at, kEntryNameField));
    if (!fileName || !isPlainName(*fileName, kMaxFileName)) return Error{"a file name of the archive is no plain name"};
    entry.name = std::move(fileName).value();
    entry.size = platform::loadLE<std::int32_t>(entries, at + kEntrySizeOffset);
    if (entry.size < 0 || entry.size > kMaxEntrySize)
      return Error{"the file " + entry.name + " has a size of " + std::to_string(entry.size) + " bytes"};
    // A second body of one name would overwrite the first one's file.
    if (std::any_of(directory.entries.begin(), directory.entries.end(),
                    [&entry](const Entry& earlier) { return earlier.name == entry.name; }))
      return Error{"the file " + entry.name + " is listed twice"};
    directory.entries.push_back(std::move(entry));
  }
  return directory;
}

platform::Status WriteCalibrationArchive(const std::string& folder, std::string_view name, const std::string& target,
                                         const ArchiveProgress& progress) {
  // Logs the detailed reason with the calibration's name and returns only the fixed operator text
  // as the error.
  auto failed = [&name](const char* text, const std::string& reason) {
    LogPrintf("export of calibration %.*s: %s\r\n", static_cast<int>(name.size()), name.data(), reason.c_str());
    return platform::Status(Error{text});
  };
  Directory directory;
  directory.calibrationName = std::string(name);
  std::error_code error;
  std::vector<fs::path> files;
  // The error_code overloads keep the listing from throwing; the loop stops at the first error,
  // and entries that are not regular files, such as subfolders, are skipped.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  if (error) return failed(kExportFailedText, "cannot list " + folder + ": " + error.message());
  // Sorting makes the entry order, and so the archive bytes, independent of the order the listing
  // returned.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::uintmax_t size = fs::file_size(file, error);
    // A file larger than kMaxEntrySize is refused here, before the cast to int32 could wrap its
    // size.
    if (error || size > static_cast<std::uintmax_t>(kMaxEntrySize))
      return failed(kExportFailedText, "cannot take " + file.string());
    // entries[i] and files[i] stay paired by index; the copy loop below depends on it.
    directory.entries.push_back({file.filename().string(), static_cast<std::int32_t>(size)});
  }
  // More than 50 files or a name that does not fit is refused here, before any output file is
  // created.
  platform::Result<std::vector<std::uint8_t>> head = EncodeDirectory(directory);
  if (!head) return failed(kExportFailedText, head.error());

  // The archive grows in a private file beside the target and replaces it only whole.
  const std::string_view targetFolder = platform::folderOf(target);
  // For a target "out/a.cds" the temporary is "out/.a.cds.XXXXXX"; a target without a folder puts
  // it in the current folder. Staying in the target's folder keeps the final rename on one file
  // system.
  std::string temporary = platform::joinPath(targetFolder.empty() ? "." : std::string(targetFolder),
                                             "." + std::string(platform::fileNameOf(target)) + ".XXXXXX");
  // mkstemp only reserves a unique name here; the descriptor is closed and the file is reopened
  // through GzipFile.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return failed(kCannotOpenOutputText, target + ": " + std::strerror(errno));
  ::close(fd);
  // Wraps every later failure so the temporary file is removed before the status is returned.
  auto discard = [&temporary](platform::Status status) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return status;
  };
  platform::Result<platform::GzipFile> stream = platform::GzipFile::openForWriting(temporary);
  if (!stream) return discard(failed(kCannotOpenOutputText, stream.error()));
  if (platform::Status written = stream->write(*head); !written)
    return discard(failed(kSavingFailedText, written.error()));
  const std::int64_t total = directory.totalSize();
  std::int64_t done = 0;
  // One buffer is reused for all bodies, each copied in pieces of at most kBlockSize bytes.
  std::vector<std::uint8_t> block(kBlockSize);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Entry& entry = directory.entries[i];
    const std::string savingText = FormatWithName(kSavingFileFailedText, entry.name);
    platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(files[i].string());
    if (!file) return discard(failed(savingText.c_str(), file.error()));
    std::istream& in = file->stream();
    // Exactly the size recorded in the directory is copied, even if the file grew after it was
    // listed, so the bodies stay aligned with the directory.
    std::int64_t left = entry.size;
    while (left > 0) {
      const auto piece = static_cast<std::streamsize>(std::min<std::int64_t>(left, kBlockSize));
      // A file that shrank since it was listed would shift every later body.
      if (!in.read(reinterpret_cast<char*>(block.data()), piece))
        return discard(failed(savingText.c_str(), "cannot read " + files[i].string()));
      if (platform::Status written = stream->write(std::span(block).first(static_cast<std::size_t>(piece))); !written)
        return discard(failed(savingText.c_str(), written.error()));
      left -= piece;
      done += piece;
      // Progress is reported after every block, with a running count across all files.
      if (progress) progress(done, total);
    }
  }
  // Closing flushes the compressed tail; only a stream that closed without error may replace the
  // target.
  if (platform::Status closed = stream->close(); !closed) return discard(failed(kSavingFailedText, closed.error()));
  // mkstemp made the file private; an archive is meant to be carried and read elsewhere.
  ::chmod(temporary.c_str(), 0644);
  // rename replaces an existing target in one step, so readers see either the old archive or the
  // new one.
  fs::rename(temporary, target, error);
  if (error) return discard(failed(kSavingFailedText, "cannot replace " + target + ": " + error.message()));
  return {};
}

// The format must hold exactly one %s and no other conversion. The buffer is sized for format,
// name and terminator; filling the two-character "%s" makes the result two bytes shorter, so it
// always fits.
std::string FormatWithName(const char* format, std::string_view name) {
  std::vector<char> text(std::string_view(format).size() + name.size() + 1);
  std::snprintf(text.data(), text.size(), format, std::string(name).c_str());
  return text.data();
}

}  // namespace calibration_archive
