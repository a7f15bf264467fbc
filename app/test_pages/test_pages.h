#pragma once
// The pages that calibrating a printer and checking its heads need, written straight as
// job layout files of PageScript lines and queued as internal "!" jobs of the current
// printer: the density test (of a new or an existing calibration), the colour calibration
// page, the head order test, the linear test pattern and the two extra-black pages. The
// page on screen is left alone.
//
// A page that is given up (no settings record, a calibration that does not open, the
// file not written, the queue refusing the job) leaves nothing in the queue folder, and
// the operator is told why unless the operation that failed told already.
//
// User-interface thread only.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/printer/printer_driver.h"
#include "app/test_pages/page_jobs.h"

class CQueStatus;
class KLT_CLASS;

namespace test_pages {

// What the pages take from the printer binding.
class TestPagePrinter {
 public:
  virtual ~TestPagePrinter() = default;
  // The job settings record of a calibration; nothing when it has none or the driver
  // refuses it (the binding has said why).
  virtual std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view calibrationName) = 0;
  // A fresh default record of the printer; with `edit` the operator defines it in the
  // driver's dialog as a new calibration (nothing on Cancel).
  virtual std::optional<std::vector<std::uint8_t>> NewSettingsRecord(bool edit) = 0;
  // The driver's one-line description of a record's print mode; nothing when the driver
  // offers none.
  virtual std::optional<std::string> PrintingModeText(std::span<const std::uint8_t> record) const = 0;
  // The current calibration, null when there is none.
  virtual const KLT_CLASS* CurrentCalibration() const = 0;
  virtual std::string CurrentCalibrationName() const = 0;
};

// The workstation's binding answers for itself.
class BoundTestPagePrinter : public TestPagePrinter {
 public:
  explicit BoundTestPagePrinter(PrinterDriver& driver) : driver_(driver) {}
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view calibrationName) override;
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord(bool edit) override;
  std::optional<std::string> PrintingModeText(std::span<const std::uint8_t> record) const override;
  const KLT_CLASS* CurrentCalibration() const override;
  std::string CurrentCalibrationName() const override;

 private:
  PrinterDriver& driver_;
};

// What the colour calibration page dialog hands over after OK.
struct ColourPageChoice {
  std::string calibrationName;
  int chipWidth = 0;  // whole millimetres
  int chipHeight = 0;
};

// What the pages ask of the workstation's windows.
class TestPagesHost {
 public:
  virtual ~TestPagesHost() = default;
  virtual void showError(std::string_view text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool askYesNo(std::string_view question) = 0;
  // The transparent ink dialog on a new calibration before its density test: true when
  // the operator pressed OK and its settings were saved.
  virtual bool RunTransparencyDialog(KLT_CLASS& calibration) = 0;
  // The colour calibration page dialog, which prepares the chosen calibration (grid size,
  // steps 3 and 4); nothing on Cancel.
  virtual std::optional<ColourPageChoice> RunColourCalibrationDialog() = 0;
};

// Density test sizes.
inline constexpr int kDensitySmall = 1, kDensityMedium = 2, kDensityLarge = 3, kDensityScan = 4;
// The version of the calibrations the density test command makes.
inline constexpr std::int32_t kNewCalibrationVersion = 681;

inline constexpr std::string_view kHeadOrderQuestion = "Do you want to print head order test?";

class TestPages {
 public:
  struct Options {
    int edition = 0;
    std::function<double()> pageWidth;          // the page model's width in millimetres
    std::function<std::tm()> localTime;         // empty: the local time now
    CalibrationOpener openCalibration;          // empty: the calibration factory's
  };

  TestPages(CQueStatus& queue, TestPagePrinter& printer, TestPagesHost& host, Options options);

  // The density test of the named calibration, or with no name of a new calibration that
  // the operator defines in the driver's dialog first. Size 1 small, 2 medium, 3 large,
  // 4 for a scanning instrument. True when a page was queued.
  bool PrintDensityTest(int size, const char* calibrationName);
  // The colour calibration page dialog, then its page. True when a page was queued.
  bool PrintColorCalibrationPage();
  // In editions 1 and 6 after the operator agrees. True when a page was queued.
  bool PrintHeadOrderTest();
  // Only while a calibration is current. True when a page was queued.
  bool PrintLinearTest();
  // The linear test pattern's command is offered for a current calibration whose density
  // test is done (step 2 or later).
  bool LinearTestAvailable() const;

  // The extra-black samples of a calibration: `hues` holds the hue of each of the `count`
  // channels in degrees (-1: no colour ink), every sample lists `channelTotal` values. 1
  // when a page was queued; 0 when not, also when no channel set was found. Channels
  // past the twelfth do not take part.
  int PrintExtraBlackSamples(const char* calibrationName, const short* hues, const char* const* channelNames,
                             int count, int channelTotal);
  // The extra-black test with the levels of channels 1 to count - 1 (at most 12). 1 when
  // queued, 0 when not.
  int PrintExtraBlackTest(const char* calibrationName, int levels, const int* levelPerChannel,
                          const char* const* channelNames, int count);

  // The queueing these pages use, for other pages the workstation prints.
  PageJobs& jobs() { return jobs_; }

 private:
  // Every page here is an internal job.
  bool QueuePage(std::string_view description, std::span<const std::uint8_t> record, const std::string& page);
  std::unique_ptr<KLT_CLASS> Open(std::string_view name);
  std::string TitleDate() const;
  double PageWidth() const;

  TestPagePrinter& printer_;
  TestPagesHost& host_;
  Options options_;
  PageJobs jobs_;
};

}  // namespace test_pages
