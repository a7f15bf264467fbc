#pragma once
// The base of the tests' gamut engines: opening, options and closing do nothing, so a
// stand-in writes only the conversions it answers.

#include <string>

#include "calibration/object/gamut_link.h"

class GamutLinkStandIn : public GamutLink {
 public:
  int OpenProfileGamut(const std::string&) override { return 0; }
  void SetGamutOption(int, unsigned char) override {}
  void CloseGamut(int) override {}
};
