#pragma once
// The hue tables of a legacy calibration. Its chromatic inks sit on a hue circle by the
// angles of their colour records, the secondary colours between neighbours by the angles
// of the mix records. The hue-sector map says, for every tenth of a degree of legacy hue,
// which colour record starts the sector that prints it; the weights say how much of that
// colour and of the next one it takes at full chroma.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace legacy {

inline constexpr int kHueSteps = 3600;        // tenths of a degree
inline constexpr int kMaxColourRecords = 13;  // 12 colours and the copy of colour 1
inline constexpr int kMaxMixRecords = 12;

struct HueSectorTables {
  // Colour record whose sector holds each hue (1 to m - 1; m stands for record 1).
  std::array<std::int32_t, kHueSteps> map{};
  // Weight of the map's record and of the record after it, each 0 to 1.
  std::array<std::array<double, 2>, kHueSteps> weights{};
};

// The angles the map is built from, whole degrees 0 to 360; `colours` holds
// kMaxColourRecords entries, `mixes` kMaxMixRecords. Angles near the primary and
// secondary hues are snapped onto them by the rules of the version (the caller keeps the
// snapped angles); colours[m] becomes a copy of colours[1].
struct HueAngles {
  std::array<std::int32_t, kMaxColourRecords> colours{};
  std::array<std::int32_t, kMaxMixRecords> mixes{};
};

// The most process inks (black included) a version's map can serve: 11 from version 350
// (their edge list holds 12 colour edges), 12 below.
int MaxProcessInks(std::int32_t version);

// True when every angle of the m process colours and m - 1 mixes lies in 0..360.
bool AnglesInRange(const HueAngles& angles, int processInks);

// Builds the map and weights for m process inks (2 to MaxProcessInks, angles in range;
// the caller checks both). Returns 1, or 0 when a version-350 edge list held three equal
// edges in a row (the tables are built all the same). When `listing` is not null it
// receives the diagnostic listing the folder keeps as `Adk_data` (exact bytes, with the
// mixed line ends the listing has always had).
int BuildHueSectorTables(std::int32_t version, int processInks, HueAngles& angles, HueSectorTables& tables,
                         std::string* listing);

}  // namespace legacy
