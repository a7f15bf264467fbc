#pragma once
// The grid setup dialog without its widgets: the layout's reference grid (display type,
// snap, origin, spacing) that the caller presets and reads back, and "Print", which
// queues the grid test page for the current calibration.

#include <cstdint>
#include <span>
#include <string_view>

#include "caltools/dialogs/dialog_services.h"
#include "caltools/grid/grid_page.h"
#include "platform/result.h"

class CQueStatus;

inline constexpr std::string_view kGridNeedsCalibration = "The grid is printed with the current calibration: none is selected.";

class GridDialog {
 public:
  enum Type { kNone = 0, kCross = 1, kLines = 2 };
  // The application's edition that draws lines only.
  static constexpr int kLinesOnlyEdition = 6;

  explicit GridDialog(caltools::DialogServices& services) : services_(services) {}

  // Preset by the caller, read back after the dialog.
  int snap = 0;
  double originX = 0, originY = 0;
  double spacingX = 0, spacingY = 0;
  int type = kNone;
  // The print area in whole millimetres.
  int printWidth = 297, printHeight = 420;

  // Opening: the print area is the layout's page, truncated to whole millimetres.
  void Open(double pageWidth, double pageLength, int edition);
  bool typeEnabled() const { return typeEnabled_; }
  bool printEnabled() const { return type == kLines; }

  void OnType(int newType) { type = newType; }
  // Within 0..the page width; the height only at least 0.
  void OnPrintWidth(int millimetres);
  void OnPrintHeight(int millimetres);
  // A spacing edit lost the focus.
  void OnSpacingX(double millimetres) { spacingX = NormalisedGridSpacing(millimetres); }
  void OnSpacingY(double millimetres) { spacingY = NormalisedGridSpacing(millimetres); }

  // "Print": the grid page queued as a job "Grid" with the current calibration's settings
  // record (empty: no calibration is current). What fails is told to the operator and
  // returned.
  platform::Status OnPrint(CQueStatus& queue, std::span<const std::uint8_t> settingsRecord);

 private:
  caltools::DialogServices& services_;
  int pageWidth_ = 0;
  bool typeEnabled_ = true;
};

// Writes the grid page as a new job of the queue and adds it with the settings record, its
// mode set to a plain calibration print (4) and its flags cleared.
platform::Status PrintGrid(CQueStatus& queue, const GridPageSize& size, std::span<const std::uint8_t> settingsRecord);
