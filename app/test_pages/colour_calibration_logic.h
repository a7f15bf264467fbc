#pragma once
// The colour calibration page dialog without its widgets: the operator chooses the
// calibration, the samples per side of its colour map (9, 11, 13 or 15), the size of one
// patch, the scan format and an optional under-colour-removal curve. The dialog opens the
// chosen calibration, asks it how many patch columns and rows the grid needs, keeps the
// patches within the paper, shows the area they cover, and on OK stores the grid size and
// the curve in the calibration and runs its steps 3 and 4. The calibration it opened is
// closed when this object goes, on every path.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/test_pages/opened_calibration.h"
#include "app/test_pages/test_pages.h"
#include "foundation/records/printer_list.h"

namespace test_pages {

inline constexpr std::string_view kNoCalibrationAvailableText = "No calibration available!";
inline constexpr std::string_view kStepThreeDoneQuestion =
    "The step 3 has already been done.\nPrinting it again you will lose all the readings.\nDo you want to "
    "continue anyway?";
inline constexpr std::string_view kNoUcrCurve = "Disable";
// The samples box: n x n x n colours for n = 9, 11, 13, 15.
inline constexpr std::array<std::string_view, 4> kSamplesItems = {"729", "1331", "2197", "3375"};
// The curve's index is kept in a byte of the calibration's selection word.
inline constexpr int kMaxUcrCurves = 255;
// Bytes a curve file must hold: 256 values of 32 bits.
inline constexpr std::size_t kUcrCurveBytes = 1024;

// What the dialog shows or asks.
class ColourCalibrationHost {
 public:
  virtual ~ColourCalibrationHost() = default;
  virtual void showError(std::string_view text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool askYesNo(std::string_view question) = 0;
};

class ColourCalibrationPageLogic {
 public:
  // Patch sizes in millimetres.
  static constexpr int kDefaultChipWidth = 13, kDefaultChipHeight = 16, kScanChip = 16;
  static constexpr int kMinChip = 6, kMaxChipHeight = 40;
  // A scan-format page is always 30 patches wide.
  static constexpr int kScanColumns = 30;
  // The grid of a calibration that is not open.
  static constexpr int kDefaultColumns = 28, kDefaultRows = 30;
  // Patches a page holds, as the calibration lays them out for each format.
  static constexpr int kScanPatchesPerRow = 27, kPatchesPerRow = 39;

  struct Options {
    double paperWidth = 0;      // millimetres
    std::string programFolder;  // the curves are its Curves/UCR files
    // The bound printer's model table (null: any model), the ink count of its current
    // settings record (0: any) and its current calibration, selected at first.
    const PrinterListEntry* models = nullptr;
    int inkCount = 0;
    std::string currentCalibration;
    CalibrationOpener openCalibration;  // empty: the calibration factory's
  };

  ColourCalibrationPageLogic(ColourCalibrationHost& host, Options options);

  // Lists the calibrations and the curves and chooses the current calibration; false,
  // after telling the operator, when there is no calibration at all (the dialog closes
  // with Cancel).
  bool Open();

  // The operator's changes, as the controls report them.
  void ChooseCalibration(int index);  // index into calibrationNames(); -1 none
  void ChooseSamples(int index);      // index into kSamplesItems
  void LeaveChipWidth(int width);     // the chip width edit loses the focus
  void LeaveChipHeight(int height);
  void SetScanFormat(bool on);
  void ChooseCurve(int index);  // index into curveNames(); 0 is kNoUcrCurve

  // OK: true when the calibration was prepared and the dialog may close; false keeps it
  // open (the operator said No, or a curve file or a step failed, and was told).
  bool Accept();

  // What the controls show.
  const std::vector<std::string>& calibrationNames() const { return calibrationNames_; }
  int calibrationIndex() const { return calibrationIndex_; }
  int samplesIndex() const { return samplesIndex_; }
  int samplesPerSide() const { return 2 * samplesIndex_ + 9; }
  int chipWidth() const { return chipWidth_; }
  int chipHeight() const { return chipHeight_; }
  int areaWidth() const { return areaWidth_; }
  int areaHeight() const { return areaHeight_; }
  bool scanFormat() const { return scanFormat_; }
  const std::vector<std::string>& curveNames() const { return curveNames_; }
  int curveIndex() const { return curveIndex_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int widestChip() const { return widestChip_; }
  // OK and the samples box need a chosen calibration that is open.
  bool okEnabled() const { return calibrationIndex_ >= 0 && calibration_ != nullptr; }
  bool samplesEnabled() const { return okEnabled(); }
  bool chipEditsEnabled() const { return chipEditsEnabled_; }

  // After Accept: the choice the page is printed with.
  ColourPageChoice choice() const;
  // The calibration the dialog opened; null when none is open.
  KLT_CLASS* calibration() const { return calibration_.get(); }

 private:
  std::unique_ptr<KLT_CLASS> OpenByName(std::string_view name);
  // Asks the open calibration for the grid of the samples chosen; a calibration that
  // reports no columns or rows is closed as one that did not open.
  void AskPatchRange();
  void RecomputeWidestChip();
  void RecomputeAreaWidth();
  void RecomputeAreaHeight();
  std::string CurveFolder() const;

  ColourCalibrationHost& host_;
  Options options_;
  std::vector<std::string> calibrationNames_;
  int calibrationIndex_ = -1;
  std::string calibrationName_;
  int samplesIndex_ = 0;
  int chipWidth_ = kDefaultChipWidth;
  int chipHeight_ = kDefaultChipHeight;
  int areaWidth_ = 0;
  int areaHeight_ = 0;
  bool scanFormat_ = false;
  int columns_ = kDefaultColumns;
  int rows_ = kDefaultRows;
  int widestChip_ = 0;
  bool chipEditsEnabled_ = false;
  std::vector<std::string> curveNames_{std::string(kNoUcrCurve)};
  int curveIndex_ = 0;
  OpenedCalibration calibration_;
};

}  // namespace test_pages
