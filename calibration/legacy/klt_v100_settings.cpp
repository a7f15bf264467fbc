// The settings of a legacy calibration kept in small text files of its folder: read by
// Load, written back by step 6. Every number is written and read in the C form, and each
// file is replaced whole, so a failed save leaves the previous file.

#include <lcms2.h>

#include "calibration/folder/calibration_files.h"
#include "calibration/legacy/folder_texts.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "foundation/gamut/icc_profile_file.h"
#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "platform/text_numbers.h"

namespace {

namespace files = calibration_files;

// The step that saves the settings; the others belong to the calibration builder.
constexpr int kSaveStep = 6;
// The curve file is the name field followed by kUcrCurveLength little-endian floats of 4 bytes
// each; the reader accepts only a file of exactly this length.
constexpr std::size_t kUcrFileLength = CalibrationParms::kUcrCurveNameWidth + 4 * kUcrCurveLength;
// Only the first nine extra-black densities are written, after the level count.
constexpr int kExtraBlackValuesWritten = 9;

// The file's first word, or `fallback` when the file is missing or holds none.
std::string FirstWordOf(const std::optional<std::string>& text, std::string_view fallback) {
  // An empty first word also gives the fallback, so a blank file reads like a missing one.
  const std::string_view word = text ? legacy::FirstWord(*text) : std::string_view();
  return std::string(word.empty() ? fallback : word);
}

// Puts the failure text in the calibration error channel and returns true, so the caller stops at
// the first failed file and leaves the files after it unwritten.
bool Failed(std::string_view file, const platform::Status& status) {
  if (status) return false;
  SetCalibrationError("Cannot write file '" + std::string(file) + "': " + status.error());
  return true;
}

}  // namespace

// When the photo-mode file exists, ICC is switched on with sRGB as the source profile even if the
// file will not open as a profile; that failure is only logged. The intent is read only in this
// case.
void KLT_CLASS_V100::ReadSettingsFiles() {
  if (files::FileExists(files::FolderFile(folder, legacy::file::kPhotoMode))) {
    profiles.Reset();
    parms.iccProfile = 1;
    profiles.srgbProfile.reset(cmsCreate_sRGBProfile());
    platform::Result<gamut::ProfileHandle> profile =
        gamut::OpenIccProfileFile(files::FolderFile(folder, legacy::file::kPhotoMode));
    if (profile)
      profiles.calibrationProfile.reset(profile->release());
    else
      LogPrintf("Legacy calibration %s: %s\r\n", folder.c_str(), profile.error().c_str());
    if (auto text = legacy::ReadTextFile(folder, legacy::file::kIntent)) {
      const auto values = legacy::LeadingIntegers(*text, 1);
      if (!values.empty()) parms.renderingIntent = values[0];
    }
  }

  // Only a file of exactly the expected length is taken; otherwise the curve, its name and
  // ucrChoice keep their earlier values.
  if (auto curve = files::ReadOptionalFile(files::FolderFile(folder, legacy::file::kUcrCurve), kUcrFileLength);
      curve && *curve && (*curve)->size() == kUcrFileLength) {
    const std::span<const std::uint8_t> bytes(**curve);
    parms.ucrChoice = 1;
    std::copy_n(bytes.begin(), parms.ucrCurveName.size(), parms.ucrCurveName.begin());
    for (int i = 0; i < kUcrCurveLength; ++i)
      parms.UcrCurve[i] = platform::loadLE<float>(bytes, CalibrationParms::kUcrCurveNameWidth + 4 * i);
  }

  parms.rgbInkLimit = legacy::InkLimitFromWord(FirstWordOf(legacy::ReadTextFile(folder, legacy::file::kInkLimit), "0"));
  // A missing file reads as "Spectrum" (mode 0); any other word gives mode 1.
  parms.defaultColourMode =
      FirstWordOf(legacy::ReadTextFile(folder, legacy::file::kSeparationMode), "Spectrum") == "Spectrum" ? 0 : 1;

  // The name lists are rebuilt on each call; "Photo" is offered only outside spectral mode, and
  // "ICC" only while parms.iccProfile is set.
  colourModeNames = {"RGB", "Spectrum"};
  renderingMethodNames = {"Paint"};
  if (!spectralMode) renderingMethodNames.push_back("Photo");
  if (parms.iccProfile) renderingMethodNames.push_back("ICC");

  // A word other than "Photo" or "Paint" leaves the default rendering method as it was.
  const std::string render = FirstWordOf(legacy::ReadTextFile(folder, legacy::file::kRender), "Paint");
  if (render == "Photo") parms.defaultRenderingMethod = 1;
  if (render == "Paint") parms.defaultRenderingMethod = 0;
}

// Only step 6 writes; every other step returns 1 at once. Each file is written in turn, and a
// failure returns 0 with the files before it already replaced.
int KLT_CLASS_V100::RunStep(int step, std::uint8_t /*force*/) {
  if (step != kSaveStep) return 1;
  auto path = [&](std::string_view file) { return files::FolderFile(folder, file); };
  auto number = [](std::int64_t value) { return platform::formatInteger(value); };

  // Without a spot chart, any chart file left in the folder is removed.
  const platform::Status chart = spotChart ? WriteColorChart(path(files::kChart), *spotChart)
                                           : files::RemoveFileIfPresent(path(files::kChart));
  if (Failed(files::kChart, chart)) return 0;

  std::string extraBlack = number(parms.extraBlackLevels) + " ";
  // Versions above 339 carry a zero between the level count and the densities.
  if (version > 339) extraBlack += "0 ";
  for (int j = 0; j < kExtraBlackValuesWritten; ++j) extraBlack += number(parms.extraBlackDensities[j]) + " ";
  if (Failed(legacy::file::kExtraBlack, files::ReplaceTextFile(path(legacy::file::kExtraBlack), extraBlack))) return 0;

  static constexpr std::string_view kModes[] = {"Spectrum", "RGB", "Color_sum"};
  // A mode of 3 or more writes an empty file.
  const std::string_view mode = parms.defaultColourMode < 3 ? kModes[parms.defaultColourMode] : "";
  if (Failed(legacy::file::kSeparationMode, files::ReplaceTextFile(path(legacy::file::kSeparationMode), mode)))
    return 0;

  const std::string limit = parms.rgbInkLimit == 0 ? "Disable" : number(parms.rgbInkLimit);
  if (Failed(legacy::file::kInkLimit, files::ReplaceTextFile(path(legacy::file::kInkLimit), limit))) return 0;

  // The old curve file is removed first. When a curve is written, its status replaces the
  // removal's, so a failed removal is reported only when no curve is written.
  platform::Status ucr = files::RemoveFileIfPresent(path(legacy::file::kUcrCurve));
  if (parms.ucrChoice != 0) {
    std::vector<std::uint8_t> bytes(kUcrFileLength);
    std::copy(parms.ucrCurveName.begin(), parms.ucrCurveName.end(), bytes.begin());
    for (int i = 0; i < kUcrCurveLength; ++i)
      platform::storeLE<float>(bytes, CalibrationParms::kUcrCurveNameWidth + 4 * i, parms.UcrCurve[i]);
    ucr = files::ReplaceFile(path(legacy::file::kUcrCurve), bytes);
  }
  if (Failed(legacy::file::kUcrCurve, ucr)) return 0;

  // Any method other than 1 is saved as "Paint".
  const std::string_view render = parms.defaultRenderingMethod == 1 ? "Photo" : "Paint";
  if (Failed(legacy::file::kRender, files::ReplaceTextFile(path(legacy::file::kRender), render))) return 0;

  // The pending profile is cleared only after a successful copy, so a failed save keeps it for the
  // next attempt.
  if (!profileToImport.empty()) {
    if (Failed(legacy::file::kPhotoMode, files::CopyFileReplacing(profileToImport, path(legacy::file::kPhotoMode))))
      return 0;
    profileToImport.clear();
  }
  // The intent and the out-of-gamut search mode are each written after a leading space.
  if (Failed(legacy::file::kIntent,
             files::ReplaceTextFile(path(legacy::file::kIntent), " " + number(parms.renderingIntent))))
    return 0;
  if (Failed(legacy::file::kOutOfGamutSearch, files::ReplaceTextFile(path(legacy::file::kOutOfGamutSearch),
                                                                     " " + number(parms.outOfGamutSearchMode))))
    return 0;
  return 1;
}
