#pragma once
// A printed sheet as a simulated instrument sees it: the patches in the order the operator
// measures them, each a 16-sample reflectance spectrum (400..700 nm, percent).
//
// Sheet files hold one patch a line, 16 numbers separated by blanks, in the C form
// ("12.5"); lines end in CR LF or LF; empty lines are skipped. A file has at most 100,000
// patches, each value 0..200 (fluorescent papers reflect above 100 %).

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "caltools/simulation/printing_model.h"
#include "foundation/colour/colour_space.h"
#include "platform/result.h"

namespace simulation {

inline constexpr std::size_t kMaxSheetPatches = 100000;
inline constexpr float kMaxSheetReflectance = 200.0f;

struct Sheet {
  std::vector<Spectrum> patches;
};

// The sheet printed with one row of ink amounts (0..255 per ink position) per patch.
Sheet PrintSheet(const PrintingModel& model, std::span<const std::vector<std::uint8_t>> amounts);

platform::Result<Sheet> ReadSheetFile(const std::filesystem::path& file);
platform::Status WriteSheetFile(const std::filesystem::path& file, const Sheet& sheet);

}  // namespace simulation
