#pragma once
// The colour search: the operator states a wanted colour in one of seven ways (RGB values,
// a colour code, a hexadecimal RGB text, Lab, LCh, ink values, or a name looked up in a
// colour-chart file) or measures it, and sees what the calibration makes of it: the colour
// in every other notation, the ink recipe with each ink's effective percentage in paint
// and in ICC rendering, the two swatches and, for a Lab colour outside the gamut, the
// nearest printable colour with its Delta E. Further commands find the RGB input the
// proof transform turns into the colour, and write a chart of RGB variations around it.
//
// This is the dialog's plain logic: the widget shows `fields` and the outputs, writes the
// operator's typing back into `fields` and calls the operations. Nothing here changes the
// calibration, which the caller keeps open for the object's lifetime.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "caltools/colour_search/colour_notation.h"
#include "caltools/colour_search/spot_instrument.h"
#include "caltools/dialogs/dialog_services.h"

class KLT_CLASS;

namespace caltools {

inline constexpr int kSearchInks = 8;  // ink channels the dialog shows
inline constexpr int kSearchMeasureTimer = 83;
inline constexpr int kSearchMeasureIntervalMs = 300;
// The stored folder of the last chart looked up (section "Settings").
inline constexpr char kColourSearchPathValue[] = "ColorSearchPath";

enum class SearchMode : int { kUnset = -1, kRgb = 0, kCode, kHex, kLab, kLch, kChannels, kName };

// The texts of the dialog's edits.
struct ColourSearchFields : ColourNotationFields {
  std::array<std::string, kSearchInks> channels;
  std::string name;
  std::string chartPath;
};

// Which edits and buttons take input.
struct ColourSearchEnabled : ColourNotationEnabled {
  bool name = false;
  std::array<bool, kSearchInks> channels{};
  bool labMode = false, lchMode = false;  // the radio buttons
  bool proofInput = false;                // "RGB ICC"
};

// The outcome of the last chart lookup, shown as an icon beside the chart's path.
enum class ChartLookup { kNotTried, kFound, kNotFound };

// What a swatch place shows.
struct SearchSwatch {
  enum class Kind { kColour, kNotFoundPattern, kIccNotAvailable, kEmpty } kind = Kind::kEmpty;
  RgbColour colour;
};

// Marks the nearest chip of a colour in the colour atlas window of a kind (1 standard,
// 2 extended), opening the window when it is not open.
using AtlasMarker = std::function<void(int red, int green, int blue, int atlasKind)>;

class ColourSearch {
 public:
  // The calibration and the services outlive the object. The instrument is closed when
  // the object goes. `showInAtlas` is the workstation's atlas window.
  ColourSearch(KLT_CLASS& calibration, DialogServices& services, std::unique_ptr<SpotInstrument> instrument,
               AtlasMarker showInAtlas);
  ~ColourSearch();
  ColourSearch(const ColourSearch&) = delete;
  ColourSearch& operator=(const ColourSearch&) = delete;

  // Opening: RGB mode, the caption, the last chart's path, and the instrument set up and
  // measuring when the calibration is measured (step 4 or later).
  void Open();
  // A radio button: Lab and LCh only from step 4 on (otherwise the mode stays). Evaluates.
  void SetInputMode(SearchMode mode);
  // Reads the mode's edits and fills every other notation, the inks and the result text.
  // An unreadable code or hexadecimal text puts "Wrong value!" in its edit and changes
  // nothing else.
  void Evaluate();
  // Looks the typed name up in the chart file; a found patch switches to its notation.
  void FindChartColour();
  // "Chart ...": chooses the chart file and looks the name up.
  void ChooseChart();
  // A timer tick: the measuring timer takes a reading into Lab.
  void Tick(int timerId);

  // "RGB ICC": the input r, g, b whose proof colour lies nearest to the wanted colour,
  // visiting r from 0 to 255 with g and b inner; stops at an exact hit. `progress` runs
  // after each red value, with the result text showing it.
  void FindProofInput(const std::function<void()>& progress);
  // "Create chart": 125 patches of the wanted colour with each channel moved by -4..+4 in
  // steps of 2 (white where a channel leaves 0..255), written to a chosen file.
  void CreateVariationChart();
  // "Show in Standard Atlas" (1) and "Show in Extended Atlas" (2): the wanted colour's
  // nearest chip marked in the atlas window.
  void ShowInAtlas(int atlasKind);

  ColourSearchFields fields;

  SearchMode mode() const { return mode_; }
  ColourValues wanted() const { return wanted_; }
  const std::string& caption() const { return caption_; }
  const ColourSearchEnabled& enabled() const { return enabled_; }
  // "Color found" / "Color NOT found" after a lookup.
  const std::string& statusText() const { return statusText_; }
  ChartLookup chartLookup() const { return chartLookup_; }
  const std::string& resultText() const { return resultText_; }
  bool outOfGamut() const { return outOfGamut_; }
  const std::string& inkCode(int i) const { return inkCodes_[static_cast<std::size_t>(i)]; }
  const std::string& paintText(int i) const { return paintTexts_[static_cast<std::size_t>(i)]; }
  const std::string& iccText(int i) const { return iccTexts_[static_cast<std::size_t>(i)]; }
  SearchSwatch paintSwatch() const;
  SearchSwatch iccSwatch() const;
  bool measuring() const { return measuring_; }

 private:
  int step() const;
  int inkCount() const;
  bool hasIccTransform() const;
  void UpdateEnabled();
  void FillFromRgb();
  void FillFromLab(float L, float a, float b);
  void FillInkTexts();
  void FillResultText();
  void SetUpInstrument();
  bool LookUpName();

  KLT_CLASS& calibration_;
  DialogServices& services_;
  std::unique_ptr<SpotInstrument> instrument_;
  AtlasMarker showInAtlas_;
  bool instrumentOpen_ = false;
  bool measuring_ = false;

  SearchMode mode_ = SearchMode::kUnset;
  ColourValues wanted_;
  std::array<float, 3> lab_{};
  bool outOfGamut_ = false;
  std::array<std::uint8_t, 16> inks_{};
  std::array<std::uint8_t, 16> iccInks_{};
  RgbColour iccRgb_;

  std::string caption_;
  ColourSearchEnabled enabled_;
  std::string statusText_;
  ChartLookup chartLookup_ = ChartLookup::kNotTried;
  std::string resultText_;
  std::array<std::string, kSearchInks> inkCodes_, paintTexts_, iccTexts_;
};

}  // namespace caltools
