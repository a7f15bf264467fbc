/*
 * Works out, without a window, what a reading-dialog swatch paints. SwatchAppearance picks the
 * frame, fill, stripe pattern and text from the patch's kind and whether it has been measured, and
 * calls the display-colour function only for a measured colour or paper patch. One process-wide
 * flag holds the grey view. SwatchGrey turns a display colour into the luminance that both greys
 * the fill and chooses black or white text. PatchInformationText builds the double-click text
 * through AppendCLocale, so decimal points do not follow the desktop's language.
 */
#include "caltools/swatch/swatch_appearance.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

#include "calibration/colorimetry/reflectance_helpers.h"
#include "foundation/colour/colour_space.h"
#include "foundation/gamut/gamut_mapping.h"
#include "foundation/inks/ink_table.h"

namespace caltools {
namespace {

constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kWhite{255, 255, 255};
// Text on a measured patch turns black above this grey.
constexpr int kDarkTextAbove = 128;

// The process-wide switch behind SwatchGreyView and SetSwatchGreyView: a plain bool with no
// locking, so it belongs to one thread.
bool greyView = false;

// Appends printf-style text formatted in the C locale: the dialogs show "52.30" whatever
// the desktop's language, as the stored numbers read.
void AppendCLocale(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendCLocale(std::string& text, const char* format, ...) {
  // Created once, on the first call, and kept for the life of the process; uselocale switches only
  // the calling thread, which restores its previous locale right after formatting.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const locale_t previous = uselocale(cLocale);
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  uselocale(previous);
  // vsnprintf returns the length the whole text would need, so the append is capped at the 255
  // characters the buffer holds: a return of 300 appends 255, and an empty or failed format
  // appends nothing.
  if (length > 0) text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// Clamps before narrowing so that device values saturate instead of wrapping: -5 becomes 0 and 300
// becomes 255.
std::uint8_t Channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

bool SwatchGreyView() { return greyView; }
void SetSwatchGreyView(bool on) { greyView = on; }

int SwatchGrey(RgbColour colour) {
  // The weighted sum is truncated toward zero: pure red (255, 0, 0) gives 76.5, so its grey is 76.
  return static_cast<int>(0.3 * colour.red + 0.59 * colour.green + 0.11 * colour.blue);
}

bool SwatchStripeIsBlack(int pattern, int x, int y) {
  // The stripe is black where the sum modulo 16 is below 8. Pattern 1 at (0, 0) gives 4, which is
  // black; pattern 2 at (0, 0) gives 8, which is white. Each pattern therefore slides the
  // diagonals by 4 pixels.
  return (x + y + 4 * pattern) % kSwatchStripeSize < kSwatchStripeSize / 2;
}

DisplayColourOf ScreenColourThrough(int screenProfileHandle) {
  // The profile handle is captured by value. Each call converts the patch's spectrum to Lab, maps
  // that Lab through the screen profile to device values, and clamps each channel to 0..255.
  return [screenProfileHandle](const PatchRecord& patch) {
    const Spectrum spectrum = patch.spectrum();
    float L = 0, a = 0, b = 0;
    PatchSpectrumToLab(spectrum, L, a, b);
    int R = 0, G = 0, B = 0;
    GamutLabToDevice(screenProfileHandle, L, a, b, R, G, B);
    return RgbColour{Channel(R), Channel(G), Channel(B)};
  };
}

SwatchLook SwatchAppearance(const SwatchContent& content, bool grey, int frameStep,
                            const DisplayColourOf& displayColour) {
  SwatchLook look;
  const PatchRecord* patch = content.patch;
  if (patch == nullptr) {
    // Without a patch record: a solid fill of the box's own colour when one is set, else the grey
    // hatch; the box stays framed and gets no text.
    look.fill = content.ownColour ? SwatchFill::kSolid : SwatchFill::kHatch;
    look.fillColour = content.ownColour.value_or(kSwatchHatchColour);
    return look;
  }
  // Labels and ink headers become unframed text, colour and paper patches go on below, and any
  // other kind is an empty, unframed cell.
  switch (patch->kind()) {
    case kPatchLabel:
    case kPatchInkHeader:
      look.framed = false;
      look.text = patch->kind() == kPatchLabel ? patch->label() : patch->inkName();
      return look;
    case kPatchColour:
    case kPatchPaper:
      break;
    default:
      look.framed = false;
      return look;
  }
  // Frame step 1 shows pattern 0, step 4 shows pattern 3 and step 5 shows pattern 0 again; step 0
  // keeps the plain black frame.
  if (frameStep > 0) look.stripePattern = (frameStep - 1) % kSwatchStripePatterns;
  if (!patch->measured()) {
    look.fill = SwatchFill::kHatch;
    look.fillColour = kSwatchHatchColour;
    // An unread patch shows the hatch, with the window text only outside the grey view.
    if (!grey) look.text = content.windowText;
    return look;
  }
  // Only measured colour and paper patches reach the display-colour function.
  const RgbColour colour = displayColour(*patch);
  const int g = SwatchGrey(colour);
  look.fill = SwatchFill::kSolid;
  // The grey view paints the luminance as a grey with three equal channels and writes no text.
  if (grey) {
    look.fillColour = {Channel(g), Channel(g), Channel(g)};
    return look;
  }
  look.fillColour = colour;
  look.text = content.boxText;
  // Black text needs a grey strictly above 128, so a grey of exactly 128 still gets white text.
  look.textColour = g > kDarkTextAbove ? kBlack : kWhite;
  return look;
}

std::string PatchInformationText(const PatchRecord& patch, std::span<const std::string> inkNames) {
  std::string text;
  // At most kPatchInkValues inks are listed, however many names are given; with an empty name list
  // the text starts with the Lab part.
  for (std::size_t ink = 0; ink < inkNames.size() && ink < kPatchInkValues; ++ink) {
    const std::string_view code = GetInkCode(inkNames[ink]);
    // %.3s keeps at most three characters of each ink code.
    AppendCLocale(text, "%.3s=%d, ", std::string(code).c_str(), patch.inkValue(ink));
  }
  const Spectrum spectrum = patch.spectrum();
  float L = 0, a = 0, b = 0;
  SpectrumToLab(spectrum, L, a, b);
  AppendCLocale(text, " - Lab: %5.2f %5.2f %5.2f", L, a, b);
  const std::array<std::uint8_t, 3> preview = patch.rgb();
  // The RGB part is the record's own preview colour, not the screen colour the swatch paints.
  AppendCLocale(text, " - RGB: %d %d %d", preview[0], preview[1], preview[2]);
  return text;
}

}  // namespace caltools
