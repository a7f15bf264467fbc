// The calibration's gamut: the measured colours of the calibration page become a sample
// gamut of the gamut engine, written as the folder's `gamut`. Versions 600 and 610 write
// the samples at once; later versions compute the gamut's grid on the object's worker
// thread while the dialogs poll the process's CalibrationProgress.

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "calibration/folder/calibration_files.h"
#include "calibration/object/klt_v600.h"
#include "calibration/steps/step_files.h"
#include "calibration/store/calibration_store.h"
#include "foundation/colour/colour_space.h"
#include "foundation/gamut/calibration_progress.h"
#include "foundation/gamut/gamut_file.h"
#include "foundation/gamut/gamut_grid.h"
#include "foundation/gamut/gamut_handles.h"

namespace files = calibration_files;

namespace {

// The progress record serves one computation per process: whoever holds this runs it.
std::atomic<bool> gComputationRunning{false};

// Holds the process's computation from its claim until released or handed to a worker.
class ComputationClaim {
 public:
  ComputationClaim() : held_(!gComputationRunning.exchange(true)) {}
  ~ComputationClaim() {
    if (held_) gComputationRunning = false;
  }
  ComputationClaim(const ComputationClaim&) = delete;
  ComputationClaim& operator=(const ComputationClaim&) = delete;

  bool held() const { return held_; }
  // The worker releases it when it ends.
  void handOver() { held_ = false; }

 private:
  bool held_;
};

int RefuseBusy() {
  SetCalibrationError("A gamut computation is already running.");
  return kGamutBusy;
}

int NotCreated(const std::string& reason) {
  SetCalibrationError("The gamut cannot be created: " + reason + ".");
  return kGamutNotCreated;
}

std::uint32_t RgbKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

}  // namespace

int KLT_CLASS_V600::MeasureGridSamples(int gridSize, std::vector<GamutMeasurement>& samples) const {
  if (gridSize < 2 || gridSize > 64) return NotCreated("grid size " + std::to_string(gridSize) + " outside 2 to 64");
  samples.assign(static_cast<std::size_t>(gridSize) * gridSize * gridSize, GamutMeasurement{});
  FillGamutSamples(gridSize, 0, samples);

  // The first patch of each colour in page order is its measurement.
  std::map<std::uint32_t, const PatchRecord*> patchOfColour;
  for (const PatchRecord& record : calibrationPage.records) {
    if (record.kind() != kPatchColour) continue;
    std::array<std::uint8_t, 3> rgb = record.rgb();
    patchOfColour.try_emplace(RgbKey(rgb[0], rgb[1], rgb[2]), &record);
  }
  for (GamutMeasurement& sample : samples) {
    auto found = patchOfColour.find(RgbKey(sample.R, sample.G, sample.B));
    if (found == patchOfColour.end()) {
      SetCalibrationError("The calibration page has no patch of the colour " + std::to_string(sample.R) + " " +
                          std::to_string(sample.G) + " " + std::to_string(sample.B) + ".");
      return kGamutColourWithoutPatch;
    }
    Spectrum spectrum = found->second->spectrum();
    SpectrumToLab(spectrum, sample.L, sample.a, sample.b);
  }
  return kStepGoOn;
}

// Versions 600 and 610: the sample gamut is the calibration's gamut, without a grid.
int KLT_CLASS_V600::BuildGamut(int gridSize) {
  std::vector<GamutMeasurement> samples;
  if (int measured = MeasureGridSamples(gridSize, samples); measured != kStepGoOn) return measured;
  int handle = CreateGamut(gridSize, 0, samples);
  if (handle == 0) return NotCreated("no free gamut handle");
  int written = WriteGamutFile(handle, files::FolderFile(folder, files::kGamut));
  CloseGamut(handle);
  if (written != 1) {
    SetCalibrationError("Cannot write file 'gamut'.");
    return kStepFailed;
  }
  return kStepDone;
}

int KLT_CLASS_V600::StartGamutWorker(int handle, std::function<bool()> saveState) {
  // A previous computation of this object has published its status and is ending.
  StopWorker();
  CalibrationProgress& progress = GetCalibrationProgress();
  progress.gamutHandle = handle;
  progress.percent = 0;
  progress.abortRequested = 0;
  progress.status = kProgressBusy;

  std::string gamutPath = files::FolderFile(folder, files::kGamut);
  auto compute = [handle, gamutPath, saveState = std::move(saveState)] {
    CalibrationProgress& shared = GetCalibrationProgress();
    int status = kProgressDone;
    int computed = ComputeGamut(handle, GamutCalibrationProgress);
    if (computed == -1) {
      status = kProgressCancelled;
    } else if (computed != 1) {
      SetCalibrationError("The gamut could not be computed.");
      status = kProgressFailed;
    } else if (WriteGamutFile(handle, gamutPath) != 1) {
      SetCalibrationError("Cannot write file 'gamut'.");
      status = kProgressFailed;
    } else if (!saveState()) {
      status = kProgressFailed;
    }
    CloseGamut(handle);
    shared.gamutHandle = 0;
    gComputationRunning = false;
    shared.status = status;
  };
  if (!StartWorker(std::move(compute), [] { GetCalibrationProgress().abortRequested = 1; })) {
    CloseGamut(handle);
    progress.gamutHandle = 0;
    progress.status = kProgressFailed;
    return NotCreated("no worker thread");
  }
  return kStepStarted;
}

int KLT_CLASS_V620::BuildGamut(int gridSize) {
  ComputationClaim claim;
  if (!claim.held()) return RefuseBusy();
  std::vector<GamutMeasurement> samples;
  if (int measured = MeasureGridSamples(gridSize, samples); measured != kStepGoOn) return measured;
  int handle = CreateGamut(gridSize, 0, samples);
  if (handle == 0) return NotCreated("no free gamut handle");
  int started = StartGamutWorker(handle, [this] {
    parms.state = 5;
    return calibration_steps::SaveParms(*this);
  });
  if (started == kStepStarted) claim.handOver();
  return started;
}

// The mixing chart's patches, in page order, are the samples of the channel-pair blocks.
int KLT_CLASS_V700::BuildGamut(int gridSize) {
  ComputationClaim claim;
  if (!claim.held()) return RefuseBusy();
  if (gridSize < 2 || gridSize > 64) return NotCreated("grid size " + std::to_string(gridSize) + " outside 2 to 64");
  if (channelCount < 2 || channelCount > kMaxGamutChannels)
    return NotCreated(std::to_string(channelCount) + " channels (2 to " + std::to_string(kMaxGamutChannels) + ")");
  std::vector<GamutMeasurement> samples(static_cast<std::size_t>(gridSize) * gridSize * gridSize *
                                        static_cast<std::size_t>(channelCount - 1));
  FillGamutSamples(gridSize, channelCount, samples);
  std::size_t next = 0;
  for (const PatchRecord& record : calibrationPage.records) {
    if (next == samples.size()) break;
    if (record.kind() != kPatchColour) continue;
    GamutMeasurement& sample = samples[next++];
    Spectrum spectrum = record.spectrum();
    SpectrumToLab(spectrum, sample.L, sample.a, sample.b);
  }
  int handle = CreateGamut(gridSize, channelCount, samples);
  if (handle == 0) return NotCreated("no free gamut handle");
  int started = StartGamutWorker(handle, [this] {
    parms.state = 5;
    return calibration_steps::SaveMixParms(*this) && calibration_steps::SaveParms(*this);
  });
  if (started == kStepStarted) claim.handOver();
  return started;
}

// ---- Recompute -----------------------------------------------------------------------------

int KLT_CLASS_V620::Recompute() { return RunStep(5, 0); }

namespace {

// Runs a step while the progress shows the calibration busy, so the dialogs wait for it.
template <typename Step>
int RecomputeShowingBusy(Step step) {
  ComputationClaim claim;
  if (!claim.held()) return RefuseBusy();
  CalibrationProgress& progress = GetCalibrationProgress();
  progress.abortRequested = 0;
  progress.status = kProgressBusy;
  int result = step();
  progress.status = kProgressDone;
  return result;
}

}  // namespace

int KLT_CLASS_V630::Recompute() {
  return RecomputeShowingBusy([this] { return KLT_CLASS_V620::RunStep(2, 0); });
}

int KLT_CLASS_V640::Recompute() {
  return RecomputeShowingBusy([this] { return RunStep(2, 0); });
}
