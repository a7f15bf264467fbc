#pragma once
// The screening matrices of the halftoner, made from one dot growth order: the file
// Tessaro.mtx in the program folder lists the 65536 cells of a 256 x 256 tile in the order
// in which dots are added as ink grows (bytes 0..65535 the row, i.e. the line, of the
// k-th dot; bytes 65536..131071 its column, i.e. the pixel).
//
// Versions 600 to 700 screen with 16-bit threshold matrices (ReadScreeningMatrix); legacy
// calibrations with 8-bit level matrices whose cells are spread over the output levels by
// measured densities (BuildLevelMatrix, BuildLevelMatrixN).
//
// A file that is missing, unreadable or not exactly 131072 bytes is refused with a text;
// nothing is built from part of a file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/color_sep_data.h"
#include "platform/result.h"

inline constexpr std::string_view kScreeningMatrixFile = "Tessaro.mtx";
inline constexpr std::size_t kGrowthOrderBytes = 2 * kScreenCells;

// Why the file cannot serve; a job's calibration gives these to its queue record.
inline constexpr std::string_view kMatricesUnreadableText = "Cannot read the screening matrices file <path>: <reason>";
inline constexpr std::string_view kMatricesSizeText =
    "The screening matrices file <path> holds <n> bytes instead of <m>.";

// Orders of the matrices: dark inks follow the growth order, light inks its reverse.
inline constexpr int kForwardOrder = 0;
inline constexpr int kReverseOrder = 1;

// kScreenCells cells, row = line: a dot prints where its cell lies below the threshold.
using ScreeningMatrix = std::vector<std::uint16_t>;
// kScreenCells cells, row = line: the output level 0..254 from which on a cell prints
// (255: never).
using LevelMatrix = std::vector<std::uint8_t>;

// The folder the matrices file is read from: the program folder, unless a test chose
// another one (an empty folder restores the program folder).
std::string ScreeningMatrixFolder();
void SetScreeningMatrixFolderForTesting(std::string folder);

// The growth order of the file `name` in ScreeningMatrixFolder(), checked for its size.
platform::Result<std::vector<std::uint8_t>> ReadGrowthOrder(std::string_view name);

// The 16-bit matrix of the growth order. Order 0: the cell of the k-th dot gets k; order
// 1: the cell of the (65535 - k)-th dot gets k. The last dot of the order (entry 65535 in
// order 0, entry 0 in order 1) keeps 65535, as does any cell the file never names.
platform::Result<ScreeningMatrix> ReadScreeningMatrix(std::string_view name, int order);

// The same from a growth order already read (kGrowthOrderBytes bytes).
ScreeningMatrix MatrixFromGrowthOrder(std::span<const std::uint8_t> growth, int order);

// The 8-bit matrix of a legacy calibration with 16 measured steps. `counts` (empty, or
// the cells each output level 1..255 adds, entry 0 unused, at most 65536 in all) is used
// as given when it is there; else `readings` (17 densities from the paper at index 0 to full
// ink, or empty) spread the cells, with `count` unmeasured steps at the top (count - 1
// when above 1) and `linear` choosing the straight-line form; with neither, every level
// adds 257 cells (the last 258).
platform::Result<LevelMatrix> BuildLevelMatrix(std::string_view name, std::span<const std::uint16_t> counts,
                                               std::span<const double> readings, int count, int order, bool linear);

// The same for `steps` measured steps (steps + 1 readings; 6 or 12 in practice). The
// readings are repaired where neighbours are equal, so they are taken by copy.
platform::Result<LevelMatrix> BuildLevelMatrixN(std::string_view name, std::span<const std::uint16_t> counts,
                                                std::vector<double> readings, int count, int order, int steps);
