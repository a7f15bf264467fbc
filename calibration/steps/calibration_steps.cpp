// The calibration steps: the density test is saved and checked, the calibration page is
// built and saved, the gamut is computed, and settings are saved. Each step records the
// step reached in `parms`, which is written after every step that did not end early.

#include <sstream>
#include <string>
#include <vector>

#include "calibration/folder/calibration_files.h"
#include "calibration/folder/settings_head.h"
#include "calibration/object/klt_variants.h"
#include "calibration/steps/step_files.h"
#include "calibration/store/calibration_store.h"
#include "foundation/gamut/calibration_progress.h"
#include "foundation/inks/ink_table.h"
#include "foundation/records/driver_devmode.h"
#include "platform/settings_store.h"
#include "platform/text_lines.h"

namespace files = calibration_files;
using calibration_steps::DeleteFolderFile;
using calibration_steps::SaveFolderFile;
using calibration_steps::SaveFolderText;
using calibration_steps::SaveMixParms;
using calibration_steps::SaveParms;

namespace {

inline constexpr std::uint8_t kColourModeRgb = 1;
inline constexpr std::uint8_t kRenderingPaint = 0;
inline constexpr std::uint8_t kSearchRayTracing = 1;

inline constexpr std::string_view kSettingsKey = "SOFTWARE\\QVR\\Tessaro II";
inline constexpr std::string_view kLightCrossPointValue = "LightCrossPoint";
inline constexpr std::uint32_t kDefaultLightCrossPoint = 170;

// Step 1 on a calibration that has not passed its density test: it is laid out (an
// engraving calibration has nothing to measure, so its density test counts as done).
void MarkDensityTestLaidOut(KLT_CLASS& calibration, bool nothingToMeasure) {
  if (calibration.parms.state >= 2) return;
  calibration.parms.state = nothingToMeasure ? 2 : 1;
  calibration.parms.defaultColourMode = kColourModeRgb;
  calibration.parms.defaultRenderingMethod = kRenderingPaint;
}

// Spot, white and transparent inks are not measured on the density test.
bool MeasuredOnDensityTest(InkKind kind) {
  return kind != InkKind::Spot && kind != InkKind::White && kind != InkKind::Transparent;
}

// The `heads` text after the density test: a line per ink position, a spot ink named after
// its measured spot channel (spot channels follow the process channels, in order).
std::string MeasuredHeadsText(const KLT_CLASS& calibration) {
  ConstDevmodeView head{std::span<const std::uint8_t>(calibration.settingsHead)};
  std::ostringstream out;
  int nextSpotChannel = calibration.processChannelCount;
  for (int position = 0; position < head.channelCount(); ++position) {
    const InkTableRow* ink = FindInk(head.inkId(static_cast<std::size_t>(position)));
    std::string name = ink ? std::string(ink->name) : std::string();
    if (ink && ink->kind == InkKind::Spot && nextSpotChannel < calibration.channelCount &&
        nextSpotChannel < kMaxCalibrationChannels)
      name = calibration.channels[static_cast<std::size_t>(nextSpotChannel++)].name;
    platform::writeLine(out, name);
  }
  return out.str();
}

std::vector<std::string> LinkedChannelNames(const KLT_CLASS& calibration) {
  std::vector<std::string> names;
  for (std::size_t link = 0; link < calibration.transparent.linkCount && link < kMaxTransparentLinks; ++link) {
    std::size_t channel = calibration.transparent.links[link].channel;
    names.push_back(channel < kChannelSlots ? calibration.channels[channel].name : std::string());
  }
  return names;
}

void RequestGamutStop() { GetCalibrationProgress().abortRequested = 1; }

}  // namespace

// ---- The version-600 steps, shared by the whole family -------------------------------------

int KLT_CLASS_V600::StepGridSize() const {
  return parms.gridSize != 0 ? parms.gridSize : CalibrationParms::kDefaultGridSize;
}

int KLT_CLASS_V600::CheckCalibrationPageMeasured() const {
  for (const PatchRecord& record : calibrationPage.records)
    if (record.kind() == kPatchColour && !record.measured()) return kStepCalibrationPageUnmeasured;
  return kStepGoOn;
}

int KLT_CLASS_V600::PerformStep(int step, std::uint8_t force) {
  switch (step) {
    case 1:
      if (!SaveFolderFile(*this, files::kDensityTest, EncodeDensityTest(densityTest))) return kStepFailed;
      if (transparentChannelCount > 0) {
        if (!SaveFolderFile(*this, files::kTransparent, transparent.Encode()) ||
            !SaveFolderText(*this, files::kTransparentInfo, TransparentInfoText(transparent, LinkedChannelNames(*this))))
          return kStepFailed;
      }
      MarkDensityTestLaidOut(*this, engravingInkCount > 0);
      return kStepGoOn;
    case 2:
      if (force == 0) {
        for (int row = 1; row < densityTest.header.rows; ++row) {
          int channel = row - 1;
          if (channel < kMaxCalibrationChannels && !MeasuredOnDensityTest(channels[channel].kind)) continue;
          for (int patch = 0; patch < densityTest.header.stepsPerRow; ++patch) {
            const PatchRecord* record = densityTest.record(row, patch);
            if (record && record->kind() == kPatchColour && !record->measured()) return kStepDensityTestUnmeasured;
          }
        }
      }
      if (!SaveFolderText(*this, files::kHeads, MeasuredHeadsText(*this))) return kStepFailed;
      // A density test measured again changes the ink curves, so the gamut and profile of
      // a later step were made through the old ones: the calibration goes back to step 2.
      parms.state = 2;
      return kStepGoOn;
    case 3:
      if (BuildPatchGrid(StepGridSize()) == 0) return kStepFailed;
      parms.state = 3;
      return kStepGoOn;
    case 4:
      if (!SaveFolderFile(*this, files::kCalibrationPage, EncodeCalibrationPage(calibrationPage)))
        return kStepFailed;
      return kStepGoOn;
    case 5: {
      if (int measured = CheckCalibrationPageMeasured(); measured != kStepGoOn) return measured;
      int built = BuildGamut(StepGridSize());
      if (built < 1) return built;
      parms.state = 5;
      return kStepGoOn;
    }
    case 6:
      if (!profileToImport.empty()) {
        std::string target = files::FolderFile(folder, files::kProfile);
        if (platform::Status copied = files::CopyFileReplacing(profileToImport, target); !copied) {
          SetCalibrationError("Cannot write file '" + std::string(files::kProfile) + "': " + copied.error() + ".");
          return kStepFailed;
        }
        profileToImport.clear();
      }
      if (spotChart) {
        if (platform::Status written = WriteColorChart(files::FolderFile(folder, files::kChart), *spotChart); !written) {
          SetCalibrationError("Cannot write file '" + std::string(files::kChart) + "': " + written.error() + ".");
          return kStepFailed;
        }
      } else if (!DeleteFolderFile(*this, files::kChart)) {
        return kStepFailed;
      }
      return kStepGoOn;
    case 7:
      if (spotChartList.entries.empty()) return DeleteFolderFile(*this, files::kSpotChartList) ? kStepGoOn : kStepFailed;
      return SaveFolderFile(*this, files::kSpotChartList, EncodeSpotChartList(spotChartList)) ? kStepGoOn
                                                                                              : kStepFailed;
    default:
      return kStepGoOn;
  }
}

int KLT_CLASS_V600::RunStep(int step, std::uint8_t force) {
  if (int result = PerformStep(step, force); result != kStepGoOn) return result;
  return SaveParms(*this) ? kStepDone : kStepFailed;
}

// ---- Versions 620 and later: the gamut step in the background -------------------------------

int KLT_CLASS_V620::RunStep(int step, std::uint8_t force) {
  parms.outOfGamutSearchMode = kSearchRayTracing;
  if (step == 0) {
    RequestGamutStop();
    return kStepDone;
  }
  if (step != 5) return KLT_CLASS_V600::RunStep(step, force);

  // The calibration page is saved; the worker moves the state to 5 and saves it once the
  // gamut is written, so a stopped or failed computation leaves 4.
  parms.state = 4;
  if (int measured = CheckCalibrationPageMeasured(); measured != kStepGoOn) return measured;
  return BuildGamut(StepGridSize());
}

int KLT_CLASS_V620::GetProgress(int& percent) {
  CalibrationProgress& progress = GetCalibrationProgress();
  percent = progress.percent;
  return progress.status;
}

int KLT_CLASS_V681::RunStep(int step, std::uint8_t force) {
  if (step == 1 && parms.state < 2) {
    std::optional<std::uint32_t> crossPoint =
        platform::SettingsStore::fromEnvironment().readDword(kSettingsKey, kLightCrossPointValue);
    parms.lightCrossPoint = static_cast<std::uint8_t>(crossPoint.value_or(kDefaultLightCrossPoint) & 0xFF);
  }
  return KLT_CLASS_V620::RunStep(step, force);
}

int KLT_CLASS_V700::RunStep(int step, std::uint8_t force) {
  switch (step) {
    case 0:
      // Stopping a running gamut computation is its own request: the worker saves the state
      // it reaches. Without one, step 0 saves the settings, which the wizard's OK relies on
      // once the chart steps are done.
      if (WorkerRunning()) {
        RequestGamutStop();
        return kStepDone;
      }
      break;
    case 1:
    case 2:
    case 5:
    // Steps 6 and 7 save the colour list, an imported profile and the spot charts, which
    // a version-700 calibration loads like any other: without them OK lost those edits.
    case 6:
    case 7:
      if (int result = PerformStep(step, force); result != kStepGoOn) return result;
      break;
    case 3:
      if (BuildMixTable() == 0) return kStepFailed;
      parms.state = 3;
      break;
    case 4:
      if (!SaveFolderFile(*this, files::kCalibrationPage, EncodeCalibrationPage(calibrationPage)))
        return kStepFailed;
      parms.state = 4;
      break;
    default:
      break;
  }
  return SaveMixParms(*this) && SaveParms(*this) ? kStepDone : kStepFailed;
}

int KLT_CLASS_V600_ENGRAVE::RunStep(int step, std::uint8_t) {
  if (step == 1) {
    if (!SaveFolderText(*this, files::kHeads, HeadsText(settingsHead))) return kStepFailed;
    MarkDensityTestLaidOut(*this, true);
  }
  return SaveParms(*this) ? kStepDone : kStepFailed;
}
