#pragma once
// The colour properties of one entry of a calibration's colour list: its name and its
// colour, stated as RGB values, a colour code, a hexadecimal RGB text, Lab, LCh or ink
// values. Whatever the operator types is converted through the calibration so that every
// notation and the ink values stay in step. A chart file may be chosen to show the ink
// values the calibration would use for the chart's colour of the same name.
//
// This is the dialog's plain logic: the widget shows `fields` and the outputs, writes the
// operator's typing back into `fields` and calls the operations. OK writes the entry the
// object was given; the caller copies it back into its list.

#include <array>
#include <string>

#include "caltools/colour_search/colour_notation.h"
#include "caltools/dialogs/dialog_services.h"

class KLT_CLASS;
class ColorPatchRecord;

namespace caltools {

inline constexpr int kPropertiesInks = 16;

enum class PropertiesMode : int { kUnset = -1, kRgb = 0, kCode, kHex, kLab, kLch, kInks };

struct ColourPropertiesFields : ColourNotationFields {
  std::string name;
  std::array<std::string, kPropertiesInks> inks;
  std::string chartPath;
  // The ink values of the chart's colour of the entry's name; " " when there is none.
  std::array<std::string, kPropertiesInks> chartInks;
};

struct ColourPropertiesEnabled : ColourNotationEnabled {
  bool inks = false;
  bool labMode = false, lchMode = false;  // the radio buttons
  bool ok = false;
};

class ColourProperties {
 public:
  // `entry` is edited at OK; null edits a new entry that OK cannot store. The calibration
  // (with its colour list) and the services outlive the object.
  ColourProperties(KLT_CLASS& calibration, ColorPatchRecord* entry, DialogServices& services);

  void Open();
  // A radio button; Lab and LCh only from calibration step 4 on.
  void SetInputMode(PropertiesMode mode);
  // Reads the mode's edits and fills every other notation from the resulting colour.
  // False when a code or hexadecimal text cannot be read ("Wrong value!" in its edit,
  // nothing else changed).
  bool Recompute();
  // The name edit changed: OK follows whether the name may be stored, and the chart's ink
  // values follow the name.
  void NameChanged();
  // "Chart ...".
  void ChooseChart();
  // OK: recomputes and writes name, kind, display colour and values into the entry. False
  // (the dialog stays) when the name may not be stored or a text cannot be read.
  bool Accept();

  ColourPropertiesFields fields;

  PropertiesMode mode() const { return mode_; }
  const ColourPropertiesEnabled& enabled() const { return enabled_; }
  bool outOfGamut() const { return outOfGamut_; }
  ColourValues colour() const { return colour_; }  // the swatch
  int inkCount() const;
  std::string inkName(int ink) const;

 private:
  int step() const;
  void ChangeMode(PropertiesMode mode);
  bool NameMayBeStored() const;
  void ShowOriginalUsage();
  std::optional<ColourValues> FindOriginalColour() const;

  KLT_CLASS& calibration_;
  ColorPatchRecord* entry_;
  DialogServices& services_;
  std::string openingName_;
  PropertiesMode mode_ = PropertiesMode::kUnset;
  ColourValues colour_;
  bool outOfGamut_ = false;
  ColourPropertiesEnabled enabled_;
};

}  // namespace caltools
