#pragma once
// The calibration store: every calibration is a folder <data>/Klt/<name>, named by the
// calibration, holding the driver settings record it was made with (`cfg`) and that
// record as it stood when the calibration was first saved (`cfg_initial`). The store
// lists the calibrations, reads and writes these records, raises a calibration's format
// version and deletes a calibration, and keeps the text of the engine's last failure.
//
// A calibration name is one path component; any other name is refused, so no operation
// reaches the root itself or a folder outside it. Reading creates nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/calibration_list_entry.h"
#include "platform/result.h"

// Texts of the last-error channel set by the store.
inline constexpr std::string_view kCalibrationNotFoundText = "Calibration not found!";
inline constexpr std::string_view kCfgNotFoundText = "File 'cfg' not found!";

// <data>/Klt, where <data> is the maker folder.
std::string GetCalibrationRoot();

// The text of the last failure of the calibration engine (store, factory, folder load);
// operations that succeed leave it as it was. Safe to use from several threads.
std::string GetCalibrationError();
void SetCalibrationError(std::string_view text);
// Empties the text (tests, and callers that want to tell a new failure from an old one).
void ClearCalibrationError();

// Every calibration folder of the root, sorted by name without regard to case. A folder
// is a calibration when its `cfg` holds a whole settings head; other folders are left
// out. Empty when there is none.
std::vector<CalibrationListEntry> ListCalibrations();

// The whole `cfg` of a calibration, with the calibration's name written into the record's
// name field (at most 40 bytes). Fails for an unsafe name and for a missing, unreadable,
// shorter-than-head or longer-than-driver-record file; the last-error text is not set.
platform::Result<std::vector<std::uint8_t>> ReadCalibrationCfg(std::string_view name);

// The same for `cfg_initial`; what ReadCalibrationCfg gives when that cannot be read.
platform::Result<std::vector<std::uint8_t>> ReadInitialCalibrationCfg(std::string_view name);

// Writes the record as the calibration's `cfg`, after keeping the current `cfg` as
// `cfg_initial` when there is none yet. Both files are replaced atomically. The
// calibration's folder must exist; a record outside the head length to the longest driver
// record is refused.
platform::Status WriteCalibrationCfg(std::span<const std::uint8_t> record, std::string_view name);

// Deletes the plain files of the calibration folder named by the record's name field
// (sub-folders are not entered), then the folder. 0, or the error number of the first
// failing deletion or of the folder's removal; EINVAL for an unsafe name.
int DeleteCalibration(std::span<const std::uint8_t> record);

// Normalises the dot setting (byte 42) of a settings record in place, as a calibration does
// when it loads one: 0 becomes 1, 24 becomes 3. Returns the record.
std::span<std::uint8_t> NormalizeJobSettings(std::span<std::uint8_t> record);

// Sets the calibration version of the calibration's `cfg` and makes `cfg_initial` a copy of
// the new record. 1 on success; 0 with the last-error text set ("Calibration not found!"
// for an empty or unsafe name, "File 'cfg' not found!" when `cfg` cannot be read or
// written).
int SetCalibrationVersion(std::string_view name, std::int32_t version);

// The version a calibration of this version can be upgraded to, or 0 when there is none.
std::int32_t UpgradeVersionFor(std::int32_t version);
