#pragma once
// How the configured spectrophotometer is got ready before a reading window runs, for the
// main window's reading commands and the calibration wizard alike: open it (the operator
// may abort, retry or go on without it), set how many readings it takes between white
// calibrations, and zero and white calibrate it as it asks. The instrument is reached
// through a small interface so tests script every answer; the workstation uses the
// instrument layer (caltools/instrument_calls.h).

#include <memory>
#include <string>

#include "caltools/dialogs/dialog_services.h"

namespace caltools {

class SetUpInstrument {
 public:
  virtual ~SetUpInstrument() = default;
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

std::unique_ptr<SetUpInstrument> MakeLayerSetUpInstrument();

// What a reading asks of the instrument before it starts.
struct InstrumentSetUp {
  // Readings between two white calibrations.
  int readingsPerCalibration = 0;
  // The density test is read on the table: its option is switched on.
  bool tableOption = false;
  // The white calibration runs even when the instrument does not ask for one, so that the
  // sheet is read against a fresh white.
  bool alwaysCalibrateWhite = false;
};

// True when the reading window is to run (with the instrument open, or without one when
// none is configured or the operator ignored a missing one); false when the operator ended
// the command. Closing the instrument is left to the caller, who closes it after the
// reading window too.
bool PrepareInstrument(DialogServices& services, SetUpInstrument& instrument, const InstrumentSetUp& setUp);

}  // namespace caltools
