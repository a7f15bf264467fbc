/*
 * Builds each test page in TestPages and queues it as an internal job through PageJobs. Each page
 * follows the same order: obtain a settings record from the driver binding or the calibration
 * folder, and where needed open the calibration as an OpenedCalibration. Then write the page into
 * a string stream, close the calibration, apply the page's PageSettings to the record head, and
 * queue. BoundTestPagePrinter forwards record and calibration queries to the driver. Options can
 * supply hooks for opening calibrations, the local time and the page width.
 */
#include "app/test_pages/test_pages.h"

#include <algorithm>
#include <sstream>

#include "app/test_pages/extra_black_pages.h"
#include "app/test_pages/head_and_linear_pages.h"
#include "app/test_pages/opened_calibration.h"
#include "calibration/folder/patch_record.h"
#include "calibration/pages/measuring_pages.h"
#include "calibration/store/calibration_store.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "layout/layout_writer_lines.h"

namespace test_pages {

namespace {

// What the print server and the driver make of a page's settings: the mode byte, the
// flag word and, for the head order test, the dot setting byte.
struct PageSettings {
  std::int8_t mode = devmode::kModeNormal;
  std::int32_t flags = 0;
  std::optional<std::uint8_t> dotSetting;
};
// These are written into the record head by Apply just before queueing. Calibrated pages clear the
// flag word.
constexpr PageSettings kDensityTestSettings{devmode::kModeNormal, 7, std::nullopt};
constexpr PageSettings kHeadOrderSettings{-1, 3, std::uint8_t{3}};
constexpr PageSettings kCalibratedPageSettings{devmode::kModeNormal, 0, std::nullopt};

// The one density test a calibration keeps is its first.
constexpr int kDensityTestNumber = 1;

// Each caller checks this before any DevmodeView reads or writes the head.
bool HoldsHead(std::span<const std::uint8_t> record) { return record.size() >= devmode::kHeadLength; }

void Apply(std::vector<std::uint8_t>& record, const PageSettings& settings) {
  DevmodeView head(record);
  head.setCalibrationMode(settings.mode);
  head.setFlags(settings.flags);
  // Only settings with a dot setting, as for the head order test, touch that byte.
  if (settings.dotSetting) head.setDotSetting(*settings.dotSetting);
}

// The ink values a page lists: the record's channel count, held to what a patch record
// and a printer have.
int ValueCount(std::span<const std::uint8_t> record) {
  // For example, a channel count of 0 lists one value.
  return std::clamp<int>(ConstDevmodeView(record).channelCount(), 1, static_cast<int>(kPatchInkValues));
}

std::string NameOf(std::span<const std::uint8_t> record) { return ConstDevmodeView(record).calibrationName(); }

}  // namespace

// ---- The binding ----------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> BoundTestPagePrinter::LoadJobSettings(std::string_view calibrationName) {
  return driver_.LoadJobSettings(calibrationName);
}

std::optional<std::vector<std::uint8_t>> BoundTestPagePrinter::NewSettingsRecord(bool edit) {
  return driver_.NewSettingsRecord(edit);
}

std::optional<std::string> BoundTestPagePrinter::PrintingModeText(std::span<const std::uint8_t> record) const {
  // With no printing mode in the driver, the density test gets an empty mode text.
  if (!driver_.HasPrintingMode()) return std::nullopt;
  return driver_.GetPrintingModeText(record);
}

const KLT_CLASS* BoundTestPagePrinter::CurrentCalibration() const { return driver_.calibration(); }

std::string BoundTestPagePrinter::CurrentCalibrationName() const { return driver_.calibrationName(); }

// ---- The pages ------------------------------------------------------------------------------

TestPages::TestPages(CQueStatus& queue, TestPagePrinter& printer, TestPagesHost& host, Options options)
    : printer_(printer), host_(host), options_(std::move(options)), jobs_(queue, host) {}

std::unique_ptr<KLT_CLASS> TestPages::Open(std::string_view name) {
  // The hook, when set, replaces OpenCalibration. Both open in normal mode.
  return options_.openCalibration ? options_.openCalibration(name, devmode::kModeNormal)
                                  : OpenCalibration(name, devmode::kModeNormal);
}

std::string TestPages::TitleDate() const {
  // A localTime hook fixes the date in titles. Otherwise the current local time is used.
  if (options_.localTime) return layout_writer::titleDate(options_.localTime());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return layout_writer::titleDate(local);
}

// Without a hook the width is 0. The samples page then places one sample per row, and the linear
// test uses 128 steps.
double TestPages::PageWidth() const { return options_.pageWidth ? options_.pageWidth() : 0; }

bool TestPages::QueuePage(std::string_view description, std::span<const std::uint8_t> record,
                          const std::string& page) {
  // Every page queued from TestPages is an internal job.
  return jobs_.QueuePage(description, record, page, JobKind::kInternal);
}

bool TestPages::PrintDensityTest(int size, const char* calibrationName) {
  // Out-of-range sizes are moved to the nearest of kDensitySmall and kDensityScan.
  size = std::clamp(size, kDensitySmall, kDensityScan);
  std::vector<std::uint8_t> record;
  OpenedCalibration calibration;
  // A named calibration uses its stored record and is opened. Otherwise the driver makes a new
  // record and a new calibration is created from it.
  if (calibrationName != nullptr) {
    std::optional<std::vector<std::uint8_t>> cfg = jobs_.ReadCalibrationSettings(calibrationName);
    if (!cfg) return false;
    record = std::move(*cfg);
    calibration = Adopt(Open(calibrationName));
  } else {
    std::optional<std::vector<std::uint8_t>> made = printer_.NewSettingsRecord(true);
    if (!made) return false;
    record = std::move(*made);
    calibration = Adopt(CreateCalibration(record, kNewCalibrationVersion));
    // A calibration that goes straight to step 2 has no density test to print.
    if (calibration && calibration->parms.state >= 2) return false;
    if (calibration && calibration->transparentChannelCount > 0) {
      if (!host_.RunTransparencyDialog(*calibration)) {
        // The calibration is closed before its record is deleted. A failed deletion is only
        // logged.
        calibration.reset();
        if (int error = DeleteCalibration(record); error != 0)
          LogPrintf("the cancelled calibration %s was not deleted: error %d\r\n", NameOf(record).c_str(), error);
        return false;
      }
      // The density test is laid out again for the transparent settings just saved.
      calibration->DeleteDensityTest();
      // The density test used below comes from the calibration reopened by the record's name.
      calibration.reset();
      calibration = Adopt(Open(NameOf(record)));
    }
  }
  // This covers a failed open and a failed creation alike, with the calibration module's error
  // text.
  if (!calibration) {
    host_.showError(GetCalibrationError());
    return false;
  }
  if (!HoldsHead(record)) return false;

  calibration_pages::DensityTestPageOptions options;
  options.size = size;
  options.pageWidth = PageWidth();
  options.testNumber = kDensityTestNumber;
  options.calibrationName = NameOf(record);
  options.dateText = TitleDate();
  // Only the scan size prints the printing mode text.
  if (size == kDensityScan) options.modeText = printer_.PrintingModeText(record).value_or("");
  options.valueCount = ValueCount(record);
  std::ostringstream page;
  calibration_pages::WriteDensityTestPage(page, calibration->densityTest, options);
  // The page is already in the stream, so the calibration is closed before queueing.
  calibration.reset();

  // The settings change only this record, the copy queued with the page.
  Apply(record, kDensityTestSettings);
  return QueuePage("Density test - " + options.calibrationName, record, page.str());
}

bool TestPages::PrintColorCalibrationPage() {
  std::optional<ColourPageChoice> choice = host_.RunColourCalibrationDialog();
  // Cancelling the dialog returns false with no message.
  if (!choice) return false;
  std::optional<std::vector<std::uint8_t>> record = printer_.LoadJobSettings(choice->calibrationName);
  // A missing or short record stops the page before the calibration is opened.
  if (!record || !HoldsHead(*record)) return false;
  const std::string date = TitleDate();
  OpenedCalibration calibration = Adopt(Open(choice->calibrationName));
  if (!calibration) {
    host_.showError(GetCalibrationError());
    return false;
  }
  calibration_pages::CalibrationPageOptions options;
  options.chipWidth = choice->chipWidth;
  options.chipHeight = choice->chipHeight;
  options.calibrationName = choice->calibrationName;
  options.dateText = date;
  options.valueCount = ValueCount(*record);
  std::ostringstream page;
  calibration_pages::WriteCalibrationPage(page, calibration->calibrationPage, options);
  calibration.reset();
  return QueuePage("Color Calibration Page - " + choice->calibrationName, *record, page.str());
}

bool TestPages::PrintHeadOrderTest() {
  // Only editions 1 and 6 ask first, and answering no prints nothing.
  if ((options_.edition == 1 || options_.edition == 6) && !host_.askYesNo(kHeadOrderQuestion)) return false;
  std::optional<std::vector<std::uint8_t>> record = printer_.NewSettingsRecord(false);
  // The record comes from the driver's current settings, with no calibration opened.
  if (!record || !HoldsHead(*record)) return false;
  Apply(*record, kHeadOrderSettings);
  std::ostringstream page;
  // WriteHeadOrderPage holds this count to its own range.
  WriteHeadOrderPage(page, ConstDevmodeView(*record).channelCount());
  return QueuePage("Head order test", *record, page.str());
}

bool TestPages::LinearTestAvailable() const {
  const KLT_CLASS* calibration = printer_.CurrentCalibration();
  // The menu offers the test only from state 2 on. PrintLinearTest itself checks only that a
  // calibration exists.
  return calibration != nullptr && calibration->parms.state >= 2;
}

bool TestPages::PrintLinearTest() {
  const KLT_CLASS* calibration = printer_.CurrentCalibration();
  if (calibration == nullptr) return false;
  // The channel count comes from the current calibration, not from the loaded record.
  const int channels = calibration->channelCount;
  std::optional<std::vector<std::uint8_t>> record = printer_.LoadJobSettings(printer_.CurrentCalibrationName());
  if (!record || !HoldsHead(*record)) return false;
  Apply(*record, kCalibratedPageSettings);
  std::ostringstream page;
  WriteLinearTestPage(page, channels, PageWidth());
  return QueuePage("Linear test pattern", *record, page.str());
}

int TestPages::PrintExtraBlackSamples(const char* calibrationName, const short* hues,
                                      const char* const* channelNames, int count, int channelTotal) {
  // Returns 1 when the page is queued and 0 otherwise, including on bad arguments.
  if (calibrationName == nullptr || hues == nullptr || channelNames == nullptr || count < 1) return 0;
  if (count > kMaxExtraBlackChannels) {
    LogPrintf("ExtraBlack samples of %s: %d channels, the first %d take part\r\n", calibrationName, count,
              kMaxExtraBlackChannels);
    // Only the first twelve hues and names take part.
    count = kMaxExtraBlackChannels;
  }
  std::optional<std::vector<std::uint8_t>> record = printer_.LoadJobSettings(calibrationName);
  if (!record || !HoldsHead(*record)) return 0;

  // The short hues are widened to int for ChooseExtraBlackSets.
  const std::vector<int> channelHues(hues, hues + count);
  const std::vector<ChannelSet> sets = ChooseExtraBlackSets(channelHues);
  // With no complementary sets found, nothing is queued and 0 is returned.
  if (sets.empty()) return 0;
  ExtraBlackSamplesPage samples;
  samples.calibrationName = calibrationName;
  samples.channelNames.assign(channelNames, channelNames + count);
  // The samples page lists at least as many values as there are names, even when channelTotal is
  // smaller.
  samples.channelTotal = channelTotal;
  samples.pageWidth = PageWidth();
  std::ostringstream page;
  WriteExtraBlackSamplesPage(page, samples, sets);
  Apply(*record, kCalibratedPageSettings);
  return QueuePage("ExtraBlack samples", *record, page.str()) ? 1 : 0;
}

int TestPages::PrintExtraBlackTest(const char* calibrationName, int levels, const int* levelPerChannel,
                                   const char* const* channelNames, int count) {
  if (calibrationName == nullptr || levelPerChannel == nullptr || channelNames == nullptr || count < 1) return 0;
  // Channel 0 has no level: the levels are those of the next twelve channels.
  if (count > kMaxExtraBlackChannels + 1) {
    LogPrintf("ExtraBlack test of %s: %d channels, the first %d take part\r\n", calibrationName, count,
              kMaxExtraBlackChannels + 1);
    // This allows channel 0 plus twelve channels that have levels.
    count = kMaxExtraBlackChannels + 1;
  }
  std::optional<std::vector<std::uint8_t>> record = printer_.LoadJobSettings(calibrationName);
  if (!record || !HoldsHead(*record)) return 0;
  const std::vector<std::string> names(channelNames, channelNames + count);
  std::ostringstream page;
  // count - 1 levels are passed, so a count of 1 gives an empty span and a title with no channel
  // levels.
  WriteExtraBlackTestPage(page, calibrationName, levels, std::span<const int>(levelPerChannel, count - 1), names);
  Apply(*record, kCalibratedPageSettings);
  return QueuePage("ExtraBlack test", *record, page.str()) ? 1 : 0;
}

}  // namespace test_pages
