#pragma once
// The colour-separation record a calibration object hands the print server for the driver:
// which byte of a composed pixel feeds each device ink, the screening matrix of each ink,
// and per ink and ink value the drop levels the halftoner chooses between. The calibration
// engine fills it; the driver plug-ins and their halftoner only read it.
//
// It never reaches a disk or a wire, so it is a native struct. The record and the matrices
// block it points to belong to the calibration object and stay valid while that object
// lives; nobody else frees or changes them.

#include <array>
#include <cstdint>

// One step of the multi-level screen for one ink value: at line y and pixel x the ink
// prints `upper` where its matrix cell is below `threshold`, else `lower` (0 = no drop,
// 1.. = the printer's drop sizes).
struct LevelItem {
  std::uint16_t threshold;
  std::uint8_t upper;
  std::uint8_t lower;
};

inline constexpr int kColorSepInks = 16;   // device ink positions of a record
inline constexpr int kInkValues = 256;     // ink values 0..255 of a composed pixel
inline constexpr int kScreenSide = 256;    // a matrix tile is kScreenSide x kScreenSide cells
inline constexpr int kScreenCells = kScreenSide * kScreenSide;

// Values of ColorSepData::matrixKind.
inline constexpr std::int32_t kByteMatrices = 8;   // legacy calibrations: byte cells
inline constexpr std::int32_t kWordMatrices = 16;  // every other value means 16-bit cells too

// ColorSepData::inkChannels entry of an ink that is not printed.
inline constexpr std::int32_t kInkNotPrinted = -1;

struct ColorSepData {
  // kByteMatrices, or any other value for 16-bit matrices.
  std::int32_t matrixKind;
  // Bytes per pixel of the composed ink lines (the pixels are interleaved).
  std::int32_t channelCount;
  // Per device ink, the byte of a pixel that feeds it, or kInkNotPrinted.
  std::array<std::int32_t, kColorSepInks> inkChannels;
  // Per device ink and ink value, the linearised ink amount (0..255 for most calibrations);
  // the error-diffusion halftoner works from it.
  std::array<std::array<std::int32_t, kInkValues>, kColorSepInks> levelTable;
  // The screening matrices, in device ink order. 16-bit kind: per ink kScreenCells uint16
  // cells, row = line. Byte kind: per ink and line R rows of kScreenSide bytes, R = 1 for
  // 1-bit output, 3 for 2-bit and 5 for 4- and 8-bit output (foundation/halftone reads
  // them). Owned by the calibration object.
  const void* matrices;
  // Per device ink and ink value.
  std::array<std::array<LevelItem, kInkValues>, kColorSepInks> levelItems;
};
