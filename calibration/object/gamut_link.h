#pragma once
// What a calibration object needs of the gamut engine: opening a gamut file or the
// built-in "Generic sRGB" profile as a gamut handle, setting a gamut's out-of-gamut search
// option, and closing a handle. The gamut engine lives in the foundation and registers
// itself here; until one is registered a calibration works without a gamut (handle 0).
//
// A calibration closes only the handles it opened itself, so handles that other code
// holds (such as the workstation's default "Generic sRGB") stay open.

#include <string>

class GamutLink {
 public:
  virtual ~GamutLink() = default;
  // A gamut text file, an ICC profile, or (a path without "." naming "Generic sRGB") the
  // built-in sRGB profile; 0 when it cannot be opened.
  virtual int OpenProfileGamut(const std::string& path) = 0;
  // The out-of-gamut search option of a gamut (1 = ray tracing).
  virtual void SetGamutOption(int handle, unsigned char value) = 0;
  virtual void CloseGamut(int handle) = 0;
};

inline constexpr const char* kBuiltInRgbGamut = "Generic sRGB";

// The process's gamut engine, or null. Set once at start-up (and by tests); the link must
// outlive every calibration object that opened a gamut through it.
void SetGamutLink(GamutLink* link);
GamutLink* GetGamutLink();
