/*
 * Builds calibration objects. The calibration version stored in a settings head and the requested
 * mode select a CalibrationClass from a fixed table, and NewCalibrationObject turns that class
 * into a concrete KLT_CLASS subtype. OpenCalibration joins these steps: it reads the folder's
 * head, chooses the class, checks the inks, loads the object and attaches the spot chart.
 * OpenJobCalibration and CreateCalibration both end in OpenCalibration when a name is present;
 * CreateCalibration first writes cfg and heads into the folder. Inside the file, errors travel as
 * platform::Result values, and fail turns them into a null object plus last-error text at the
 * public functions.
 */
#include "calibration/factory/calibration_factory.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "calibration/folder/calibration_files.h"
#include "calibration/object/klt_variants.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "platform/byte_order.h"
#include "platform/paths.h"

namespace {

namespace files = calibration_files;
using enum CalibrationClass;

// Calibrations from this version on are of the version-600 family; older ones are legacy.
constexpr std::int32_t kFirstV600Version = 600;
// A calibration's name is kept to this many bytes.
constexpr std::size_t kMaxNameLength = 39;

// The classes of one calibration version by mode; no class: the pair is refused.
struct VersionClasses {
  // Matched exactly against the head's version. A version that falls between rows, such as 605,
  // finds no row and is refused, with the channels text for mode 6 and the newer-version text
  // otherwise.
  std::int32_t version;
  CalibrationClass spot;
  CalibrationClass normal;
  CalibrationClass engraving;
  // Empty for 600, 610, 620, 624 and 700, so channels mode on those versions is refused.
  std::optional<CalibrationClass> channels;
};

// Several versions share a class: 620 and 624 both give V620, every row gives V600_SPOT and
// V600_ENGRAVE, and 630 to 681 share V630_CHANNEL. A new class also needs a case in
// NewCalibrationObject.
constexpr VersionClasses kVersionClasses[] = {
    {600, V600_SPOT, V600, V600_ENGRAVE, std::nullopt}, {610, V600_SPOT, V610, V600_ENGRAVE, std::nullopt},
    {620, V600_SPOT, V620, V600_ENGRAVE, std::nullopt}, {624, V600_SPOT, V620, V600_ENGRAVE, std::nullopt},
    {630, V600_SPOT, V630, V600_ENGRAVE, V630_CHANNEL}, {640, V600_SPOT, V640, V600_ENGRAVE, V630_CHANNEL},
    {650, V600_SPOT, V650, V600_ENGRAVE, V630_CHANNEL}, {680, V600_SPOT, V680, V600_ENGRAVE, V630_CHANNEL},
    {681, V600_SPOT, V681, V600_ENGRAVE, V630_CHANNEL}, {700, V600_SPOT, V700, V600_ENGRAVE, std::nullopt},
};

// Only channels mode gets the channels text. Every other refusal reports a newer version,
// including unknown modes and versions that have no row.
platform::Error refusal(int mode) {
  return platform::Error{std::string(mode == devmode::kModeChannels ? kNoChannelsModeText : kNewerVersionText)};
}

bool holdsEngravingInk(std::span<const std::uint8_t> settingsHead) {
  ConstDevmodeView head(settingsHead);
  int inkCount = std::clamp(static_cast<int>(head.channelCount()), 0, devmode::kMaxChannels);
  for (int position = 0; position < inkCount; ++position) {
    const InkTableRow* ink = FindInk(head.inkId(static_cast<std::size_t>(position)));
    if (ink != nullptr && ink->kind == InkKind::Engraving) return true;
  }
  return false;
}

// Puts the text into the last-error channel and returns null, so each refusal in the public
// functions is a single return.
std::unique_ptr<KLT_CLASS> fail(std::string_view text) {
  SetCalibrationError(text);
  return nullptr;
}

// The folder's spot-colour chart, laid out as a calibration's spot list. A missing chart
// is none; a damaged one is an error.
platform::Result<std::optional<ColorChartFile>> readSpotChart(const std::string& folder) {
  // ReadColorChart puts the system error number here. Only ENOENT counts as no chart; any other
  // failure becomes a corrupted-chart-file error.
  int errorNumber = 0;
  platform::Result<ColorChartFile> chart = ReadColorChart(files::FolderFile(folder, files::kChart), &errorNumber);
  if (!chart) {
    if (errorNumber == ENOENT) return std::optional<ColorChartFile>{};
    return platform::Error{files::CorruptedFileText(files::kChart, chart.error())};
  }
  // The record is rewritten to one fixed spot-list layout whatever the file held: 1 column, 10
  // rows, a 20 by 200 page and spacing 1. The system-chart flag is added, and flags already set
  // are kept.
  ColorChartRecord& record = chart->record();
  record.setColumns(1);
  record.setRows(10);
  record.setPageWidth(20);
  record.setPageHeight(200);
  record.setFlags(record.flags() | colour_chart::kSystemChartFlag);
  record.setSpacing(1);
  return std::optional<ColorChartFile>(std::move(chart).value());
}

}  // namespace

// Example: a version-624 head asked for mode 4 gives V620. The same head gives V600_ENGRAVE when
// it holds an engraving ink. Asked for mode 6 without an engraving ink, it is refused with the
// channels text.
platform::Result<CalibrationClass> ChooseCalibrationClass(std::span<const std::uint8_t> settingsHead, int mode) {
  std::int32_t version = ConstDevmodeView(settingsHead).calibrationVersion();
  // Legacy heads skip both the engraving-ink check and the table. Only spot-colour and normal
  // modes have classes, so engraving or channels mode on a version-599 head is refused.
  if (version < kFirstV600Version) {
    if (mode == devmode::kModeSpotColours) return V100_SPOT;
    if (mode == devmode::kModeNormal) return V100;
    return refusal(mode);
  }
  // The override comes before the lookup and replaces any requested mode, channels included. A
  // channels request on a 630 head that holds an engraving ink therefore opens as V600_ENGRAVE.
  if (holdsEngravingInk(settingsHead)) mode = devmode::kModeEngraving;
  for (const VersionClasses& row : kVersionClasses) {
    if (row.version != version) continue;
    switch (mode) {
      case devmode::kModeSpotColours:
        return row.spot;
      case devmode::kModeNormal:
        return row.normal;
      case devmode::kModeEngraving:
        return row.engraving;
      case devmode::kModeChannels:
        if (row.channels) return *row.channels;
        return refusal(mode);
      default:
        return refusal(mode);
    }
  }
  return refusal(mode);
}

// The object comes back with no folder or name set; callers fill those fields before Load.
std::unique_ptr<KLT_CLASS> NewCalibrationObject(CalibrationClass calibrationClass) {
  switch (calibrationClass) {
    case V100:
      return std::make_unique<KLT_CLASS_V100>();
    case V100_SPOT:
      return std::make_unique<KLT_CLASS_V100_SPOT>();
    case V600_SPOT:
      return std::make_unique<KLT_CLASS_V600_SPOT>();
    case V600_ENGRAVE:
      return std::make_unique<KLT_CLASS_V600_ENGRAVE>();
    case V600:
      return std::make_unique<KLT_CLASS_V600>();
    case V610:
      return std::make_unique<KLT_CLASS_V610>();
    case V620:
      return std::make_unique<KLT_CLASS_V620>();
    case V630:
      return std::make_unique<KLT_CLASS_V630>();
    case V640:
      return std::make_unique<KLT_CLASS_V640>();
    case V650:
      return std::make_unique<KLT_CLASS_V650>();
    case V680:
      return std::make_unique<KLT_CLASS_V680>();
    case V681:
      return std::make_unique<KLT_CLASS_V681>();
    case V630_CHANNEL:
      return std::make_unique<KLT_CLASS_V630_CHANNEL>();
    case V700:
      return std::make_unique<KLT_CLASS_V700>();
  }
  return nullptr;
}

// A name that isPlatform::isSinglePathComponent rejects is reported as not found before any path
// is built. The folder's own cfg head, not the caller's record, decides the class.
std::unique_ptr<KLT_CLASS> OpenCalibration(std::string_view name, int mode) {
  if (!platform::isSinglePathComponent(name)) return fail(kCalibrationNotFoundText);
  std::string folder = platform::joinPath(GetCalibrationRoot(), name);

  platform::Result<SettingsHead> head = ReadSettingsHead(folder);
  if (!head) return fail(head.error());
  // The class first: a newer calibration may hold inks this version does not know, and is
  // refused as newer, not as damaged.
  platform::Result<CalibrationClass> chosen = ChooseCalibrationClass(*head, mode);
  if (!chosen) return fail(chosen.error());
  // Runs only after a class was chosen, and against the cfg record name, where OpenJobCalibration
  // and CreateCalibration use the job record name.
  if (platform::Status inks = CheckSettingsHeadInks(*head, kCfgRecordName); !inks) return fail(inks.error());

  std::unique_ptr<KLT_CLASS> calibration = NewCalibrationObject(*chosen);
  calibration->folder = folder;
  // Keeps at most the first 39 bytes of the name, cut at a character boundary.
  calibration->name = std::string(platform::cutAtCharBoundary(name, kMaxNameLength));
  // fail is not called here, so the last-error text is whatever Load left. The chart is read only
  // for a loaded object.
  if (!calibration->Load()) return nullptr;

  platform::Result<std::optional<ColorChartFile>> chart = readSpotChart(folder);
  // A damaged chart closes the loaded object through CloseCalibration, which stops its worker and
  // unloads it, before the failure is reported. A missing chart leaves spotChart empty.
  if (!chart) {
    CloseCalibration(std::move(calibration));
    return fail(chart.error());
  }
  calibration->spotChart = std::move(chart).value();

  // Every opened calibration has its initial record. Made only once the folder has
  // proved sound, so a refused folder is left as it was.
  platform::Status initial = files::CopyFileUnlessPresent(files::FolderFile(folder, files::kCfg),
                                                          files::FolderFile(folder, files::kCfgInitial));
  // A failed cfg_initial copy is only logged, and the calibration is still returned.
  if (!initial) LogPrintf("Calibration %s: %s\r\n", calibration->name.c_str(), initial.error().c_str());
  return calibration;
}

// A named record goes to OpenCalibration with the record's own mode. An unnamed record is
// ink-checked and becomes a V600_SPOT object built from the head alone; ChooseCalibrationClass is
// not involved.
std::unique_ptr<KLT_CLASS> OpenJobCalibration(std::span<const std::uint8_t> jobSettings) {
  platform::Result<SettingsHead> head = SettingsHeadOf(jobSettings);
  if (!head) return fail(head.error());
  ConstDevmodeView view{std::span<const std::uint8_t>(*head)};
  std::string name = view.calibrationName();
  if (!name.empty()) return OpenCalibration(name, view.calibrationMode());

  if (platform::Status inks = CheckSettingsHeadInks(*head, kJobRecordName); !inks) return fail(inks.error());
  return std::make_unique<KLT_CLASS_V600_SPOT>(*head);
}

// The worker is stopped before Unload, and the object is destroyed only after both.
int CloseCalibration(std::unique_ptr<KLT_CLASS> calibration) {
  if (!calibration) return 0;
  calibration->StopWorker();
  calibration->Unload();
  calibration.reset();
  return 1;
}

// The record is copied, so clearing the flags and setting the version change only the copy. A
// length outside kHeadLength..kMaxLength is refused before any view of it is made.
std::unique_ptr<KLT_CLASS> CreateCalibration(std::span<const std::uint8_t> record, std::int32_t version) {
  if (record.size() < devmode::kHeadLength || record.size() > devmode::kMaxLength)
    return fail(files::kCannotCreateCfgText);
  std::vector<std::uint8_t> settings(record.begin(), record.end());
  DevmodeView head(settings);
  head.setFlags(0);
  head.setCalibrationVersion(version);
  std::string name = head.calibrationName();
  // The same single-component check as in OpenCalibration, applied before any directory is
  // created.
  if (!platform::isSinglePathComponent(name)) return fail(files::kCannotCreateCfgText);
  if (platform::Status inks = CheckSettingsHeadInks(settings, kJobRecordName); !inks) return fail(inks.error());

  std::string folder = platform::joinPath(GetCalibrationRoot(), name);
  std::error_code error;
  // create_directories sets no error when the folder already exists, so an existing calibration of
  // that name has its cfg and heads replaced.
  std::filesystem::create_directories(folder, error);
  if (error) return fail(files::kCannotCreateCfgText);
  if (!files::ReplaceFile(files::FolderFile(folder, files::kCfg), settings)) return fail(files::kCannotCreateCfgText);
  if (platform::Status heads = files::ReplaceTextFile(files::FolderFile(folder, files::kHeads), HeadsText(settings));
      !heads)
    return fail("Cannot create 'heads' file: " + heads.error());

  // Step 1 lays out the new density test and saves it with the calibration's state.
  std::unique_ptr<KLT_CLASS> calibration = OpenCalibration(name, devmode::kModeNormal);
  // The step error is read before CloseCalibration and then reported. A null result from
  // OpenCalibration skips step 1 and is returned as null.
  if (calibration && calibration->RunStep(1, 0) < 0) {
    std::string stepError = GetCalibrationError();
    CloseCalibration(std::move(calibration));
    return fail(stepError);
  }
  return calibration;
}
