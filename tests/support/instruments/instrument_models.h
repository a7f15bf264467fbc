#pragma once
// The instrument models the tests measure with, by the names the settings and the
// instrument layer give them.

namespace instrument_test {

inline constexpr char kSpectrolino[] = "Gretag Spectrolino";
// The Spectrolino's kind among the simulated serial instruments.
inline constexpr int kSpectrolinoKind = 1;
inline constexpr char kEyeOne[] = "Gretag Eye-One";
inline constexpr char kI1Pro3[] = "Xrite i1 Pro 3";

}  // namespace instrument_test
