/*
 * Implements SpotInstrument by forwarding each method to one call of the process's instrument
 * layer. Names go in as C strings, and integer results other than zero become true. Measure passes
 * the layer's result through unchanged, and a reading is written straight into the caller's array.
 */
#include "caltools/colour_search/spot_instrument.h"

#include "caltools/instrument_calls.h"

namespace caltools {
namespace {

class LayerInstrument : public SpotInstrument {
 public:
  bool ReadSettings(std::string& name, int& port) override {
    // The buffer starts zeroed, so the name comes back empty if the layer writes nothing into it.
    char text[kSpectroNameSize] = {};
    const bool configured = ReadSpectroSettings(text, &port) != 0;
    name = text;
    return configured;
  }
  int Capabilities(const std::string& name) override { return GetSpectroCaps(name.c_str()); }
  bool Open(const std::string& name, int port, int mode) override {
    return OpenSpectro(name.c_str(), port, mode) != 0;
  }
  void SetReadingsPerCalibration(int readings) override { SetSpectroReadingsPerCalibration(readings); }
  bool NeedsZeroCalibration() override { return NeedsSpectroZeroCalibration() != 0; }
  bool ZeroCalibrate() override { return ZeroCalibrateSpectro() != 0; }
  bool Calibrate() override { return CalibrateSpectro() != 0; }
  int Measure(std::array<float, 16>& spectrum) override { return MeasureSpectro(spectrum.data()); }
  void Close() override { CloseSpectro(); }
};

}  // namespace

std::unique_ptr<SpotInstrument> MakeLayerInstrument() { return std::make_unique<LayerInstrument>(); }

}  // namespace caltools
