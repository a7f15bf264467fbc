#pragma once
// The tone signals the reading dialogs play while the operator reads a sheet, so that the
// operator can keep their eyes on the instrument.

#include "caltools/dialogs/dialog_services.h"

namespace caltools {

enum class ReadingSignal {
  kWrongReading = 0,
  kAccepted = 1,
  kWhiteCalibrationNeeded = 2,
  kAttention = 3,
  kAllRead = 4,
  kWhiteCalibrationDone = 5,
};

std::vector<Tone> ReadingSignalTones(ReadingSignal signal);
void PlayReadingSignal(DialogServices& services, ReadingSignal signal);

}  // namespace caltools
