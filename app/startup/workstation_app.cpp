/*
 * Runs the workstation's start-up and exit and the work that needs the bound printer: binding it,
 * importing images and layouts for its calibration, feeding the page's image loader, and passing
 * the host callbacks of the driver and the queue on to the windows. Start must run before the main
 * window and Exit before destruction. Start moves the settings store's values into the page and
 * the settings record, binds the printer, then opens its queue. Exit writes the page's and this
 * object's state back to the store and then releases the temporary images, the serial trigger and
 * the gamut handles.
 */
#include "app/startup/workstation_app.h"

#include <lcms2.h>

#include <utility>

#include "app/commands/image_import.h"
#include "app/main_frame/frame_state.h"
#include "app/page_view/preview_environment.h"
#include "app/startup/calibration_names.h"
#include "app/startup/editions.h"
#include "app/startup/job_log_conversion.h"
#include "app/startup/temporary_images.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "foundation/gamut/gamut_handles.h"
#include "foundation/log/debug_log.h"
#include "foundation/system/system_folders.h"
#include "layout/layout_archive.h"
#include "layout/layout_object.h"
#include "layout/layout_reader.h"
#include "layout/guide_sets.h"
#include "layout/layout_view.h"
#include "layout/mask_presets.h"

namespace {

// Driver capability: the driver wants every job named by the operator.
constexpr int kDriverAsksForJobName = 0x4;

// A damaged profile must not end the workstation: Little CMS reports its errors here and
// the caller of the failed call goes on with its failure value.
void LogLittleCmsError(cmsContext, cmsUInt32Number code, const char* text) {
  // Little CMS may pass no text; an empty one is printed instead, so the format never receives a
  // null string.
  LogPrintf("Little CMS error %u: %s\r\n", code, text != nullptr ? text : "");
}

// Takes the data folder already resolved, not the option, so that the driver, the queue and
// dataFolder_ all use the same folder.
PrinterDriver::Options DriverOptions(const WorkstationApp::Options& options, const std::string& dataFolder) {
  return PrinterDriver::Options{options.programFolder, dataFolder, options.openCalibration};
}

// Only the data folder and the server starter are passed on; every other queue option keeps its
// default.
CQueStatus::Options QueueOptions(const WorkstationApp::Options& options, const std::string& dataFolder) {
  CQueStatus::Options queue;
  queue.dataFolder = dataFolder;
  queue.startServer = options.startServer;
  return queue;
}

// Every failure is logged, but only the first is kept: when both the settings write and the image
// clean-up fail, both lines are logged and the settings error is returned.
void KeepFirstFailure(platform::Status& first, platform::Status status, std::string_view what) {
  if (status.ok()) return;
  LogPrintf("%.*s: %s\r\n", static_cast<int>(what.size()), what.data(), status.error().c_str());
  if (first.ok()) first = std::move(status);
}

}  // namespace

// Members are built in the header's declaration order, so dataFolder_ is built before driver_ and
// queue_, which read it through DriverOptions and QueueOptions; moving those fields above it would
// hand them an unbuilt string.
WorkstationApp::WorkstationApp(int edition, WorkstationWindows& windows, Options options)
    : edition_(edition),
      windows_(windows),
      dataFolder_(options.dataFolder.empty() ? GetMakerFolder() : options.dataFolder),
      page_(options.page != nullptr ? *options.page : TheLayoutView()),
      store_(platform::SettingsStore::fromEnvironment()),
      driver_(*this, DriverOptions(options, dataFolder_)),
      queue_(*this, QueueOptions(options, dataFolder_)),
      serialTrigger_(std::move(options.serialTrigger)),
      openTextMeasurer_(std::move(options.openTextMeasurer)) {}

// Also stops the loader when Exit never ran; the loader was built on page_, which this object only
// refers to.
WorkstationApp::~WorkstationApp() { StopImageLoader(); }

WorkstationApp::Started WorkstationApp::Start() {
  RunDataImport();
  // The handler is set before the first profile opens, so errors from a damaged generic RGB
  // profile already reach the debug log.
  cmsSetLogErrorHandler(LogLittleCmsError);
  rgbProfile_ = OpenProfileGamut(std::string(kGenericRgbProfileName));

  settings_ = ReadWorkstationSettings(store_, dataFolder_);
  ApplySettingsToPage(settings_, page_);
  ReadGridSettings(store_, page_);
  // The unit is kept apart from the settings record; setUnit changes it, and Exit copies it back.
  unit_ = settings_.unit;
  LoadGuideSet();
  // A failed conversion is only logged; the start-up goes on.
  if (platform::Status converted = ConvertJobLog(dataFolder_); !converted)
    LogPrintf("the old job log was not converted: %s\r\n", converted.error().c_str());

  // When the printer selection is cancelled, the page width and the queue are left untouched.
  if (!BindPrinter()) return Started::kPrinterCancelled;
  // Needs the binding first: the media width comes from the driver that was just bound.
  page_.PageWidth = FitPageWidth(settings_.paperWidth, driver_.GetMediaWidth());
  // A queue that does not open is logged, yet the start still reports kReady.
  if (platform::Status opened = queue_.OpenQueue(); !opened)
    LogPrintf("the queue of %s did not open: %s\r\n", driver_.printerName().c_str(), opened.error().c_str());
  return Started::kReady;
}

bool WorkstationApp::BindPrinter() {
  // Without a printer in the settings there is nothing to bind before the operator chose;
  // trying would only add a second message to the one the selection has shown.
  auto bindStored = [&] {
    // The && stops before Bind when PrinterName is missing or empty, so a first run only shows the
    // selection.
    return !store_.readString(kWorkstationSettingsKey, "PrinterName").value_or("").empty() && driver_.Bind("", "");
  };
  bool bound = bindStored();
  // Each pass shows the selection once. Example: no printer is stored, the operator picks one, and
  // the next bindStored reads the name the selection stored and binds it. Cancelling at any pass
  // returns false.
  while (!bound) {
    if (!windows_.runPrinterSelection(driver_)) return false;
    // The selection stored the chosen printer and its plug-in in the settings.
    bound = bindStored();
  }
  // Taken from the driver, so that Exit writes back the printer that actually bound.
  settings_.printerName = driver_.printerName();
  return true;
}

void WorkstationApp::RunDataImport() { windows_.runDataImport(); }

void WorkstationApp::LoadGuideSet() {
  StartGuideSet(page_.Guides, settings_.lastGuideLine, store_, dataFolder_);
  // The mask grid left switched on comes back from its preset; the setting, not the
  // preset's own flag, says whether it is on.
  page_.MaskSettings.name = settings_.maskLastName;
  // The name is set even while the grid is off, so Exit writes the same name back. A preset that
  // fails to load is only logged, and the grid is still switched on.
  if (settings_.maskEnable != 0) {
    if (platform::Status loaded = LoadMaskSettings(page_.MaskSettings, dataFolder_, settings_.maskLastName); !loaded)
      LogPrintf("the mask preset was not loaded: %s\r\n", loaded.error().c_str());
    page_.MaskSettings.enabled = true;
  }
}

void WorkstationApp::CheckCalibrationNames() {
  if (HasOverlongCalibrationNames(GetCalibrationRoot())) windows_.showMessage(kCalibrationNamesTooLongText);
}

platform::Status WorkstationApp::Exit() {
  platform::Status first;
  // Stops the loader's thread before the page is read back into the settings.
  StopImageLoader();
  TakeSettingsFromPage(page_, settings_);
  settings_.unit = unit_;
  // FinishGuideSet hands back the guide line that the next StartGuideSet begins from.
  settings_.lastGuideLine = FinishGuideSet(page_.Guides, dataFolder_);
  settings_.maskEnable = page_.MaskSettings.enabled ? 1 : 0;
  settings_.maskLastName = page_.MaskSettings.name;
  KeepFirstFailure(first, WriteWorkstationSettings(store_, settings_), "the settings were not written back");
  // Runs after the settings write, and its error is turned into a Status for KeepFirstFailure.
  platform::Result<int> emptied = EmptyTemporaryImages(dataFolder_);
  if (!emptied) KeepFirstFailure(first, platform::Error{emptied.error()}, "the temporary images");
  // Stop does not wait for the listener; the SerialTrigger destructor joins its thread.
  serialTrigger_.Stop();
  CloseGamut(kCloseAllGamuts);
  // Reset after every gamut is closed, so rgbProfile() reports no profile.
  rgbProfile_ = 0;
  return first;
}

bool WorkstationApp::ColourwayChecked(int id) const {
  const LayoutObject* object = page_.SelectedObject();
  // Example: id 11003 is checked only when a selected object has colourway 3.
  return IsColourwayCommand(id) && object != nullptr && object->colorway == id - kFirstColourwayCommand;
}

bool WorkstationApp::RunColourwayCommand(int id) {
  LayoutObject* object = page_.SelectedObject();
  if (!IsColourwayCommand(id) || object == nullptr) return false;
  // The range check limits the index to 0..99, which fits the 16-bit field.
  object->colorway = static_cast<std::int16_t>(id - kFirstColourwayCommand);
  windows_.selectColourway(object->colorway);
  if (object->RequestReload()) WakeImageLoader();
  return true;
}

ImageImportSettings WorkstationApp::imageImportSettings() {
  ImageImportSettings settings;
  // These callbacks capture this, so the settings must not outlive this object.
  settings.driverCaps = [this](int mask) { return driver_.GetDevCaps(mask); };
  settings.showError = [this](std::string_view text) { windows_.showError(text); };
  // Without a calibration, the import keeps the defaults of ImageImportSettings.
  if (const KLT_CLASS* calibration = driver_.calibration()) {
    const CalibrationParms& parms = calibration->parms;
    settings.calibrationAcceptsIcc = parms.iccProfile != 0;
    settings.defaultOverlay = parms.defaultColourMode;
    settings.defaultRendering = parms.defaultRenderingMethod;
    settings.defaultCurve = parms.SimulationCurveNameText();
    settings.tone = {parms.gammaStep, parms.contrast, parms.brightness};
  }
  // These editions keep the rendering the operator chose last instead of the calibration's.
  if (edition_ == kEditionWz || edition_ == kEditionHvn)
    settings.defaultRendering =
        static_cast<std::uint8_t>(store_.readDword(kWorkstationSettingsKey, "Last_rendering_mode").value_or(0));
  return settings;
}

platform::Result<LayoutObject*> WorkstationApp::ImportImage(const std::string& path) {
  return ::ImportImage(path, nullptr, page_, imageImportSettings());
}

platform::Result<LayoutObject*> WorkstationApp::ImportImageUnscrolled(const std::string& path) {
  ImageImportSettings settings = imageImportSettings();
  settings.unscrolled = true;
  return ::ImportImage(path, nullptr, page_, settings);
}

LayoutReadHooks WorkstationApp::layoutReadHooks(const ImageImportSettings& settings) {
  LayoutReadHooks hooks;
  // The settings are captured by value, so the hook keeps them after the caller's copy is gone.
  hooks.importImage = [this, settings](const std::string& image, std::unique_ptr<LayoutObject> object) {
    return ::ImportImage(image, std::move(object), page_, settings);
  };
  hooks.defaultRendering = settings.defaultRendering;
  hooks.defaultOverlay = settings.defaultOverlay;
  // Without the font a layout still opens; its texts are sized by an estimate then.
  if (platform::Result<text_measure::Measurer*> font = TextMeasurer())
    hooks.measureText = *font;
  else
    LogPrintf("the layout's texts are sized by an estimate: %s\r\n", font.error().c_str());
  return hooks;
}

platform::Result<text_measure::Measurer*> WorkstationApp::TextMeasurer() {
  // A failure is not stored, so each call tries to open the measurer again until one opens. The
  // returned pointer stays owned by textMeasurer_.
  if (textMeasurer_ == nullptr) {
    if (!openTextMeasurer_) return platform::Error{"no font measures texts in this build"};
    platform::Result<std::unique_ptr<text_measure::Measurer>> opened = openTextMeasurer_();
    if (!opened) return platform::Error{opened.error()};
    textMeasurer_ = std::move(*opened);
  }
  return textMeasurer_.get();
}

void WorkstationApp::LayoutLoaded() {
  // Wakes the loader once for each pending object, so three pending objects give three wakes.
  for (int i = 0; i < page_.ObjectCount(); ++i)
    if (page_.Object(i)->reloadPending) WakeImageLoader();
  windows_.refreshWhiteManagement();
}

platform::Status WorkstationApp::LoadLayout(const std::string& path) {
  // LayoutLoaded runs only after a successful read.
  if (platform::Status read = ReadLayoutFile(page_, path, "", layoutReadHooks(imageImportSettings())); !read)
    return read;
  LayoutLoaded();
  return {};
}

platform::Status WorkstationApp::LoadLayoutArchive(const std::string& path) {
  LayoutArchiveReadHooks hooks;
  hooks.layout = layoutReadHooks(imageImportSettings());
  hooks.askReplace = [this](const std::string& question) { return windows_.askYesNo(question); };
  hooks.adoptJobSettings = [this](const std::string& settingsFile) { driver_.AdoptJobSettings(settingsFile); };
  if (platform::Status read = ReadLayoutArchive(page_, path, hooks); !read) return read;
  LayoutLoaded();
  return {};
}

void WorkstationApp::AddImages(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // Only the first path decides this, and ".ldf" may appear anywhere in it. When a layout opens,
  // the other paths are not imported.
  if (paths.front().find(".ldf") != std::string::npos) {
    if (platform::Status loaded = LoadLayout(paths.front()); !loaded) windows_.showError(loaded.error());
    return;
  }
  std::vector<LayoutObject*> made;
  for (const std::string& path : paths) {
    platform::Result<LayoutObject*> object = ImportImage(path);
    if (!object) {
      // The reason (a colourway file's line among them) tells the operator what to mend.
      LogPrintf("%s: %s\r\n", CannotOpenImageText(path).c_str(), object.error().c_str());
      windows_.showMessage(CannotOpenImageText(path) + "\n" + object.error());
      // Example: for a, b and c where b fails, a is imported, the message names b, c is never
      // tried, and a still asks for its preview below.
      break;
    }
    made.push_back(*object);
  }
  for (LayoutObject* object : made)
    if (object->RequestReload()) WakeImageLoader();
}

void WorkstationApp::StartImageLoader(ImageLoader::Hooks hooks) {
  // A second start is ignored, with its hooks.
  if (imageLoader_) return;
  // The default lambda reads the driver at each call, so the previews follow a later binding or
  // calibration.
  if (!hooks.environment) hooks.environment = [this] { return PreviewEnvironmentOf(driver_); };
  imageLoader_ = std::make_unique<ImageLoader>(page_, std::move(hooks));
  imageLoader_->Start();
}

void WorkstationApp::WakeImageLoader() {
  // 300 wake-ups pending already serve every object asking: one more adds nothing.
  if (imageLoader_) (void)imageLoader_->Wake();
}

void WorkstationApp::StopImageLoader() {
  if (imageLoader_) imageLoader_->Stop();
}

void WorkstationApp::StartComPortThread() {
  // GetDevCaps with the mask returns only the port bits, and Start shifts them down: capabilities
  // 0x30000000 give COM3, and 0 gives no trigger.
  serialTrigger_.Start(static_cast<unsigned>(driver_.GetDevCaps(static_cast<int>(kSerialTriggerPortMask))));
}

void WorkstationApp::StopComPortThread() { serialTrigger_.Stop(); }

void WorkstationApp::showError(std::string_view text) { windows_.showError(text); }
void WorkstationApp::showWarning(std::string_view text) { windows_.showWarning(text); }
void WorkstationApp::showInformation(std::string_view text) { windows_.showInformation(text); }
bool WorkstationApp::askYesNo(std::string_view question) { return windows_.askYesNo(question); }

void WorkstationApp::calibrationChanged(std::string_view name, const KLT_CLASS*) {
  windows_.showCalibration(name);
  // The calibration store keeps no mirror setting of a calibration, so edition 3 keeps
  // the mirror option as the operator set it.
  calibrationPreview_ = false;
  windows_.refreshWhiteManagement();
}

void WorkstationApp::showInkUse(const LoggedJobInk& ink) { windows_.showInkUse(ink); }

std::string WorkstationApp::currentPrinterName() const { return driver_.printerName(); }

ColourBandOptions WorkstationApp::colourBandOptions() const {
  ColourBandOptions bands;
  // Only the band flags are taken from the page's options word; the sizes and spaces are copied
  // below.
  bands.setFromOptionsWord(static_cast<std::uint32_t>(page_.Options));
  bands.bandDensity = page_.BandLevel;
  bands.bandSizeTop = page_.BandSizeTop;
  bands.bandSizeLeft = page_.BandSizeLeft;
  bands.bandSizeRight = page_.BandSizeRight;
  bands.bandSpaceTop = page_.BandSpaceTop;
  bands.bandSpaceLeft = page_.BandSpaceLeft;
  bands.bandSpaceRight = page_.BandSpaceRight;
  return bands;
}

// Any nonzero answer for bit 0x4 means the driver wants a job name.
bool WorkstationApp::driverWantsJobName() const { return driver_.GetDevCaps(kDriverAsksForJobName) != 0; }

std::optional<std::string> WorkstationApp::askJobName(const std::string& proposal) {
  return windows_.askJobName(proposal);
}

void WorkstationApp::askCustomer() { windows_.askCustomer(); }

void WorkstationApp::queueChanged() { windows_.refreshQueue(); }
