#pragma once
// How a fuzz input becomes the files of a folder, for the targets that read a whole
// folder. The input is a run of entries, each laid over the folder's file of its name:
//
//   name, NUL | offset: uint32 LE | length: uint32 LE | length bytes
//
// The file keeps its first `offset` bytes (zeros where it was shorter), then takes the
// entry's bytes; with bit 31 of the offset set it also keeps what lay beyond them (a
// patch), otherwise it ends there. A length of 0xFFFFFFFF removes the file. The last entry
// may be cut short by the input's end: it takes the bytes there are. A name that is not
// one plain file name skips its entry, and an offset past kMaxOverlayOffset ends the run.
//
// So a small input can replace a text file whole, patch a count in the head of a large
// image, or make a large sparse table at its exact size.

#include <cstdint>
#include <filesystem>
#include <span>

namespace fuzz {

inline constexpr std::uint32_t kPatchBit = 0x80000000u;
inline constexpr std::uint32_t kRemoveLength = 0xFFFFFFFFu;
// Room for the largest file a calibration folder holds (a Lab table of 12 process inks,
// 13 x 2^24 bytes), while a few such files, sparse in a memory file system, stay cheap.
inline constexpr std::uint32_t kMaxOverlayOffset = 13u << 24;

// Lays the entries over `folder` (which must exist).
void LayOverFolder(const std::filesystem::path& folder, std::span<const std::uint8_t> input);

}  // namespace fuzz
