#pragma once
// What the colour search asks of the measuring instrument: open the configured one,
// calibrate it and take single readings. The workstation's is the instrument layer
// (caltools/instrument_calls.h); tests give a scripted one.

#include <array>
#include <memory>
#include <string>

namespace caltools {

class SpotInstrument {
 public:
  virtual ~SpotInstrument() = default;
  // The configured model and port; false when none is configured.
  virtual bool ReadSettings(std::string& name, int& port) = 0;
  // The model's capability bits (kSpectroSpot, kSpectroTable, ...).
  virtual int Capabilities(const std::string& name) = 0;
  virtual bool Open(const std::string& name, int port, int mode) = 0;
  virtual void SetReadingsPerCalibration(int readings) = 0;
  virtual bool NeedsZeroCalibration() = 0;
  virtual bool ZeroCalibrate() = 0;
  virtual bool Calibrate() = 0;
  // Asks for a reading: the layer's result (1 with a spectrum, 0 when there is none).
  virtual int Measure(std::array<float, 16>& spectrum) = 0;
  virtual void Close() = 0;
};

// The instrument layer of this process.
std::unique_ptr<SpotInstrument> MakeLayerInstrument();

}  // namespace caltools
