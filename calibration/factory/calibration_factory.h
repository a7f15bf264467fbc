#pragma once
// Every calibration object is made here. OpenCalibration reads the head of a calibration's
// settings record, chooses the class from the calibration version and the requested mode,
// loads the folder and attaches its spot-colour chart; OpenJobCalibration does the same for
// a job's settings record, or makes a spot calibration from the record alone when it names
// no calibration; CreateCalibration makes a new calibration folder and opens it;
// CloseCalibration unloads and destroys an object.
//
// Failures give a null object and leave their text in the calibration engine's last-error
// channel (GetCalibrationError).

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "calibration/object/klt_class.h"
#include "platform/result.h"

// Texts of the factory's refusals.
inline constexpr std::string_view kNoChannelsModeText = "This calibration does not support CHANNELS mode.";
inline constexpr std::string_view kNewerVersionText =
    "The selected calibration has been created with\na newer version of Tessaro.";

// Every class of the calibration family.
enum class CalibrationClass {
  V100,
  V100_SPOT,
  V600_SPOT,
  V600_ENGRAVE,
  V600,
  V610,
  V620,
  V630,
  V640,
  V650,
  V680,
  V681,
  V630_CHANNEL,
  V700,
};

// The class for a calibration version and mode (-1 spot colours, 4 normal, 5 engraving,
// 6 channels). From version 600 on, a calibration with an engraving ink is opened in
// engraving mode whatever was asked. A pair the system has no class for is refused with
// kNoChannelsModeText (mode 6) or kNewerVersionText. Ink ids the ink table does not hold
// and ink counts outside 0..16 are tolerated (the head need not have passed
// CheckSettingsHeadInks).
platform::Result<CalibrationClass> ChooseCalibrationClass(std::span<const std::uint8_t> settingsHead, int mode);

// A new, unloaded object of that class.
std::unique_ptr<KLT_CLASS> NewCalibrationObject(CalibrationClass calibrationClass);

// The calibration named `name`, loaded in `mode`, or null.
std::unique_ptr<KLT_CLASS> OpenCalibration(std::string_view name, int mode);

// The calibration a job's settings record names (offset 66), opened in the record's mode
// (offset 65); a record that names none gives a spot calibration made from the record,
// without reading any file.
std::unique_ptr<KLT_CLASS> OpenJobCalibration(std::span<const std::uint8_t> jobSettings);

// Stops a worker the object still runs, unloads and destroys it. 0 for null, else 1.
int CloseCalibration(std::unique_ptr<KLT_CLASS> calibration);

// Makes a calibration folder from a driver settings record (its name field names the
// calibration): `cfg` with the flags cleared and the version set, `heads` with the ink
// names, then opens it in normal mode and runs step 1. Null on failure.
std::unique_ptr<KLT_CLASS> CreateCalibration(std::span<const std::uint8_t> record, std::int32_t version);
