#pragma once
// What the reading dialogs ask of the instrument the caller opened and calibrated before
// running them: white calibrations, readings one by one or strip by strip, and the scan
// mode. The workstation's is the instrument layer (caltools/instrument_calls.h); tests give
// a scripted one.

#include <memory>
#include <string>

namespace caltools {

class ReadingInstrument {
 public:
  virtual ~ReadingInstrument() = default;
  // The capability bits (kSpectroTable, kSpectroStrip, ...) of the configured model; 0
  // when none is configured.
  virtual int ConfiguredCapabilities() = 0;
  virtual bool NeedsCalibration() = 0;
  virtual bool Calibrate() = 0;
  // Takes the next reading into `spectrum` (16 values; null drops it): 0 when none is
  // waiting, else how many samples the reading brought (a strip brings several; the rest
  // follow through further calls).
  virtual int Measure(float* spectrum) = 0;
  // Patches a strip holds, 0 for single readings.
  virtual void SetScanMode(int patchesPerStrip) = 0;
  // The last failure of a triggered reading: negative when it failed.
  virtual int TakeError() = 0;
};

// The instrument layer of this process.
std::unique_ptr<ReadingInstrument> MakeLayerReadingInstrument();

}  // namespace caltools
