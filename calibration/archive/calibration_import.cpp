/*
 * Imports a calibration archive in three stages. The directory is read and checked, each body is
 * unpacked in directory order into a staging folder under the root, and only after every body has
 * been read are the files renamed into the target calibration folder. Import holds the root, the
 * operator interface and the byte counts for progress for one run. Every failure goes through
 * fail, which logs the reason, shows the fixed text and returns it as the error.
 */
#include "calibration/archive/calibration_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "calibration/archive/calibration_archive.h"
#include "foundation/log/debug_log.h"
#include "platform/gzip_file.h"
#include "platform/paths.h"
#include "platform/staging_folder.h"
#include "platform/unique_fd.h"

namespace {

namespace fs = std::filesystem;
using calibration_archive::FormatWithName;
using platform::Error;

class Import {
 public:
  // root_ keeps a reference to the caller's string, which is sound because an Import lives only
  // during the call that created it.
  Import(const std::string& root, CalibrationImportUi& ui) : root_(root), ui_(ui) {}

  platform::Result<std::string> run(const std::string& path) {
    platform::Result<platform::GzipFile> stream = platform::GzipFile::openForReading(path);
    if (!stream) return fail(kCannotOpenArchiveText, stream.error());
    platform::Result<calibration_archive::Directory> directory = calibration_archive::ReadDirectory(*stream);
    if (!directory) return fail(kInvalidArchiveText, path + ": " + directory.error());
    const std::string& name = directory->calibrationName;

    const std::string target = platform::joinPath(root_, name);
    std::error_code error;
    if (fs::exists(target, error) &&
        !ui_.askYesNo(FormatWithName("The calibration '%s' already exists.\nDo you want to overwrite it?", name))) {
      // Declining ends the import with an empty error and no message, since the operator chose it.
      return Error{""};
    }
    platform::Result<platform::StagingFolder> staging = platform::StagingFolder::create(root_, name);
    if (!staging) return fail(FormatWithName("Cannot create calibration '%s'", name), staging.error());

    // The progress total is the sum of all entry sizes taken from the directory.
    total_ = directory->totalSize();
    for (const calibration_archive::Entry& entry : directory->entries) {
      // Bodies follow the directory without separators, so they must be unpacked in exactly this
      // order from the same stream.
      if (platform::Status unpacked = unpack(*stream, entry, staging->path()); !unpacked) return Error{unpacked.error()};
    }
    (void)stream->close();
    if (platform::Status moved = moveInto(*directory, staging->path(), target); !moved) return Error{moved.error()};
    LogPrintf("calibration %s imported from %s\r\n", name.c_str(), path.c_str());
    ui_.showInformation(kCalibrationImportedText);
    return name;
  }

 private:
  Error fail(const std::string& text, const std::string& reason) {
    LogPrintf("calibration import: %s (%s)\r\n", text.c_str(), reason.c_str());
    ui_.showError(text);
    return Error{text};
  }

  platform::Status unpack(platform::GzipFile& stream, const calibration_archive::Entry& entry,
                          const std::string& folder) {
    const std::string file = platform::joinPath(folder, entry.name);
    // O_TRUNC empties any file of the same name already in the staging folder.
    platform::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out) return fail(FormatWithName("Error creating the file %s", entry.name), std::strerror(errno));
    std::vector<std::uint8_t> block(calibration_archive::kBlockSize);
    for (std::int64_t left = entry.size; left > 0;) {
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, calibration_archive::kBlockSize));
      // read may return fewer bytes than asked, and the loop continues with what arrived; zero
      // bytes means the stream ended before the entry's size was reached.
      platform::Result<std::size_t> got = stream.read(std::span(block).first(piece));
      if (!got || *got == 0)
        return fail(FormatWithName("Error importing the file %s", entry.name),
                    got ? "the archive ends early" : got.error());
      if (::write(out.get(), block.data(), *got) != static_cast<ssize_t>(*got))
        return fail(FormatWithName("Error writing the file %s", entry.name), std::strerror(errno));
      left -= static_cast<std::int64_t>(*got);
      done_ += static_cast<std::int64_t>(*got);
      report();
    }
    // release hands over the descriptor so UniqueFd does not close it a second time, and an error
    // from close itself is reported as a write error.
    if (::close(out.release()) != 0)
      return fail(FormatWithName("Error writing the file %s", entry.name), std::strerror(errno));
    return {};
  }

  void report() {
    // The percent is truncated while the text is rounded: 2 of 3 bytes give percent 66 but the
    // text "67%". An archive with no bytes at all reports 100.
    const int percent = total_ > 0 ? static_cast<int>(done_ * 100 / total_) : 100;
    char text[64];
    std::snprintf(text, sizeof text, "Loading calibration... (%.0f%%)",
                  total_ > 0 ? static_cast<float>(done_) / static_cast<float>(total_) * 100.0f : 100.0f);
    ui_.showProgress(percent, text);
  }

  // The unpacked files replace those of the calibration; its other files stay.
  platform::Status moveInto(const calibration_archive::Directory& directory, const std::string& staging,
                            const std::string& target) {
    std::error_code error;
    // create_directory reports no error when the folder already exists, which is the overwrite
    // case.
    fs::create_directory(target, error);
    if (error)
      return fail(FormatWithName("Cannot create calibration '%s'", directory.calibrationName), error.message());
    for (const calibration_archive::Entry& entry : directory.entries) {
      // Each rename replaces a file of the same name in the calibration folder.
      fs::rename(platform::joinPath(staging, entry.name), platform::joinPath(target, entry.name), error);
      if (error)
        return fail(FormatWithName("Error writing the file %s", entry.name), error.message());
    }
    return {};
  }

  const std::string& root_;
  CalibrationImportUi& ui_;
  // total_ is the sum of all entry sizes; done_ counts the bytes unpacked so far across all
  // entries.
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
};

}  // namespace

platform::Result<std::string> ImportCalibrationArchive(std::string_view path, const std::string& root,
                                                       CalibrationImportUi& ui) {
  // Strips one pair of enclosing double quotes; a lone quote character is kept because the path
  // must be at least two characters long.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return Import(root, ui).run(std::string(path));
}
