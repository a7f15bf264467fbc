/*
 * Adapts the process's instrument layer to ReadingInstrument: each override forwards to one layer
 * call, and ConfiguredCapabilities first reads the configured model's name so it can ask the layer
 * for that model's capability bits.
 */
#include "caltools/instrument_calls.h"
#include "caltools/reading/reading_instrument.h"

namespace caltools {
namespace {

class LayerReadingInstrument : public ReadingInstrument {
 public:
  int ConfiguredCapabilities() override {
    char name[kSpectroNameSize] = {};
    int port = 0;
    // A zero from ReadSpectroSettings means no model is configured, so no capability bits are
    // reported.
    if (ReadSpectroSettings(name, &port) == 0) return 0;
    return GetSpectroCaps(name);
  }
  // Only an exact 1 counts as needing calibration; any other value reads as not needed.
  bool NeedsCalibration() override { return NeedsSpectroCalibration() == 1; }
  bool Calibrate() override { return CalibrateSpectro() != 0; }
  int Measure(float* spectrum) override { return MeasureSpectro(spectrum); }
  void SetScanMode(int patchesPerStrip) override { SetSpectroScanMode(patchesPerStrip); }
  int TakeError() override { return TakeSpectroError(); }
};

}  // namespace

std::unique_ptr<ReadingInstrument> MakeLayerReadingInstrument() { return std::make_unique<LayerReadingInstrument>(); }

}  // namespace caltools
