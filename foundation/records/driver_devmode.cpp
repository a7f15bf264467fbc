/*
 * Normalizes stored dot settings and builds a DriverDevmode only from a byte block whose length
 * fits the record's bounds.
 */
#include "foundation/records/driver_devmode.h"

namespace devmode {

std::uint8_t NormalizedDotSetting(std::uint8_t stored) {
  if (stored == 0) return 1;
  if (stored == 24) return 3;
  return stored;
}

}  // namespace devmode

platform::Result<DriverDevmode> DriverDevmode::fromBytes(std::vector<std::uint8_t> bytes) {
  // Both bounds are inclusive: 158 and 668 bytes are accepted, 157 or 669 refused.
  if (bytes.size() < devmode::kMinLength || bytes.size() > devmode::kMaxLength)
    return platform::Error{"A driver settings record of " + std::to_string(bytes.size()) +
                           " bytes is not valid (158 to 668 bytes)."};
  return DriverDevmode(std::move(bytes));
}
