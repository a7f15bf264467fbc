#pragma once
// The five arrangements of the properties form. Every edition has the same form with the
// same controls and rules; its arrangement only decides which groups of controls show,
// whether the groups stand in a column (the form left of the page) or in a row (the form
// under the page), whether the APPLY button shows, and how many white-ink modes the list
// offers. Hidden controls keep working: Enter still applies, and the rules still run on
// the values they hold.

#include <cstdint>

enum class FormGroup : std::uint32_t {
  kImageInfo = 1u << 0,  // the image's own size, repeat and step (read only)
  kPosition = 1u << 1,   // position and the two centring pictures
  kSize = 1u << 2,
  kRepeat = 1u << 3,
  kStep = 1u << 4,
  kColorway = 1u << 5,
  kRendering = 1u << 6,  // rendering and overlay
  kScreening = 1u << 7,  // raster and curve files
  kTone = 1u << 8,       // gamma, contrast, brightness
  kMask = 1u << 9,       // clip mask and erosion
  kWhiteInk = 1u << 10,
  kPage = 1u << 11,      // printing width, bottom spacing, stretch
  kPrintArea = 1u << 12, // used width and length, rendering intent
  kApply = 1u << 13,
};

struct FormArrangement {
  int templateId;         // the edition's form template
  std::uint32_t shown;    // FormGroup bits
  bool inRow;             // the form lies under the page: groups side by side
  int whiteModes;         // the white-ink modes listed: 6, or only the first 4
  bool shows(FormGroup group) const { return (shown & static_cast<std::uint32_t>(group)) != 0; }
};

// The arrangement of an edition (0, 1, 2, 3, 4, 6; any other takes edition 0's).
const FormArrangement& FormArrangementOf(int edition);
