#pragma once
// The display colours of a calibration's ink channels, for the page colour bands.

#include <cstdint>
#include <vector>

class KLT_CLASS;

// 0x00BBGGRR per channel; empty without a calibration.
std::vector<std::uint32_t> PageInkColours(const KLT_CLASS* calibration);
