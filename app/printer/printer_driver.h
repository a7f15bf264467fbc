#pragma once
// The workstation's binding of the selected printer: one driver plug-in of the program
// folder with its configuration exports, the printer model it drives, and the current
// calibration of that printer (its name, its opened calibration object and its driver
// settings record). Every job the workstation queues takes its settings record from
// here. The binding also answers the driver's capabilities, shows the ink use of a
// logged job, checks a re-printed job's settings against the current printer, and finds
// the plug-in that serves a model.
//
// The plug-in must export `PrinterList`, GetDevmodeLen, GetDefaultDevmode and SetDevmode;
// one that lacks any of them is refused when it is bound. Every other export is optional
// and tested for absence before each use.
//
// A selection that is refused leaves the calibration current before as it was: its
// object, its name and its settings record.
//
// Used on the user-interface thread only. What it shows or changes elsewhere in the
// workstation goes through PrinterDriverHost.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/driver_interface.h"
#include "platform/settings_store.h"

class KLT_CLASS;

// Texts the binding shows.
inline constexpr std::string_view kCannotLoadDriverText = "Cannot load driver library:\n";  // + the path
inline constexpr std::string_view kUnableToLoadCalibrationText = "Unable to load the last calibration!";
inline constexpr std::string_view kDevmodeNotValidatedText = "Devmode not validated!";
inline constexpr std::string_view kParametersChangedText =
    "Printing parameters changed from the originals.\nColor-matching cannot be guaranteed.";
inline constexpr std::string_view kCalibrationUnavailableText = "The calibration used to print is no longer available";
inline constexpr std::string_view kDifferentPrinterText = "This job has been printed with a different printer";
inline constexpr std::string_view kReplaceCalibrationQuestion = "Replace current calibration profile ?";
inline constexpr std::string_view kPrintModeNotAvailableText = "Print mode not available";
// The calibration name while a plug-in is being bound.
inline constexpr std::string_view kNoCalibrationYet = "None";

// The settings keys of the binding: "Settings" holds PrinterName and PrinterDriver,
// "Calibrations" one value per printer model naming its last calibration.
inline constexpr std::string_view kWorkstationSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
inline constexpr std::string_view kLastCalibrationsKey = "SOFTWARE\\QVR\\Tessaro II\\Calibrations";

// What the ink window shows of a logged job.
struct LoggedJobInk {
  int inkCount = 0;                      // the job record's channel count
  std::array<float, 16> inkUse{};        // millilitres per channel
  std::array<std::uint8_t, 16> inkIds{};  // per channel
  std::array<std::uint8_t, 16> headOrder{};  // the channel printed at each head position
  float width = 0;                       // printed size in millimetres
  float height = 0;
};

// What the binding asks of the rest of the workstation.
class PrinterDriverHost {
 public:
  virtual ~PrinterDriverHost() = default;
  virtual void showError(std::string_view text) = 0;
  virtual void showWarning(std::string_view text) = 0;
  virtual void showInformation(std::string_view text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool askYesNo(std::string_view question) = 0;
  // The serial print trigger rests while a plug-in is bound; it stays stopped when the
  // binding fails.
  virtual void stopSerialTrigger() = 0;
  virtual void startSerialTrigger() = 0;
  // Another calibration became current (an empty name: the driver's default record, and
  // no calibration object). The workstation shows it in its calibration box, copies the
  // calibration's mirror setting into its options where its edition asks for that, and
  // stops showing previews through the calibration it had.
  virtual void calibrationChanged(std::string_view name, const KLT_CLASS* calibration) = 0;
  // The ink window, with the ink use of a logged job.
  virtual void showInkUse(const LoggedJobInk& ink) = 0;
};

// Opens a calibration by name in a mode (4 ordinary); null with the calibration engine's
// last-error text set.
using CalibrationOpener = std::function<std::unique_ptr<KLT_CLASS>(std::string_view name, int mode)>;

class PrinterDriver {
 public:
  struct Options {
    std::string programFolder;          // where the plug-ins are; empty: the program folder
    std::string dataFolder;             // "<data>"; empty: the maker folder
    CalibrationOpener openCalibration;  // empty: the calibration factory's OpenCalibration
  };

  explicit PrinterDriver(PrinterDriverHost& host);
  PrinterDriver(PrinterDriverHost& host, Options options);
  ~PrinterDriver();
  PrinterDriver(const PrinterDriver&) = delete;
  PrinterDriver& operator=(const PrinterDriver&) = delete;

  // Binds the plug-in `driverFile` of the program folder for the printer model: releases
  // the current plug-in, record and calibration, loads the plug-in (refused with
  // kCannotLoadDriverText and the path when it does not load or lacks a required
  // export), stores PrinterName and PrinterDriver in the settings and selects the
  // printer's last calibration. An empty file takes both names from the settings.
  bool Bind(std::string_view driverFile, std::string_view printerName);

  // The plug-in's port dialog for the printer, when it has one.
  void SetupPort();

  // Makes a calibration current; an empty name makes the driver's default record current.
  // Without force, the current name is kept as it is. A calibration that cannot be
  // opened shows the engine's error (not while a plug-in is being bound) and makes the
  // default record current; one whose settings record has another length than the
  // current one, or does not validate, is refused with kUnableToLoadCalibrationText.
  bool SelectCalibration(std::string_view name, bool force);
  // Leaves no calibration current, as before its folder is deleted: the driver's default
  // record when the plug-in gives one, else the current record without its calibration.
  void ClearCalibration();

  bool HasCalibration() const { return calibration_ != nullptr; }

  // The plug-in's capability bits for the printer masked, or kDefaultDevCaps masked when
  // it has no GetDevCaps.
  int GetDevCaps(int mask) const;

  // A job's settings record for a calibration: validated, with the printer's name as its
  // model name. Nothing when the calibration has no readable record (silently) or the
  // record does not validate (kDevmodeNotValidatedText).
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view calibrationName);

  // The plug-in's settings dialog on the current record; on OK the record is stored as
  // its calibration's `cfg` and that calibration selected. The dialog's result, or 0.
  int EditSettings();

  // A fresh default record for the printer; with `edit`, defined in the plug-in's dialog
  // as a new calibration (nothing when it is cancelled).
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord(bool edit);

  bool HasPrintingMode() const { return getPrintingMode_ != nullptr; }
  // The plug-in's one-line description of a record's print mode (empty: the current
  // record), or kPrintModeNotAvailableText.
  std::string GetPrintingModeText(std::span<const std::uint8_t> record = {}) const;

  // Shows in the ink window the ink use of the job `fromEnd` records before the end of
  // the job log (1: the last one), with the head order from the plug-in of its model.
  // Nothing happens when the log or the job's settings record cannot be read.
  void ShowLoggedJobInk(int fromEnd);

  // Checks a stored job's settings record against the printer and offers to make its
  // calibration current with it. False when it cannot be used; one the plug-in does not
  // validate is refused with kDevmodeNotValidatedText before anything is stored.
  bool AdoptJobSettings(const std::string& settingsFile);

  // Writes the current record whole; false when there is none or it was not written.
  bool WriteJobSettings(const std::string& path) const;

  // Media width (900 when the driver gives 0) and length in millimetres from the
  // driver's default record for the printer.
  double GetMediaWidth() const;
  double GetMediaLength() const;

  bool HasTestDraw() const { return testDraw_ != nullptr; }
  bool HasCleaning() const { return cleaning_ != nullptr; }
  void TestDraw() const;
  void Cleaning() const;

  bool bound() const { return library_.loaded(); }
  // The folder the plug-ins are loaded from.
  const std::string& programFolder() const { return programFolder_; }
  const std::string& printerName() const { return printerName_; }
  const std::string& driverFile() const { return driverFile_; }
  const std::string& calibrationName() const { return calibrationName_; }
  // The current settings record; empty when there is none.
  std::span<const std::uint8_t> record() const { return record_; }
  std::size_t recordLength() const { return record_.size(); }
  KLT_CLASS* calibration() const { return calibration_.get(); }
  // The plug-in's model table; valid while it is bound.
  const PrinterListEntry* modelTable() const { return modelTable_; }

 private:
  void Release();
  // The plug-in's record length, when it is one a settings record can have.
  std::optional<std::size_t> PluginRecordLength() const;
  // A default record for the printer, of the plug-in's length.
  std::optional<std::vector<std::uint8_t>> DefaultRecord() const;
  // The record refreshed with the default record's model group and accepted by the plug-in.
  bool ValidateRecord(std::vector<std::uint8_t>& record) const;
  bool SelectDefaultRecord();

  PrinterDriverHost& host_;
  std::string programFolder_;
  std::string dataFolder_;
  CalibrationOpener openCalibration_;
  platform::SettingsStore settings_;

  driverplugin::DriverLibrary library_;
  const PrinterListEntry* modelTable_ = nullptr;
  GetDevmodeLenFn getDevmodeLen_ = nullptr;
  GetDefaultDevmodeFn getDefaultDevmode_ = nullptr;
  SetDevmodeFn setDevmode_ = nullptr;
  ValidateDevmodeFn validateDevmode_ = nullptr;
  IOPortSetupFn ioPortSetup_ = nullptr;
  GetDevCapsFn getDevCaps_ = nullptr;
  GetPrintingModeFn getPrintingMode_ = nullptr;
  TestDrawFn testDraw_ = nullptr;
  CleaningFn cleaning_ = nullptr;

  std::string printerName_;
  std::string driverFile_;
  std::string calibrationName_;
  std::vector<std::uint8_t> record_;
  std::unique_ptr<KLT_CLASS> calibration_;
};

// The file name of the first plug-in of the folder (in name order) whose model table
// names the model; nothing when none does. Plug-ins that do not load or have no model
// table are skipped.
std::optional<std::string> FindDriverFile(std::string_view modelName, const std::string& programFolder);
