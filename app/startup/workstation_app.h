#pragma once
// The workstation's application object: what the operator's workstation holds for its
// whole run (folders, edition, unit, the settings, the printer binding, the queue of the
// bound printer, the serial print trigger) and the start-up and exit around its window.
//
// It answers the printer binding (PrinterDriverHost) and the queue (QueueHost) for the
// whole workstation; what it has to show goes through WorkstationWindows, which the main
// window implements, so everything here runs without a display in the tests.
//
// Used on the user-interface thread only: the hot folder and the serial trigger post their
// work to it.
//
// It also owns the image loader of the page: the window gives it the way to run tasks on
// the user-interface thread and to repaint an object; the previews are made for the bound
// printer's calibration.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/image_import.h"
#include "app/printer/printer_driver.h"
#include "caltools/queue/queue_status.h"
#include "app/startup/serial_trigger.h"
#include "app/startup/workstation_settings.h"
#include "layout/image_loader.h"
#include "layout/text_measurer.h"
#include "layout/layout_reader.h"
#include "platform/settings_store.h"

class LayoutObject;
class LayoutView;

// What the application object asks of the workstation's windows.
class WorkstationWindows {
 public:
  virtual ~WorkstationWindows() = default;
  virtual void showError(std::string_view text) = 0;
  virtual void showWarning(std::string_view text) = 0;
  virtual void showInformation(std::string_view text) = 0;
  // A message with an OK button and no icon.
  virtual void showMessage(std::string_view text) = 0;
  virtual bool askYesNo(std::string_view question) = 0;
  // The printer selection, modal; it binds the chosen printer itself. False when the
  // operator cancels it.
  virtual bool runPrinterSelection(PrinterDriver& driver) = 0;
  // The toolbar's calibration chooser shows the name (empty: no selection).
  virtual void showCalibration(std::string_view name) = 0;
  // The properties form refreshes its white-management controls, which depend on the
  // printer and the calibration.
  virtual void refreshWhiteManagement() = 0;
  // The properties form selects the colourway in its list.
  virtual void selectColourway(int index) = 0;
  // The queue was changed here: the queue view reads it again.
  virtual void refreshQueue() = 0;
  // The ink window shows a logged job's ink use.
  virtual void showInkUse(const LoggedJobInk& ink) = 0;
  // The job-name dialog, opened with a proposal; nothing when the operator cancels.
  // Without windows the job keeps the proposal. May be asked from any thread.
  virtual std::optional<std::string> askJobName(const std::string& proposal) { return proposal; }
  // The customer window, which stores the choice as the setting Customer_LastSelection.
  // May be asked from any thread.
  virtual void askCustomer() {}
  // The copies dialog: 1 to 10000, 1 when it is closed without OK.
  virtual int askNumberOfCopies() { return 1; }
  // Offers the one-time copy of an older installation's data into the data folder, with
  // its window; without windows nothing is offered and nothing changes.
  virtual void runDataImport() {}
};

// Colourway commands of an image's context menu: command 11000 + n chooses colourway n.
inline constexpr int kFirstColourwayCommand = 11000;
inline constexpr int kLastColourwayCommand = 11099;

class WorkstationApp : public PrinterDriverHost, public QueueHost {
 public:
  struct Options {
    std::string programFolder;          // the plug-ins' folder; empty: the program folder
    std::string dataFolder;             // "<data>"; empty: the maker folder
    PrintServerStarter startServer;     // empty: StartPrintServerProcess
    CalibrationOpener openCalibration;  // empty: the calibration factory
    LayoutView* page = nullptr;         // null: TheLayoutView()
    SerialTrigger::Listener serialTrigger;  // empty: the trigger is not available
    // Opens the font that measures text objects; empty: there is none in this build.
    std::function<platform::Result<std::unique_ptr<text_measure::Measurer>>()> openTextMeasurer;
  };

  WorkstationApp(int edition, WorkstationWindows& windows, Options options);
  ~WorkstationApp() override;
  WorkstationApp(const WorkstationApp&) = delete;
  WorkstationApp& operator=(const WorkstationApp&) = delete;

  enum class Started {
    kReady,              // a printer is bound: the main window may open
    kPrinterCancelled,   // the operator cancelled the printer selection: the program ends
  };

  // The start-up before the main window: the default RGB profile, the settings into the
  // page and this object, the old job log, the printer binding (the printer selection
  // shows until a printer binds or the operator cancels it), the page width fitted to the
  // printer's media, and the printer's queue.
  Started Start();

  // After the main window shows: warns once about calibration folders whose names are
  // too long for the calibration list.
  void CheckCalibrationNames();

  // The exit: writes the settings back, deletes the hot folder's pictures no waiting job
  // names, and closes every gamut and profile handle. The first failure is returned (and
  // logged) after every step ran.
  platform::Status Exit();

  // Colourway commands: whether the id is one, whether its menu item is checked (the
  // selected object's colourway), and running it on the selected object. Running is
  // false when no object is selected.
  static bool IsColourwayCommand(int id) { return id >= kFirstColourwayCommand && id <= kLastColourwayCommand; }
  bool ColourwayChecked(int id) const;
  bool RunColourwayCommand(int id);

  // Imports one image file as a new object of the page, fitted, placed and selected, for
  // the bound printer and the current calibration (an x step whose repeat the printer
  // cannot make is refused with its message). Its preview is not asked for here.
  platform::Result<LayoutObject*> ImportImage(const std::string& path);
  // The same placed without regard to the view's scroll position, for the hot folder.
  platform::Result<LayoutObject*> ImportImageUnscrolled(const std::string& path);
  // Replaces the page by the layout of a layout file; its images are imported for the
  // current calibration and their previews asked for. A file that cannot be read leaves
  // the page as it was (the error says why).
  platform::Status LoadLayout(const std::string& path);
  // The same for a layout archive: its files are unpacked first and its settings record
  // is offered to the printer binding.
  platform::Status LoadLayoutArchive(const std::string& path);
  // The files the operator chose to open: a layout file (".ldf" in its path) opens as the
  // layout instead (a failure is shown); images are imported in order until one fails ("Cannot open image
  // ..."), and every object made asks for its preview.
  void AddImages(const std::vector<std::string>& paths);

  // Starts the page's image loader (once). The hooks' `environment` is filled here when
  // empty: the bound printer's mode, inks and calibration.
  void StartImageLoader(ImageLoader::Hooks hooks);
  // Wakes the loader for one object that asks to be loaded (LayoutObject::RequestReload);
  // nothing before the loader starts.
  void WakeImageLoader();
  // Ends the loader's thread; a load that runs stops at its next row. Exit does it too.
  void StopImageLoader();

  // The font that measures text objects as the print server prints them, opened on first
  // use (again after a failure); the reason when it cannot be.
  platform::Result<text_measure::Measurer*> TextMeasurer();

  // The serial print trigger on the port the bound driver names.
  void StartComPortThread();
  void StopComPortThread();
  bool serialTriggerRunning() const { return serialTrigger_.running(); }

  int edition() const { return edition_; }
  int unit() const { return unit_; }
  void setUnit(int unit) { unit_ = unit; }
  const std::string& dataFolder() const { return dataFolder_; }
  const std::string& programFolder() const { return driver_.programFolder(); }
  const std::string& newJobsFolder() const { return settings_.newJobsFolder; }
  // The settings as read at start-up (the page's share lives in the page).
  const WorkstationSettings& settings() const { return settings_; }
  platform::SettingsStore& settingsStore() { return store_; }
  // Set while the previews show through the current calibration; another calibration
  // clears it.
  bool calibrationPreview() const { return calibrationPreview_; }
  void setCalibrationPreview(bool on) { calibrationPreview_ = on; }
  // The gamut handle of the default RGB profile, 0 when it did not open.
  int rgbProfile() const { return rgbProfile_; }

  PrinterDriver& driver() { return driver_; }
  const PrinterDriver& driver() const { return driver_; }
  CQueStatus& queue() { return queue_; }
  LayoutView& page() { return page_; }
  const LayoutView& page() const { return page_; }
  WorkstationWindows& windows() { return windows_; }

  // PrinterDriverHost
  void showError(std::string_view text) override;
  void showWarning(std::string_view text) override;
  void showInformation(std::string_view text) override;
  bool askYesNo(std::string_view question) override;
  void stopSerialTrigger() override { StopComPortThread(); }
  void startSerialTrigger() override { StartComPortThread(); }
  void calibrationChanged(std::string_view name, const KLT_CLASS* calibration) override;
  void showInkUse(const LoggedJobInk& ink) override;

  // QueueHost
  std::string currentPrinterName() const override;
  ColourBandOptions colourBandOptions() const override;
  bool driverWantsJobName() const override;
  std::optional<std::string> askJobName(const std::string& proposal) override;
  void askCustomer() override;
  void queueChanged() override;

 private:
  // The image import's settings for the bound printer and the current calibration.
  ImageImportSettings imageImportSettings();
  // How a layout's images are imported for the bound printer and the current calibration.
  LayoutReadHooks layoutReadHooks(const ImageImportSettings& settings);
  // Every image object read asks for its preview; the form shows the layout's white mode.
  void LayoutLoaded();
  bool BindPrinter();
  void RunDataImport();
  // A step whose window belongs to later work: it keeps its settings as they are.
  void LoadGuideSet();

  const int edition_;
  WorkstationWindows& windows_;
  std::string dataFolder_;
  LayoutView& page_;
  platform::SettingsStore store_;
  WorkstationSettings settings_;
  int unit_ = 0;
  bool calibrationPreview_ = false;
  int rgbProfile_ = 0;
  PrinterDriver driver_;
  CQueStatus queue_;
  SerialTrigger serialTrigger_;
  std::unique_ptr<ImageLoader> imageLoader_;
  std::function<platform::Result<std::unique_ptr<text_measure::Measurer>>()> openTextMeasurer_;
  std::unique_ptr<text_measure::Measurer> textMeasurer_;
};
