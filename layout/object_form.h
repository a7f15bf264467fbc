#pragma once
// The properties form's logic: what the form beside the page shows for the selected
// object (position, size, repeat, step, colourway, rendering, overlay, raster and curve
// files, tone, clip mask and erosion), the page values it edits (printing width, bottom
// spacing, stretch), the page's white-ink mode, the used print area, and what each
// control does to the object and the page. The Qt widget only mirrors state() and
// forwards the operator's input here, so every rule runs without a display.
//
// Used on the user-interface thread only. Geometry reaches an object through
// SetPlacement (under the object's lock); the other settings are plain writes followed by
// a reload request that the image loader picks up.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/object_form_arrangements.h"
#include "layout/object_form_files.h"

class LayoutObject;
class LayoutView;
struct PlacementRequest;

// What the form reads of the current calibration. The page layout stands beneath the
// calibrations, so the host fills this from its calibration.
struct FormCalibration {
  int whiteChannels = 0;
  int engravingChannels = 0;
  std::vector<std::string> renderingNames;  // "Paint", then what the calibration offers
  std::vector<std::string> overlayNames;    // "RGB", then what the calibration offers
  bool renderingChoice = false;             // the calibration lets the operator choose
  bool hasIntent = false;                   // it renders through an ICC profile
  int intent = 0;                           // 0 perceptual .. 3 absolute colorimetric
};

// What the form asks of the rest of the workstation.
class ObjectFormHost {
 public:
  virtual ~ObjectFormHost() = default;
  virtual FormCalibration calibration() const = 0;
  // The page's white-ink mode (0..5) goes into the current calibration, if any.
  virtual void storeWhiteMode(int mode) = 0;
  virtual int driverCaps(int mask) const = 0;
  virtual double mediaWidth() const = 0;
  virtual double mediaLength() const = 0;
  // The operator's measuring unit (form_lengths).
  virtual int unit() const = 0;
  virtual bool askYesNo(std::string_view question) = 0;
  // The rendering the operator chose last, for the next imported image.
  virtual void storeLastRenderingMode(int mode) = 0;
  // An object asked for its preview again (RequestReload said so).
  virtual void wakeImageLoader() = 0;
  // The page's model changed (objects, size, zoom, paper): the view shows it again.
  virtual void redrawPage() = 0;
};

// The form's texts, in the order of the form. The editable ones come first, in the order
// of their change bits (kX 0x1 .. kStretchY 0x800).
enum class FormText : int {
  kX,
  kY,
  kWidth,
  kHeight,
  kRepeatWidth,
  kRepeatHeight,
  kStepX,
  kStepY,
  kPageWidth,
  kBottomSpace,
  kStretchX,
  kStretchY,
  kName,
  kImageWidth,
  kImageHeight,
  kImageRepeatWidth,
  kImageRepeatHeight,
  kImageStepX,
  kImageStepY,
  kUsedWidth,
  kUsedLength,
  kIntent,
  kCount,
};
inline constexpr int kFormTextCount = static_cast<int>(FormText::kCount);
inline constexpr int kFormEditCount = static_cast<int>(FormText::kName);

enum class FormChoice : int { kColorway, kRendering, kOverlay, kRaster, kCurve, kClipMask, kErosion, kWhiteInk, kCount };
inline constexpr int kFormChoiceCount = static_cast<int>(FormChoice::kCount);

enum class FormTone : int { kGamma, kContrast, kBrightness, kCount };
inline constexpr int kFormToneCount = static_cast<int>(FormTone::kCount);

struct FormFieldState {
  std::string text;
  bool enabled = true;
};

struct FormChoiceState {
  std::vector<std::string> items;
  int selection = -1;  // -1: none
  bool enabled = true;
};

struct FormToneState {
  int position = 0;
  std::string text;
  bool enabled = false;
};

// The slider's own range; the value kept is narrower for gamma (FormToneLimit).
struct FormToneRange {
  int minimum, maximum;
};
FormToneRange FormToneSliderRange(FormTone tone);
FormToneRange FormToneLimit(FormTone tone);

struct ObjectFormState {
  std::array<FormFieldState, kFormTextCount> texts{};
  std::array<FormChoiceState, kFormChoiceCount> choices{};
  std::array<FormToneState, kFormToneCount> tones{};
  std::string colorwayLabel = "Colorway:";  // "Layer:" or "Color:" in engraving mode
  bool whiteLabelsEnabled = false;           // the white-ink, clip mask and erosion labels
  bool centreEnabled = false;                // the two centring pictures

  FormFieldState& text(FormText id) { return texts[static_cast<std::size_t>(id)]; }
  const FormFieldState& text(FormText id) const { return texts[static_cast<std::size_t>(id)]; }
  FormChoiceState& choice(FormChoice id) { return choices[static_cast<std::size_t>(id)]; }
  const FormChoiceState& choice(FormChoice id) const { return choices[static_cast<std::size_t>(id)]; }
  FormToneState& tone(FormTone id) { return tones[static_cast<std::size_t>(id)]; }
  const FormToneState& tone(FormTone id) const { return tones[static_cast<std::size_t>(id)]; }
};

inline constexpr std::string_view kRoundRepeatQuestion = "To round off to closest repeat?";
inline constexpr std::string_view kWhiteInkModes[] = {"Unused",         "White matte",    "White shaded",
                                                       "White & colors", "Matte & colors", "Shaded & colors"};
inline constexpr std::string_view kIntentNames[] = {"Perceptual", "Relative colorimetric", "Saturation",
                                                     "Absolute colorimetric"};
// Driver capabilities the form asks for.
inline constexpr int kCapsRepeatLimit = 512;   // the printer cannot repeat beyond repeatLimitMm
inline constexpr int kCapsRepeatHeight = 64;   // the printer repeats down the page
// The smallest printing width the form takes.
inline constexpr double kMinPageWidth = 100;
// The largest position the form takes, in millimetres.
inline constexpr double kMaxPosition = 1'800'000'000;

class ObjectForm {
 public:
  // The page and the host outlive the form. The file lists are those offered in "Raster:"
  // and "Curve:" (each after an empty "none" item).
  ObjectForm(LayoutView& page, ObjectFormHost& host, int edition, FormFileLists files);

  const ObjectFormState& state() const { return state_; }
  const FormArrangement& arrangement() const { return arrangement_; }
  const FormFileLists& files() const { return files_; }
  // Bits of the edits typed since the form was last refreshed (kX 0x1 .. kStretchY 0x800).
  std::uint32_t changeFlags() const { return changed_; }

  // The form's first showing: page width, zero bottom spacing and stretch, the white-ink
  // mode, and no object.
  void InitialUpdate();

  // Refills and enables every control for the object (null: none).
  void UpdateForm(LayoutObject* object);
  // The object's position while it is dragged.
  void ShowPosition(const LayoutObject& object);
  // The used print area of the whole layout, and the page length that holds it.
  void UpdatePageExtents();
  // The current calibration or printer changed: engraving mode, white-ink mode and paper.
  void UpdateWhiteManagement();
  // Selects the colourway list's entry (a colourway command chose it).
  void SelectColorway(int index);

  // The operator typed in an edit field: its text and its change bit. Read-only texts
  // are not edited.
  void EditText(FormText field, std::string text);
  // APPLY (or Enter in any field): the typed page values and the typed geometry of the
  // object or objects selected.
  void Apply();
  // A list's entry chosen by the operator.
  void Choose(FormChoice choice, int index);
  // A slider moved to a value; while its thumb is tracked the preview is not rebuilt.
  void SetTone(FormTone tone, int value, bool tracking);
  // The centring pictures: across the page, down the page.
  void CentreAcross();
  void CentreDown();

 private:
  // The objects a change applies to: every selected one of a multiple selection, else
  // the selected object.
  std::vector<LayoutObject*> workedOn() const;
  void fillObject(LayoutObject& object, const FormCalibration& calibration, bool& renderingAllowed);
  void clearObjectGroups();
  void fillColorway(LayoutObject* object, bool engraving);
  void fillTones(const LayoutObject& object, bool enabled);
  void applyObject(LayoutObject& object, const std::array<std::string, kFormEditCount>& typed, std::uint32_t bits);
  void place(LayoutObject& object, const PlacementRequest* request);
  void reload(LayoutObject& object);
  void whiteInkChanged(int mode);
  void writeLength(FormText field, double millimetres);

  LayoutView& page_;
  ObjectFormHost& host_;
  int edition_;
  const FormArrangement& arrangement_;
  FormFileLists files_;
  ObjectFormState state_;
  std::uint32_t changed_ = 0;
};
