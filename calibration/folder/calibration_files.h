#pragma once
// The files of a calibration folder <data>/Klt/<name>/ and the few operations every reader
// and writer of them shares: bounded whole-file reads that tell a missing file from an
// unreadable one, atomic replacement (a temporary file beside the target, renamed over
// it, so a reader sees the old file or the new one and a failed write leaves the old
// one), copies and deletions. The texts of damaged files live here too, so that every
// loader reports damage the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace calibration_files {

// File names inside a calibration folder.
inline constexpr std::string_view kCfg = "cfg";
inline constexpr std::string_view kCfgInitial = "cfg_initial";
inline constexpr std::string_view kHeads = "heads";
inline constexpr std::string_view kParms = "parms";
inline constexpr std::string_view kDensityTest = "density_test";
inline constexpr std::string_view kCalibrationPage = "calibration_page";
inline constexpr std::string_view kTransparent = "transparent";
inline constexpr std::string_view kTransparentInfo = "transparent_info";
inline constexpr std::string_view kProfile = "profile.icc";
inline constexpr std::string_view kChart = "chart.xcd";
inline constexpr std::string_view kSpotChartList = "spot_chart_list";
inline constexpr std::string_view kManualSettings = "manual_settings";
inline constexpr std::string_view kMixParms = "mix_parms";
inline constexpr std::string_view kGamut = "gamut";
inline constexpr std::string_view kHybridGamut = "hybrid_gamut";
inline constexpr std::string_view kCurves = "curves";
inline constexpr std::string_view kSpotCurves = "spot_curves";

// Version-700 backups of the five working files, each beside its working file.
inline constexpr std::string_view kBackupPrefix = "b_";

// Texts of the last-error channel for damaged or unusable folders. The first three are
// the system's own; the others say which file is damaged and how.
inline constexpr std::string_view kDensityCorruptedText = "Density file corrupted!";
inline constexpr std::string_view kChannelMismatchText = "Number of channel does not match!";
inline constexpr std::string_view kCannotCreateCfgText = "Canot create 'cfg' file!";

// A record or file the calibration engine refuses, and why.
inline constexpr std::string_view kCorruptedText = "<record> corrupted: <detail>.";

// "File '<file>' corrupted: <detail>."
std::string CorruptedFileText(std::string_view file, std::string_view detail);

// A file of the folder that is there but cannot be read, or is too large to be ours.
inline constexpr std::string_view kCannotReadFileText = "Cannot read file '<file>': <reason>.";
// Its reason: one of platform/regular_file.h, or the file's size when that is too large.
inline constexpr std::string_view kTooLargeText = "<path> holds <n> bytes, more than any calibration file";
inline constexpr std::array kFileReasons{kTooLargeText};

// Largest file any loader reads whole; a bigger one is damaged (or not ours).
inline constexpr std::size_t kMaxCalibrationFileBytes = std::size_t{64} << 20;

// "<folder>/<file>".
std::string FolderFile(std::string_view folder, std::string_view file);

// The whole file, or nothing when it does not exist; an error when it exists but cannot
// be read, is not a plain file, or holds more than maxBytes.
platform::Result<std::optional<std::vector<std::uint8_t>>> ReadOptionalFile(
    const std::string& path, std::size_t maxBytes = kMaxCalibrationFileBytes);

// ReadOptionalFile of "<folder>/<file>", with kCannotReadFileText for the last-error
// channel.
platform::Result<std::optional<std::vector<std::uint8_t>>> ReadFolderFile(std::string_view folder,
                                                                          std::string_view file);

// Replaces (or creates) the file with the bytes atomically; flushed before the rename.
platform::Status ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The same for a text.
platform::Status ReplaceTextFile(const std::string& path, std::string_view text);

// Replaces `to` with a copy of `from` atomically. Fails when `from` cannot be read.
platform::Status CopyFileReplacing(const std::string& from, const std::string& to);

// Creates `to` as a copy of `from` unless `to` exists already (then nothing changes).
platform::Status CopyFileUnlessPresent(const std::string& from, const std::string& to);

// Deletes the file; a missing file is no error.
platform::Status RemoveFileIfPresent(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace calibration_files
