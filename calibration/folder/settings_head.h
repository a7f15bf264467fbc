#pragma once
// The head of a calibration's driver settings record (the first 148 bytes of `cfg`, which
// every driver's record shares) as the calibration engine reads it, the checks it passes
// before the engine walks its inks, and the `heads` text made from it.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/records/driver_devmode.h"
#include "platform/result.h"

using SettingsHead = std::array<std::uint8_t, devmode::kHeadLength>;

// The head of "<folder>/cfg". Fails with "File 'cfg' not found!" when the file is missing
// or unreadable or does not hold a settings record (148 to 668 bytes).
platform::Result<SettingsHead> ReadSettingsHead(const std::string& folder);

// The head of a record handed over by a caller (a job's settings record): refused when
// shorter than the head.
platform::Result<SettingsHead> SettingsHeadOf(std::span<const std::uint8_t> record);
inline constexpr std::string_view kShortSettingsRecordText =
    "A settings record of <n> bytes is shorter than its <m>-byte head.";

// Why the head's inks cannot be walked, or success: an ink count outside 0..16, or an ink
// position below the count whose ink id is not in the ink table. The text reads
// "<record> corrupted: ...", so `record` names it ("File 'cfg'", "Job settings").
platform::Status CheckSettingsHeadInks(std::span<const std::uint8_t> head, std::string_view record);

inline constexpr std::string_view kCfgRecordName = "File 'cfg'";
inline constexpr std::string_view kJobRecordName = "Job settings";

// The `heads` text: the ink-table name of each ink position below the ink count, a line
// each, lines ending in CR LF. The head must have passed CheckSettingsHeadInks.
std::string HeadsText(std::span<const std::uint8_t> head);
