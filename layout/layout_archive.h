#pragma once
// The layout archive (`.lsd`): a layout with everything needed to print it elsewhere, in
// one gzip stream (level 9): the layout file with bare image names, the driver settings
// record of the selected calibration and every image file the layout uses. The
// uncompressed stream, little-endian:
//
//   head, 116 bytes:  char[10] "VX2_LSD", zero-padded; char[102] description (at most
//                     101 bytes, zero-terminated); int32 entry count n (at most 150)
//   directory:        n x 44 bytes: char[40] file name (at most 39 bytes, zero-terminated);
//                     int32 size
//   bodies:           the files, whole, in directory order
//
// Entry 0 is "LAYOUT.ldf", entry 1 "CALIBRATION.cfg", then one entry per image file in
// the order of the page's objects. Two images of the same name from different folders
// are packed under distinct names, which the packed layout uses.
//
// Reading unpacks the images into a folder beside the archive named like it without its
// extension, puts the layout on the page with the images found there and hands the
// settings record to the printer binding. Every entry name, count and size is checked
// before it is used; the files are unpacked into a hidden folder first and moved into
// place only when the whole archive has read, so a damaged archive leaves nothing
// half-written and nothing is ever written outside that folder.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_reader.h"
#include "layout/layout_writer.h"
#include "platform/result.h"

namespace layout_archive {
inline constexpr std::string_view kMagic = "VX2_LSD";
inline constexpr std::string_view kLayoutEntry = "LAYOUT.ldf";
inline constexpr std::string_view kSettingsEntry = "CALIBRATION.cfg";
inline constexpr std::size_t kHeadLength = 116;
inline constexpr std::size_t kEntryLength = 44;
inline constexpr std::size_t kMaxEntries = 150;
inline constexpr std::size_t kMaxEntryName = 39;
inline constexpr std::size_t kMaxDescription = 101;
}  // namespace layout_archive

inline constexpr const char* kTooManyArchiveFilesText = "Not possible to load the archive:\ntoo many files contained.";

// What writing an archive reports to the operator: images left out, with the reason.
using ArchiveNotice = std::function<void(const std::string& text)>;

// Writes the page as a layout archive at `archivePath`, the settings record as
// CALIBRATION.cfg. Images whose names do not fit the directory, those past its 150
// entries and the images of missing-image placeholders (whose records the layout keeps)
// are left out and told through `notice`. The archive is built in the
// temporary folder and moved into place whole; a failure (an image that cannot be read
// whole, a full disk) leaves any earlier archive of that name as it was. The page does
// not change.
platform::Status WriteLayoutArchive(const LayoutView& view, const std::string& archivePath, std::string_view description,
                                    const LayoutWriteContext& context, const ArchiveNotice& notice = {});

struct LayoutArchiveReadHooks {
  LayoutReadHooks layout;  // how the layout's images and charts are read
  // Whether an existing, non-empty file of the extraction folder is replaced by the
  // archive's ("File %s already exists. Do you want to replace it?"); empty: it is.
  std::function<bool(const std::string& question)> askReplace;
  // The packed settings record, saved as a file for the printer binding's check.
  std::function<void(const std::string& settingsFile)> adoptJobSettings;
};

// Unpacks the archive and puts its layout on the page. An error (and the page as it
// was) when the archive is none, is damaged or truncated, holds more than 150 files
// (kTooManyArchiveFilesText), or its layout cannot be read.
platform::Status ReadLayoutArchive(LayoutView& view, const std::string& archivePath,
                                   const LayoutArchiveReadHooks& hooks);
