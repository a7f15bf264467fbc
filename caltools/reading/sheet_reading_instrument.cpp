/*
 * Reports spot-only capability and hands out the sheet's patches one per reading, in vector order.
 */
#include "caltools/reading/sheet_reading_instrument.h"

#include <algorithm>

#include "caltools/instrument_calls.h"

namespace caltools {

int SheetReadingInstrument::ConfiguredCapabilities() { return kSpectroSpot; }

int SheetReadingInstrument::Measure(float* spectrum) {
  // Past the last patch, no reading is waiting, so next_ never indexes beyond the vector.
  if (sheetRead()) return 0;
  const Spectrum& patch = sheet_.patches[next_++];
  if (spectrum != nullptr) std::copy(patch.begin(), patch.end(), spectrum);
  return 1;
}

}  // namespace caltools
