#pragma once
// Turning a colour code an operator reads off a print back into its colour. Three forms are
// understood:
//   - the five-character code of EncodeColorCode ("W87G7", any letter case);
//   - an Index chip label "0-N" (N = 0..1791: 256 greys, then the six hue-wheel sectors);
//   - a Standard chip label "P-N", "P.M-N", "P.M.K-N", each optionally followed by "/G"
//     (page P = 1..72, refinements M and K = 0..135, chip N = 0..135, gamma G x 100).
// A label decodes to exactly the colour its atlas page prints for that chip.

#include <string_view>

// 1 and the colour in red, green, blue (0..255) when the text is one of the forms above;
// 0 otherwise, the three outputs untouched.
int DecodeColorCode(std::string_view text, int& red, int& green, int& blue);
