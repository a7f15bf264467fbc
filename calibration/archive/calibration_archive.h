#pragma once
// The calibration archive (`.cds`): one calibration folder in one gzip stream, to carry
// a calibration from one workstation to another. The uncompressed stream, little-endian:
//
//   head, 116 bytes:  char[10] "VX2_CDS1" and its zero; char[100] calibration name,
//                     zero-terminated; 2 reserved bytes (written 0); int32 entry count n
//   directory:        n x 24 bytes: char[20] file name, zero-terminated; int32 size
//   bodies:           the n files, whole, in directory order, nothing between or after
//
// Both directions keep the limits: at most 50 entries, file names of at most 19 bytes and
// calibration names of at most 39 (the name field of a settings record holds 40), each a
// plain file name without control characters, no file name twice. Archives come from
// other machines: a reader checks every count, name and size before it uses them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gzip_file.h"
#include "platform/result.h"

namespace calibration_archive {

inline constexpr std::string_view kMagic = "VX2_CDS1";
inline constexpr std::size_t kHeadLength = 116;
inline constexpr std::size_t kEntryLength = 24;
inline constexpr std::size_t kMaxEntries = 50;
inline constexpr std::size_t kMaxFileName = 19;
inline constexpr std::size_t kMaxCalibrationName = 39;
// Calibration files are a few megabytes at most; a larger entry is no calibration's.
inline constexpr std::int32_t kMaxEntrySize = 256 << 20;
// Bodies are copied in blocks of this size.
inline constexpr std::size_t kBlockSize = 65536;

struct Entry {
  std::string name;
  std::int32_t size = 0;
  bool operator==(const Entry&) const = default;
};

struct Directory {
  std::string calibrationName;
  std::vector<Entry> entries;
  bool operator==(const Directory&) const = default;
  std::int64_t totalSize() const;
};

// The head and the directory as written; refused when a name or count breaks the limits.
platform::Result<std::vector<std::uint8_t>> EncodeDirectory(const Directory& directory);
// The head and directory read from the start of a stream. Every failure (short stream,
// another magic, a name that is no plain file name, a count or size beyond the limits)
// is an error text.
platform::Result<Directory> ReadDirectory(platform::GzipFile& stream);

// Called after each copied block with the bytes done and the total.
using ArchiveProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The operator's texts of a failed export; the reason behind each goes to the debug log.
inline constexpr const char* kExportFailedText = "Export failed";
inline constexpr const char* kCannotOpenOutputText = "Cannot open output file";
inline constexpr const char* kSavingFailedText = "Error while saving calibration";
inline constexpr const char* kSavingFileFailedText = "Error while saving calibration (file %s)";

// Writes the regular files of `folder` (sorted by name) as the archive of calibration
// `name` at `target`. Refused with kExportFailedText, nothing written, when the folder has
// more than 50 files or a name longer than 19 bytes: cut names could merge two files. The
// archive is written to a temporary file beside the target and renamed over it, so a
// failed export leaves an archive it would have replaced as it was. The error is the text
// to show the operator.
platform::Status WriteCalibrationArchive(const std::string& folder, std::string_view name, const std::string& target,
                                         const ArchiveProgress& progress = {});

// A message text with one "%s" filled with a name.
std::string FormatWithName(const char* format, std::string_view name);

}  // namespace calibration_archive
