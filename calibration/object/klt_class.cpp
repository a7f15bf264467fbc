/*
 * Holds the base behaviour of the calibration object: neutral bodies for the virtual operations,
 * line conversions built on the per-pixel virtuals, spot-colour lookups in spotChart, one
 * background worker thread, and the list of gamut handles the object opened. Derived classes start
 * work through StartWorker and open gamuts through OpenOwnedGamut. The destructor first joins the
 * worker and then closes only the gamut handles in ownedGamuts_, so handles held elsewhere stay
 * open.
 */
#include "calibration/object/klt_class.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "calibration/object/gamut_link.h"
#include "calibration/store/calibration_store.h"
#include "platform/byte_order.h"

// It does nothing; SetProgressCallback stores it in place of a null callback.
void DefaultProgressCallback(std::string_view, int) {}

void InkChannel::SetName(std::string_view text) {
  name = std::string(platform::cutAtCharBoundary(text, kChannelNameLength));
}

bool InkChannel::AddHead(std::uint8_t position) {
  // When the array is full, it returns false and leaves heads and headCount unchanged; a position
  // added twice is stored twice.
  if (headCount >= heads.size()) return false;
  heads[headCount++] = position;
  return true;
}

bool InkChannel::AddToneInk(std::uint8_t position) {
  // This follows the same rule as AddHead: it refuses when full and keeps duplicates.
  if (toneInkCount >= toneInks.size()) return false;
  toneInks[toneInkCount++] = position;
  return true;
}

KLT_CLASS::KLT_CLASS() : parms(CalibrationParms::NewObjectDefaults()) {
  transparent.mixingMode = TransparentRule::kNewObjectMixingMode;
}

KLT_CLASS::~KLT_CLASS() {
  // A worker still running here would reach members of derived classes already gone;
  // CloseCalibration stops it first, this is the last guard.
  StopWorker();
  // Handles are closed only after the worker has been joined, so running work cannot convert
  // through a handle that is already closed.
  CloseOwnedGamuts();
}

// ---- Neutral bodies of the base class ---------------------------------------------------

int KLT_CLASS::Load() { return 0; }
void KLT_CLASS::Unload() {}
int KLT_CLASS::BackupFiles() { return 0; }
int KLT_CLASS::RestoreBackup() { return 0; }
int KLT_CLASS::DiscardBackup() { return 0; }
int KLT_CLASS::RunStep(int, std::uint8_t) { return 0; }

// The neutral body reports 0 percent with state 1.
int KLT_CLASS::GetProgress(int& percent) {
  percent = 0;
  return 1;
}

void KLT_CLASS::RgbToInks(int, int, int, std::span<std::uint8_t>) {}
void KLT_CLASS::RgbToInksB(int, int, int, std::span<std::uint8_t>) {}

void KLT_CLASS::RgbLineToInks(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                              std::size_t inksPerPixel) {
  // A pointer to a virtual member dispatches through the object, so each pixel reaches the derived
  // class's RgbToInks.
  convertEachPixel(rgb, inks, inksPerPixel, &KLT_CLASS::RgbToInks);
}
void KLT_CLASS::RgbLineToInksB(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                               std::size_t inksPerPixel) {
  convertEachPixel(rgb, inks, inksPerPixel, &KLT_CLASS::RgbToInksB);
}
void KLT_CLASS::convertEachPixel(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> inks,
                                 std::size_t inksPerPixel, PixelConversion convert) {
  // Zero bytes per pixel returns at once, which also keeps the division below from dividing by
  // zero.
  if (inksPerPixel == 0) return;
  // Example: 10 RGB bytes give 3 pixels and 10 ink bytes at 4 per pixel give 2, so 2 pixels are
  // converted and the remainder of each line is left untouched.
  const std::size_t pixels = std::min(rgb.size() / 3, inks.size() / inksPerPixel);
  for (std::size_t x = 0; x < pixels; ++x)
    (this->*convert)(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], inks.subspan(x * inksPerPixel, inksPerPixel));
}
void KLT_CLASS::RgbToInksProfile(int, int, int, std::span<std::uint8_t>) {}
void KLT_CLASS::RgbToPreviewRgb(int, int, int, std::uint8_t&, std::uint8_t&, std::uint8_t&) {}
void KLT_CLASS::RgbToProofRgb(int, int, int, std::uint8_t&, std::uint8_t&, std::uint8_t&) {}
void KLT_CLASS::ColorToInksProfile(int, int, int, std::span<std::uint8_t>) {}
int KLT_CLASS::LabToInks(float, float, float, std::span<std::uint8_t>) { return 0; }
int KLT_CLASS::LabToDevice(float, float, float, int&, int&, int&) { return 0; }
int KLT_CLASS::DeviceToLab(int, int, int, float&, float&, float&) { return 0; }
int KLT_CLASS::InksToLab(std::span<const std::uint8_t>, float&, float&, float&) { return 0; }
void KLT_CLASS::InkSpectraToXYZ(std::span<const std::uint8_t>, float&, float&, float&) {}
void KLT_CLASS::InksToSpectrum(std::span<const std::uint8_t>, Spectrum&) {}
int KLT_CLASS::InksToDevice(std::span<const std::uint8_t>, int&, int&, int&) { return 0; }
void KLT_CLASS::InksToScreenRgb(std::span<const std::uint8_t>, int&, int&, int&) {}
int KLT_CLASS::ExportCgatsXYZ(const std::string&) { return 0; }
int KLT_CLASS::ExportCgatsSpectral(const std::string&, int) { return 0; }
int KLT_CLASS::ExportCgatsInstrument(const std::string&) { return 0; }
ColourMap KLT_CLASS::CreateImageColormap(PxfImageInfo&, int, ToneTable, int, int, cmsHTRANSFORM) {
  return std::nullopt;
}
ColorSepData* KLT_CLASS::GetColorSepData(std::int32_t) { return nullptr; }
int KLT_CLASS::GetInkChannelMap(std::span<std::uint8_t>) { return 0; }
int KLT_CLASS::GetInkCurve(int, std::span<float>, std::int32_t*) { return 0; }
int KLT_CLASS::SetGridSize(int, int) { return 0; }
void KLT_CLASS::GetPatchRange(int, int&, int&) {}
void KLT_CLASS::SetPatchesPerRow(int) {}
void KLT_CLASS::SmoothValues(std::span<float>) {}
void KLT_CLASS::GetInkLabCurve(int, std::span<float, kCurveLevels>) {}
int KLT_CLASS::Recompute() { return 0; }
void KLT_CLASS::DeleteDensityTest() {}
void KLT_CLASS::ReadCurves(int, std::span<float, kCurveLevels>) {}
void KLT_CLASS::GetInkCurveSamples(int, int, std::span<float>, std::span<float>) {}
void KLT_CLASS::GetLinearCurveSamples(int, int, std::span<float>, std::span<float>) {}
int KLT_CLASS::GetInkDensityCurve(int, std::span<float, 25>, std::span<float, 25>) { return 0; }
int KLT_CLASS::WriteCurves(std::span<const std::uint8_t>) { return 0; }
int KLT_CLASS::WriteSpotCurves(std::span<const std::uint8_t>) { return 0; }
ColourMap KLT_CLASS::ExtractChannel(const PxfImageInfo&, int, int) { return std::nullopt; }
int KLT_CLASS::MakeEvaluationPage(std::ostream&, int, int) { return 0; }

// ---- Spot colours ------------------------------------------------------------------------

void KLT_CLASS::ResolveSpotColor(PageColorItem& item) {
  // With no chart or no spot name, the item is left unchanged.
  if (!spotChart || item.spotName.empty()) return;
  for (const ColorPatchRecord& patch : spotChart->patches()) {
    // Only present patches whose name matches exactly are taken; the first one fills the item, and
    // the function then returns.
    if (!patch.present() || patch.name() != item.spotName) continue;
    item.kind = patch.kind();
    item.displayColour = {patch.red(), patch.green(), patch.blue()};
    std::span<std::uint8_t> values(item.values);
    switch (patch.kind()) {
      case colour_chart::kRgbValues:
        for (std::size_t i = 0; i < 3; ++i) values[i] = static_cast<std::uint8_t>(patch.intValue(i));
        break;
      case colour_chart::kLabValues:
        // The three Lab floats are stored little-endian at byte offsets 0, 4 and 8 of the item's
        // values.
        for (std::size_t i = 0; i < 3; ++i) platform::storeLE(values, 4 * i, patch.floatValue(i));
        break;
      case colour_chart::kInkValues:
        // Ink values fill every byte of item.values, not only those of the channels in use.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = patch.inkValue(i);
        break;
      // For any other kind, the kind and display colour are set, but values keeps what it held.
      default:
        break;
    }
    return;
  }
}

int KLT_CLASS::GetSpotColor(std::string_view spotName, std::array<float, 12>& values) {
  if (spotName.empty() || !spotChart) return 0;
  for (const ColorPatchRecord& patch : spotChart->patches()) {
    // Unlike ResolveSpotColor, this does not check present(). The first patch with the name
    // decides the result, and an unknown kind returns 0 without searching further.
    if (patch.name() != spotName) continue;
    switch (patch.kind()) {
      case colour_chart::kRgbValues:
        for (std::size_t i = 0; i < 3; ++i) values[i] = static_cast<float>(patch.intValue(i));
        return colour_chart::kRgbValues;
      case colour_chart::kLabValues:
        for (std::size_t i = 0; i < 3; ++i) values[i] = patch.floatValue(i);
        return colour_chart::kLabValues;
      case colour_chart::kInkValues:
        // All 12 floats are written with ink levels.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = patch.inkValue(i);
        return colour_chart::kInkValues;
      default:
        return 0;
    }
  }
  return 0;
}

void KLT_CLASS::SetProfileToImport(std::string_view path) { profileToImport = std::string(path); }

// ---- Non-virtual members -----------------------------------------------------------------

int KLT_CLASS::GetUpgradeVersion(std::int32_t& upgradeVersion) const {
  // It always returns 1; a version with no upgrade gives 0 in upgradeVersion.
  upgradeVersion = UpgradeVersionFor(version);
  return 1;
}

void KLT_CLASS::SetProgressCallback(ProgressCallback callback) {
  progressCallback = callback ? callback : DefaultProgressCallback;
}

bool KLT_CLASS::StartWorker(std::function<void()> work, std::function<void()> requestStop) {
  if (WorkerRunning()) return false;
  // A thread that has ended must still be joined before worker_ is assigned, because assigning to
  // a joinable std::thread calls std::terminate.
  if (worker_.joinable()) worker_.join();  // a finished worker not yet joined
  requestWorkerStop_ = std::move(requestStop);
  // The flag is cleared before the thread starts, so WorkerRunning reports true as soon as
  // StartWorker returns.
  workerFinished_ = false;
  try {
    worker_ = std::thread([this, work = std::move(work)] {
      work();
      // This atomic store is what WorkerRunning and StopWorker read from other threads to see that
      // the work has ended.
      workerFinished_ = true;
    });
  } catch (const std::system_error&) {
    workerFinished_ = true;
    requestWorkerStop_ = nullptr;
    return false;
  }
  return true;
}

void KLT_CLASS::StopWorker() {
  if (!worker_.joinable()) return;
  // The stop request is made only while the work is still running; a finished worker is just
  // joined.
  if (!workerFinished_ && requestWorkerStop_) requestWorkerStop_();
  worker_.join();
  // It is cleared after the join, so a later StopWorker with no new worker does nothing.
  requestWorkerStop_ = nullptr;
}

// Joinable but finished means the thread has ended but has not yet been joined; that counts as not
// running.
bool KLT_CLASS::WorkerRunning() const { return worker_.joinable() && !workerFinished_; }

// ---- Gamut handles -----------------------------------------------------------------------

int KLT_CLASS::OpenOwnedGamut(const std::string& path) {
  // Handle 0 means failure and is not recorded, so CloseOwnedGamuts never closes 0.
  int handle = GetGamutLink()->OpenProfileGamut(path);
  if (handle != 0) ownedGamuts_.push_back(handle);
  return handle;
}

void KLT_CLASS::SetOwnedGamutOption(int handle, unsigned char value) {
  if (handle != 0) GetGamutLink()->SetGamutOption(handle, value);
}

void KLT_CLASS::CloseOwnedGamuts() {
  // The list is cleared afterwards, so a second call (for example Unload and then the destructor)
  // closes nothing twice.
  for (int handle : ownedGamuts_) GetGamutLink()->CloseGamut(handle);
  ownedGamuts_.clear();
}

bool KLT_CLASS::ReadCheckedSettingsHead() {
  // settingsHead is assigned only when both the read and the ink check succeed, so a failure
  // leaves the previous head in place.
  platform::Result<SettingsHead> head = ReadSettingsHead(folder);
  if (!head) {
    SetCalibrationError(head.error());
    return false;
  }
  if (platform::Status inks = CheckSettingsHeadInks(*head, kCfgRecordName); !inks) {
    SetCalibrationError(inks.error());
    return false;
  }
  settingsHead = *head;
  return true;
}
