// The `hybrid_gamut` table: for each colour of the RGB grid, the colour the calibration's
// own model predicts for it (its separation into inks, the inks' mixed spectrum), beside
// the patch's RGB. Outside colour tools compare it with the measured page.

#include <charconv>
#include <ctime>
#include <map>
#include <string>

#include "calibration/folder/calibration_files.h"
#include "calibration/object/klt_v600.h"
#include "calibration/steps/step_files.h"
#include "calibration/store/calibration_store.h"
#include "foundation/colour/colour_space.h"
#include "foundation/gamut/gamut_file.h"
#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/text_numbers.h"

namespace {

// As printf "%<width>d".
std::string PaddedInt(int value, int width) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string text(digits, end);
  // Pads on the left only; a number wider than `width` is kept whole, so index 12345 at width 3
  // stays "12345".
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// A name from the settings record on a comment line: a line break in it would end the
// comment and start a data line.
std::string OneLine(std::string text) {
  // Each CR or LF becomes a space, so the name keeps its length.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

// Returns 1 when the folder text is saved and 0 on a bad grid size or a failed save; a grid colour
// with no patch is logged and skipped, not treated as a failure.
int KLT_CLASS_V600::WriteHybridGamut(int gridSize) {
  if (gridSize < 2 || gridSize > 64) {
    SetCalibrationError("The hybrid gamut needs a grid size of 2 to 64.");
    return 0;
  }
  ConstDevmodeView head{std::span<const std::uint8_t>(settingsHead)};
  const std::string end = "\r\n";
  std::string text = "!" + end + "!" + end;
  text += "!   GAMUT data for " + OneLine(head.modelName()) + " - " + OneLine(head.calibrationName()) + end;
  text += "!" + end;
  text += "!   Data per Color:  " + PaddedInt(gridSize, 2) + end;
  text += "!   Out of gamut search mode: ray-tracing" + end;
  text += "!" + end;
  text += "!   Creation date: " + gamut::CtimeText(std::time(nullptr)) + end;
  text += "!" + end + "!" + end;

  // The key packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7; try_emplace
  // keeps the first patch of a repeated colour.
  std::map<std::uint32_t, std::array<std::uint8_t, 3>> patchColours;
  for (const PatchRecord& record : calibrationPage.records) {
    if (record.kind() != kPatchColour) continue;
    std::array<std::uint8_t, 3> rgb = record.rgb();
    patchColours.try_emplace((std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2], rgb);
  }

  // index counts every grid point, skipped ones included, so a missing patch leaves a gap in the
  // numbering instead of shifting later rows.
  int index = 0;
  for (int i = 0; i < gridSize; ++i) {
    for (int k = 0; k < gridSize; ++k) {
      for (int l = 0; l < gridSize; ++l, ++index) {
        // Levels are spread from 0 to 255 with integer division: gridSize 3 gives 0, 127 and 255,
        // and gridSize 2 gives just 0 and 255.
        const std::uint32_t red = static_cast<std::uint32_t>(i * 255 / (gridSize - 1));
        const std::uint32_t green = static_cast<std::uint32_t>(k * 255 / (gridSize - 1));
        const std::uint32_t blue = static_cast<std::uint32_t>(l * 255 / (gridSize - 1));
        auto found = patchColours.find((red << 16) | (green << 8) | blue);
        if (found == patchColours.end()) {
          LogPrintf("hybrid gamut of '%s': no patch of the colour %u %u %u\n", name.c_str(), red, green, blue);
          continue;
        }
        // The written colour is the model's prediction: the patch's RGB is separated into inks,
        // and the inks' mixed spectrum is converted to Lab.
        const auto [r, g, b] = found->second;
        std::array<std::uint8_t, kChannelSlots> inks{};
        RgbToInks(r, g, b, inks);
        Spectrum spectrum{};
        InksToSpectrum(inks, spectrum);
        // The Lab values fill the LAB columns; XYZ is only the route to xyY, whose third value is
        // written as the Y column.
        float L = 0, A = 0, B = 0, X = 0, Y = 0, Z = 0, x = 0, y = 0, bigY = 0;
        SpectrumToLab(spectrum, L, A, B);
        LabToXYZ(L, A, B, X, Y, Z);
        XYZToxyY(X, Y, Z, x, y, bigY);
        text += PaddedInt(index, 7) + " RGB " + PaddedInt(r, 3) + " " + PaddedInt(g, 3) + " " + PaddedInt(b, 3) +
                " xyY " + platform::formatFixed(x, 8, 4) + " " + platform::formatFixed(y, 8, 4) + " " +
                platform::formatFixed(bigY, 8, 4) + " LAB" + platform::formatFixed(L, 8, 3) +
                platform::formatFixed(A, 8, 3) + platform::formatFixed(B, 8, 3) + end;
      }
    }
  }
  return calibration_steps::SaveFolderText(*this, calibration_files::kHybridGamut, text) ? 1 : 0;
}
