#pragma once
// sscanf in the C locale whatever locale the process runs in: instrument replies always
// write "0.1234", and the scan formats of the protocols stay readable as formats.

namespace caltools {

// As sscanf: the number of conversions stored, or EOF.
int ScanCLocale(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

}  // namespace caltools
