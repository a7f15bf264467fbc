// The colour search's two longer commands: finding the RGB input that the proof transform
// turns into the wanted colour, and writing a chart of variations around it.

#include <climits>
#include <filesystem>

#include "calibration/object/klt_class.h"
#include "caltools/colour_search/colour_search.h"
#include "foundation/colour/colour_chart_file.h"

namespace caltools {
namespace {

// A squared RGB distance above this is reported as not reachable.
constexpr int kReachableDistance = 300;
// The variation chart: 5 x 5 patches a page on a 340 mm square, 1 mm between chips.
constexpr int kVariationSteps = 2;
constexpr int kVariationStride = 2;
constexpr std::uint16_t kVariationPageSize = 340;

}  // namespace

void ColourSearch::FindProofInput(const std::function<void()>& progress) {
  WaitCursor waiting(services_);
  ColourValues best;
  // The first input is taken before any comparison, so there is always a result.
  int bestDistance = INT_MAX;
  for (int r = 0; r < 256 && bestDistance != 0; ++r) {
    for (int g = 0; g < 256 && bestDistance != 0; ++g) {
      for (int b = 0; b < 256; ++b) {
        std::uint8_t proofRed = 0, proofGreen = 0, proofBlue = 0;
        calibration_.RgbToProofRgb(r, g, b, proofRed, proofGreen, proofBlue);
        const int dr = wanted_.red - proofRed, dg = wanted_.green - proofGreen, db = wanted_.blue - proofBlue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
          best = {r, g, b};
          bestDistance = distance;
          if (distance == 0) break;
        }
      }
    }
    resultText_ = std::to_string(r);
    if (progress) progress();
  }
  const bool far = bestDistance > kReachableDistance;
  resultText_ = "Use this to make colorway using ICC mode.\n" + std::to_string(best.red) + "," +
                std::to_string(best.green) + "," + std::to_string(best.blue) + "  " + (far ? "(Closer RGB)" : "");
  if (far) resultText_ += "\nColor not reachable (" + std::to_string(bestDistance) + ")!";
}

void ColourSearch::CreateVariationChart() {
  FileRequest request;
  request.caption = "Save As";
  request.filter = "Corvane III Color Chart (*.xcd)|*.xcd||";
  request.defaultExtension = ".xcd";
  request.initialName = std::to_string(wanted_.red) + "-" + std::to_string(wanted_.green) + "-" +
                        std::to_string(wanted_.blue) + ".xcd";
  request.overwritePrompt = true;
  const std::optional<std::string> path = services_.ChooseFileToSave(request);
  if (!path) return;

  // An existing chart keeps its record (its reserved bytes and flags); its patches go.
  ColorChartRecord record;
  std::error_code ignored;
  if (std::filesystem::exists(*path, ignored))
    if (platform::Result<ColorChartFile> existing = ReadColorChart(*path)) record = existing->record();
  record.setColumns(5);
  record.setRows(5);
  record.setPageWidth(kVariationPageSize);
  record.setPageHeight(kVariationPageSize);
  record.setFlags((record.flags() & ~colour_chart::kSpacingMask) | colour_chart::kSystemChartFlag | 1);

  platform::Status written;
  {
    WaitCursor waiting(services_);
    std::vector<ColorPatchRecord> patches;
    for (int i = -kVariationSteps; i <= kVariationSteps; ++i)
      for (int j = -kVariationSteps; j <= kVariationSteps; ++j)
        for (int k = -kVariationSteps; k <= kVariationSteps; ++k) {
          int red = wanted_.red + kVariationStride * k;
          int green = wanted_.green + kVariationStride * j;
          int blue = wanted_.blue + kVariationStride * i;
          if (std::min({red, green, blue}) < 0 || std::max({red, green, blue}) > 255) red = green = blue = 255;
          ColorPatchRecord patch;
          patch.setName(std::to_string(patches.size()));
          patch.setKind(colour_chart::kRgbValues);
          patch.setPresent(true);
          patch.setDisplayColour(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                 static_cast<std::uint8_t>(blue));
          patch.setIntValue(0, red);
          patch.setIntValue(1, green);
          patch.setIntValue(2, blue);
          patches.push_back(patch);
        }
    platform::Result<ColorChartFile> chart = ColorChartFile::fromParts(record, std::move(patches));
    written = chart ? WriteColorChart(*path, *chart) : platform::Status(platform::Error{chart.error()});
  }
  if (!written) {
    services_.ShowMessage("The color chart could not be written:\n" + written.error(), "", MessageIcon::kExclamation,
                          MessageButtons::kOk);
    return;
  }
  services_.ShowMessage("Done", "", MessageIcon::kInformation, MessageButtons::kOk);
}

}  // namespace caltools
