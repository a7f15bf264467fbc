#pragma once
// Port settings of the driver plug-ins: one binary value per printer model, named after
// the model, under the user's key SOFTWARE\QVR\Tessaro II\IOSetup. Its content is a record
// of the plug-in's own whose length only the plug-in knows. An administrator may preset a
// model for every user with a value of the same name directly under the machine's
// SOFTWARE\QVR; it is read when the user has no value of that name.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/result.h"

// Clears `record`, then fills it with the model's port settings: 1 when a binary value of
// exactly the record's length was found, else 0 with the record left cleared (the plug-in
// then uses its defaults). A user value of another length or type is not used, and does
// not let the machine's value through either.
int ReadIOSetup(std::string_view model, std::span<std::uint8_t> record);

// As ReadIOSetup, for a plug-in that must not take its defaults where a settings file may
// hold the record: a settings file that is there but cannot be read is its reason, naming
// the file (platform::SettingsStore::readValueOrError).
platform::Result<int> ReadIOSetupOrError(std::string_view model, std::span<std::uint8_t> record);

// Stores `record` as the model's port settings for the user: 1 when written, else 0 with
// the reason in the debug log.
int WriteIOSetup(std::string_view model, std::span<const std::uint8_t> record);
