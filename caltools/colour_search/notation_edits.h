#pragma once
// The edits of the colour notations the colour dialogs share (RGB, code, hexadecimal, Lab
// and LCh): what is typed goes to the logic's fields, and the fields come back shown with
// the edits that take input enabled.

#include <array>

#include "caltools/colour_search/colour_notation.h"

class QLineEdit;

namespace caltools {

struct NotationEdits {
  QLineEdit *red = nullptr, *green = nullptr, *blue = nullptr, *code = nullptr, *hex = nullptr;
  std::array<QLineEdit*, 3> lab{}, lch{};

  void Take(ColourNotationFields& fields) const;
  void Show(const ColourNotationFields& fields, const ColourNotationEnabled& enabled) const;
};

}  // namespace caltools
