/*
 * Turns the grid dialog's state into actions: opening presets the print area from the layout's
 * page, the print-area handlers keep it in range, and Print queues the grid test page. OnPrint
 * re-normalises the spacings and hands them with the print area to PrintGrid. PrintGrid copies the
 * calibration's settings record, writes the page to a new job file of the queue and adds the job
 * with that copy. A file already written is deleted again when writing or adding fails.
 */
#include "caltools/grid/grid_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "caltools/queue/queue_status.h"
#include "foundation/records/driver_devmode.h"
#include "foundation/records/queue_entry.h"

// In the lines-only edition the display type is forced to lines and its choice is disabled,
// whatever the caller preset.
void GridDialog::Open(double pageWidth, double pageLength, int edition) {
  if (edition == kLinesOnlyEdition) {
    type = kLines;
    typeEnabled_ = false;
  }
  // For example, a page 297.9 mm wide gives a print width of 297.
  pageWidth_ = static_cast<int>(std::trunc(pageWidth));
  printWidth = pageWidth_;
  printHeight = static_cast<int>(std::trunc(pageLength));
}

// For example, on a 297 mm page, 400 becomes 297 and -5 becomes 0.
void GridDialog::OnPrintWidth(int millimetres) { printWidth = std::max(0, std::min(millimetres, pageWidth_)); }

void GridDialog::OnPrintHeight(int millimetres) { printHeight = std::max(0, millimetres); }

platform::Status GridDialog::OnPrint(CQueStatus& queue, std::span<const std::uint8_t> settingsRecord) {
  // Normalised again because the edits may not have lost focus yet; for example, a spacing of 12
  // is printed as 10.
  OnSpacingX(spacingX);
  OnSpacingY(spacingY);
  platform::Status printed =
      settingsRecord.empty() ? platform::Status(platform::Error{std::string(kGridNeedsCalibration)})
                             : PrintGrid(queue, {spacingX, spacingY, printWidth, printHeight}, settingsRecord);
  if (!printed) {
    services_.ShowMessage(printed.error(), "", caltools::MessageIcon::kError, caltools::MessageButtons::kOk);
  }
  return printed;
}

platform::Status PrintGrid(CQueStatus& queue, const GridPageSize& size, std::span<const std::uint8_t> settingsRecord) {
  // Shorter records are reported as having no calibration.
  if (settingsRecord.size() < devmode::kRecordVersionOffset + 2) {
    return platform::Error{std::string(kGridNeedsCalibration)};
  }
  // The caller's record stays unchanged; the mode and flags are set on this copy, which is the one
  // queued.
  std::vector<std::uint8_t> record(settingsRecord.begin(), settingsRecord.end());
  const DevmodeView head(record);
  head.setCalibrationMode(devmode::kModeNormal);
  head.setFlags(0);
  // The count is kept within 1..kMaxChannels, so the page always has at least one ink.
  const int inkCount = std::clamp<int>(head.channelCount(), 1, devmode::kMaxChannels);

  QueueEntry entry;
  std::string path;
  if (platform::Status named = queue.NewJobName(entry, path, true); !named) return named;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WriteGridPage(out, size, inkCount);
    out.flush();
    if (!out) {
      ::unlink(path.c_str());
      return platform::Error{"The grid page " + path + " could not be written"};
    }
  }
  if (platform::Status added = queue.AddJob(entry, "Grid", path, record, true, true); !added) {
    ::unlink(path.c_str());
    return added;
  }
  return platform::Status();
}
