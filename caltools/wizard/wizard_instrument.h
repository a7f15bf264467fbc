#pragma once
// How the calibration wizard gets the configured spectrophotometer ready before a reading
// window runs: open it (the operator may abort, retry or go on without it), set how many
// readings it takes between white calibrations, and zero and white calibrate it as it
// asks. The instrument is reached through a small interface so tests script every answer;
// the workstation uses the instrument layer (caltools/instrument_calls.h).

#include <memory>
#include <string>

#include "caltools/dialogs/dialog_services.h"

namespace caltools {

class WizardInstrument {
 public:
  virtual ~WizardInstrument() = default;
  // The configured model name and port.
  virtual void ReadSettings(std::string& name, int& port) = 0;
  virtual int Capabilities(const std::string& name) = 0;
  virtual bool Open(const std::string& name, int port, int mode) = 0;
  virtual void SetReadingsPerCalibration(int readings) = 0;
  virtual bool NeedsZeroCalibration() = 0;
  virtual void ZeroCalibrate() = 0;
  virtual void SetTableOption(int flag) = 0;
  virtual bool NeedsCalibration() = 0;
  virtual bool Calibrate() = 0;
  virtual void Close() = 0;
};

std::unique_ptr<WizardInstrument> MakeLayerWizardInstrument();

enum class WizardReading { kDensityTest, kCalibrationPage };
// Readings between two white calibrations for each kind of sheet.
inline constexpr int kDensityTestReadingsPerCalibration = 385;
inline constexpr int kCalibrationPageReadingsPerCalibration = 1501;

// True when the reading window is to run (with the instrument open, or without one when
// none is configured or the operator ignored a missing one); false when the operator ended
// the command. Every way out that opened the instrument leaves closing it to the caller,
// who closes it after the reading window too.
bool PrepareWizardInstrument(DialogServices& services, WizardInstrument& instrument, WizardReading reading);

}  // namespace caltools
