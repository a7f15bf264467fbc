/*
 * Maps each reading signal to its sequence of tones, given as pairs of numbers, and plays that
 * sequence through the dialog services.
 */
#include "caltools/reading/reading_signals.h"

namespace caltools {

std::vector<Tone> ReadingSignalTones(ReadingSignal signal) {
  // Concatenates `group` `times` times; for example, kAttention's two tones repeated 5 times give
  // a sequence of 10 tones.
  auto repeated = [](std::vector<Tone> group, int times) {
    std::vector<Tone> tones;
    for (int i = 0; i < times; ++i) tones.insert(tones.end(), group.begin(), group.end());
    return tones;
  };
  switch (signal) {
    case ReadingSignal::kWrongReading: return {{1866, 444}};
    case ReadingSignal::kAccepted: return {{2600, 40}};
    case ReadingSignal::kWhiteCalibrationNeeded: return {{5000, 30}, {4500, 30}, {40000, 30}, {3500, 500}};
    case ReadingSignal::kAttention: return repeated({{23050, 10}, {1350, 10}}, 5);
    case ReadingSignal::kAllRead: return repeated({{200, 20}, {450, 30}}, 5);
    case ReadingSignal::kWhiteCalibrationDone: return {{2300, 50}, {10000, 100}, {2300, 50}};
  }
  // Reached only for a value outside the enumerators, and then nothing is played.
  return {};
}

void PlayReadingSignal(DialogServices& services, ReadingSignal signal) {
  services.PlayTones(ReadingSignalTones(signal));
}

}  // namespace caltools
