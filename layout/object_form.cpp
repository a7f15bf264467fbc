/*
 * Holds the object form's state for the widget: page width, bottom spacing and stretch, and for
 * the selected object its place, sizes, repeat, step, colourway, tone sliders and the rendering,
 * overlay, screening, clip mask, erosion and white ink lists. UpdateForm copies the page and the
 * selected object into state_, also correcting object fields the form cannot show, such as
 * rendering and overlay. EditText only stores typed text and sets a changed bit; Apply later reads
 * the stored texts back into the page and each worked-on object through a PlacementRequest and
 * SetPlacement, and clears nothing itself until UpdateForm resets the bits. List choices and
 * sliders write to the object at once and ask the host to reload or redraw; the host also supplies
 * the unit, the calibration, driver capabilities and yes/no questions.
 */
#include "layout/object_form.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "layout/layout_object.h"
#include "layout/layout_view.h"
#include "layout/object_form_lengths.h"
#include "platform/text_numbers.h"

namespace {

using form_lengths::LeadingNumber;
using form_lengths::ReadLength;
using form_lengths::WriteLength;

// An object's rendering is an index into these names, and the calibration's rendering list is
// matched against them by name, ignoring case.
constexpr std::string_view kRenderingNames[] = {"Paint", "Photo", "ICC"};
constexpr std::string_view kOverlayNames[] = {"Spectrum", "RGB"};
// The index of "RGB" in kOverlayNames, the overlay an object falls back to.
constexpr int kOverlayRgb = 1;
constexpr std::size_t kMaxBandColourItems = 64;
// Images of more spot channels than this get no screening file.
constexpr std::size_t kMaxScreenedChannels = 18;
// An isolated text's name shows whole below this many characters, else cut to 16 and " ...".
constexpr std::size_t kWholeTextName = 15;
constexpr std::size_t kCutTextName = 16;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Each byte is cast to unsigned char before tolower, since tolower on a negative char value is
  // undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int IndexOf(const std::vector<std::string>& items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (SameIgnoringCase(items[i], name)) return static_cast<int>(i);
  // -1 when no item matches, which the callers store as no selection.
  return -1;
}

// The first `count` characters of a UTF-8 text (a character never cut in two).
std::string_view FirstCharacters(std::string_view text, std::size_t count, std::size_t& characters) {
  // characters reports how many were taken, fewer than count when the text runs out first.
  characters = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    if (characters == count) break;
    // Each step takes one lead byte and then every following continuation byte (10xxxxxx), so a
    // multi-byte character counts once.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++characters;
  }
  return text.substr(0, end);
}

// What the form names an object by.
std::string ObjectName(const LayoutObject& object) {
  if (!object.imagePath.empty()) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
    // becomes the name.
    std::string name(object.imagePath.substr(object.imagePath.find_last_of("\\/") + 1));
    // A chart page is named by its page number counted from 1, then the file name.
    if (!object.chartPatches.empty()) return std::to_string(object.chartPage + 1) + " - " + name;
    return name;
  }
  if (object.kind == ObjectKind::kText) {
    const std::string_view text = object.textData ? std::string_view(object.textData->text) : std::string_view();
    std::size_t characters = 0;
    FirstCharacters(text, kWholeTextName, characters);
    // A text under 15 characters shows whole; a text of 20 characters shows its first 16 followed
    // by " ...".
    if (characters < kWholeTextName) return std::string(text);
    return std::string(FirstCharacters(text, kCutTextName, characters)) + " ...";
  }
  // Any other object without an image path is named as an atlas.
  return "Atlas " + object.atlasName;
}

bool IsAtlasKind(ObjectKind kind) {
  return kind == ObjectKind::kAtlasPage || kind == ObjectKind::kSquarePage || kind == ObjectKind::kSaturationPage;
}

std::string GammaText(int gamma) {
  // Positive steps add 0.2 each and negative steps take 0.05 each: 5 shows "2.00", 0 shows "1.00"
  // and -10 shows "0.50".
  return platform::formatFixed(gamma > 0 ? gamma * 0.2 + 1 : gamma * 0.05 + 1, 2);
}

// Positive values get a "+", so 3 shows "+3", 0 shows "0" and -2 shows "-2".
std::string SignedText(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

// The object's value that a slider sets.
int LayoutObject::*ToneField(FormTone tone) {
  // Returning a member pointer lets fillTones and SetTone read and write the same field through
  // one switch; any tone that is neither gamma nor contrast maps to brightness.
  switch (tone) {
    case FormTone::kGamma:
      return &LayoutObject::gamma;
    case FormTone::kContrast:
      return &LayoutObject::contrast;
    default:
      return &LayoutObject::brightness;
  }
}

std::string ToneText(FormTone tone, int value) { return tone == FormTone::kGamma ? GammaText(value) : SignedText(value); }

}  // namespace

FormToneRange FormToneSliderRange(FormTone tone) {
  switch (tone) {
    case FormTone::kGamma:
      return {-25, 25};
    case FormTone::kContrast:
      return {-20, 20};
    default:
      return {-10, 10};
  }
}

FormToneRange FormToneLimit(FormTone tone) {
  // The gamma slider spans -25..25 but kept values stop at -19..19; at -19 the factor is 0.05,
  // while -20 would make it 0.
  return tone == FormTone::kGamma ? FormToneRange{-19, 19} : FormToneSliderRange(tone);
}

ObjectForm::ObjectForm(LayoutView& page, ObjectFormHost& host, int edition, FormFileLists files)
    : page_(page), host_(host), edition_(edition), arrangement_(FormArrangementOf(edition)), files_(std::move(files)) {
  auto& raster = state_.choice(FormChoice::kRaster).items;
  // The raster and curve lists start with an empty entry, so list index 0 means no file and index
  // i + 1 is file i; fillObject and Choose both rely on this shift.
  raster.push_back("");
  for (const FormFileChoice& file : files_.rasters) raster.push_back(file.name);
  auto& curve = state_.choice(FormChoice::kCurve).items;
  curve.push_back("");
  for (const FormFileChoice& file : files_.curves) curve.push_back(file.name);
  state_.choice(FormChoice::kClipMask).items = {"None", "Use alpha", "Create mask"};
  // Items "0" to "8", so a list index equals the erosion value stored on the object.
  for (int erosion = 0; erosion <= 8; ++erosion) state_.choice(FormChoice::kErosion).items.push_back(std::to_string(erosion));
  // Only the first whiteModes names are offered, and the chosen list index is stored as the page's
  // white management mode.
  for (int mode = 0; mode < arrangement_.whiteModes; ++mode)
    state_.choice(FormChoice::kWhiteInk).items.emplace_back(kWhiteInkModes[mode]);
}

void ObjectForm::InitialUpdate() {
  writeLength(FormText::kPageWidth, page_.PageWidth);
  state_.text(FormText::kBottomSpace).text = "0";
  state_.text(FormText::kStretchX).text = "0";
  state_.text(FormText::kStretchY).text = "0";
  // UpdateWhiteManagement runs before UpdateForm because it sets EngravingMode, which fillObject
  // and fillColorway read.
  UpdateWhiteManagement();
  UpdateForm(nullptr);
}

void ObjectForm::writeLength(FormText field, double millimetres) {
  state_.text(field).text = WriteLength(millimetres, host_.unit());
}

std::vector<LayoutObject*> ObjectForm::workedOn() const {
  LayoutObject* selected = page_.SelectedObject();
  // Without a selected object nothing is worked on, even in a multiple selection.
  if (selected == nullptr) return {};
  // With multiple selection off only the selected object is worked on; otherwise every object
  // flagged selected, in page order.
  if (page_.MultiSelect == 0) return {selected};
  std::vector<LayoutObject*> objects;
  for (int i = 0; i < page_.ObjectCount(); ++i)
    if (page_.Object(i)->selected) objects.push_back(page_.Object(i));
  return objects;
}

// --- Refresh ------------------------------------------------------------------------------

void ObjectForm::UpdateForm(LayoutObject* object) {
  const FormCalibration calibration = host_.calibration();
  FormChoiceState& rendering = state_.choice(FormChoice::kRendering);
  FormChoiceState& overlay = state_.choice(FormChoice::kOverlay);
  rendering.items = calibration.renderingNames;
  rendering.selection = -1;
  overlay.items = calibration.overlayNames;
  overlay.selection = -1;
  // A list of fewer than two entries offers no real choice, so rendering and overlay start
  // disabled; fillObject can only narrow renderingAllowed further.
  bool renderingAllowed = rendering.items.size() >= 2;
  overlay.enabled = overlay.items.size() >= 2;

  // Bottom spacing is a length like any other, and stretch a percentage: each is shown as
  // Apply reads it, so applying twice changes nothing.
  writeLength(FormText::kBottomSpace, page_.BottomSpace);
  state_.text(FormText::kStretchX).text = platform::formatFixed(page_.StretchX, 2);
  state_.text(FormText::kStretchY).text = platform::formatFixed(page_.StretchY, 2);

  if (object != nullptr) {
    fillObject(*object, calibration, renderingAllowed);
  } else {
    writeLength(FormText::kPageWidth, page_.PageWidth);
    // With no object, every object list loses its selection and is disabled, and the object's text
    // groups are cleared.
    renderingAllowed = false;
    for (FormChoice choice : {FormChoice::kRendering, FormChoice::kClipMask, FormChoice::kErosion, FormChoice::kOverlay,
                              FormChoice::kRaster, FormChoice::kCurve}) {
      state_.choice(choice).selection = -1;
      state_.choice(choice).enabled = false;
    }
    clearObjectGroups();
  }

  rendering.enabled = renderingAllowed;
  // The intent is shown only when the calibration has one in 0..3; otherwise the field is empty.
  state_.text(FormText::kIntent).text =
      calibration.hasIntent && calibration.intent >= 0 && calibration.intent <= 3 ? std::string(kIntentNames[calibration.intent]) : "";
  UpdatePageExtents();
  // The changed bits are cleared last, so the texts just written count as untyped for the next
  // Apply.
  changed_ = 0;
}

void ObjectForm::clearObjectGroups() {
  for (FormText field : {FormText::kName, FormText::kX, FormText::kY, FormText::kImageWidth, FormText::kImageHeight,
                         FormText::kWidth, FormText::kHeight, FormText::kImageRepeatWidth, FormText::kImageRepeatHeight,
                         FormText::kRepeatWidth, FormText::kRepeatHeight, FormText::kImageStepX, FormText::kImageStepY,
                         FormText::kStepX, FormText::kStepY}) {
    state_.text(field).text.clear();
    state_.text(field).enabled = false;
  }
  state_.centreEnabled = false;
  // Passing no object resets the colourway list, its label and its enabled state.
  fillColorway(nullptr, false);
  for (FormToneState& tone : state_.tones) tone.enabled = false;
}

void ObjectForm::fillObject(LayoutObject& object, const FormCalibration& calibration, bool& renderingAllowed) {
  const bool engraving = page_.EngravingMode;
  const bool hasColorways = !object.colorwayNames.empty();
  const std::size_t channels = object.channelNames.size();
  FormChoiceState& overlay = state_.choice(FormChoice::kOverlay);
  FormChoiceState& raster = state_.choice(FormChoice::kRaster);
  FormChoiceState& curve = state_.choice(FormChoice::kCurve);

  // Rendering, overlay and screening.
  if (hasColorways) object.rendering = 0;
  // Screening is allowed in engraving mode for any image type but 3, and otherwise only for 1 to
  // 18 channels with rendering 0.
  const bool rasterAllowed =
      engraving ? object.imageType != 3 : channels >= 1 && channels <= kMaxScreenedChannels && object.rendering == 0;
  // In engraving mode, or for an object without channels or colourways, the overlay is disabled
  // and the object is set to RGB.
  if (engraving || channels == 0 || !hasColorways) {
    overlay.enabled = false;
    object.overlay = kOverlayRgb;
  }
  raster.enabled = rasterAllowed;
  curve.enabled = rasterAllowed && !engraving;
  auto fileSelection = [](const std::vector<FormFileChoice>& list, const std::string& path) {
    // An empty path selects entry 0 (none), a listed file its index plus 1, and an unlisted path
    // -1 so nothing is shown.
    if (path.empty()) return 0;
    const int found = FindFormFile(list, path);
    return found < 0 ? -1 : found + 1;
  };
  raster.selection = fileSelection(files_.rasters, object.raster);
  curve.selection = fileSelection(files_.curves, object.curve);
  for (FormChoice choice : {FormChoice::kClipMask, FormChoice::kErosion}) {
    // Clip mask and erosion can be chosen only when the calibration has white channels.
    state_.choice(choice).enabled = calibration.whiteChannels > 0;
  }
  state_.choice(FormChoice::kClipMask).selection = object.clipMask;
  state_.choice(FormChoice::kErosion).selection = object.erosion;

  // What the kind shows: pages and charts only their place and size.
  bool tileGroups = false;
  if (IsAtlasKind(object.kind)) {
    overlay.enabled = false;
    const bool proofedLabels =
        object.atlasPage && (object.atlasPage->codeFormat == 5 || object.atlasPage->secondCodeFormat == 6);
    renderingAllowed = renderingAllowed && calibration.renderingChoice && !proofedLabels;
  } else if (object.kind == ObjectKind::kChartPage) {
    object.rendering = 0;
    renderingAllowed = false;
    overlay.enabled = false;
  } else {
    tileGroups = true;
    renderingAllowed = renderingAllowed && calibration.renderingChoice;
  }
  // A screening file or engraving mode forces rendering 0 and disables the choice whatever the
  // kind, overriding what the branches above allowed.
  if (!object.raster.empty() || engraving) {
    object.rendering = 0;
    renderingAllowed = false;
  }
  const bool slidersEnabled = !hasColorways;

  // Position and size.
  writeLength(FormText::kX, object.x);
  writeLength(FormText::kY, object.y);
  state_.text(FormText::kX).enabled = state_.text(FormText::kY).enabled = true;
  state_.centreEnabled = true;
  state_.text(FormText::kName).text = ObjectName(object);
  for (FormText shown : {FormText::kName, FormText::kImageWidth, FormText::kImageHeight, FormText::kImageRepeatWidth,
                         FormText::kImageRepeatHeight, FormText::kImageStepX, FormText::kImageStepY})
    state_.text(shown).enabled = true;
  writeLength(FormText::kImageWidth, object.imageWidthMm);
  writeLength(FormText::kImageHeight, object.imageHeightMm);
  writeLength(FormText::kWidth, object.width);
  writeLength(FormText::kHeight, object.height);
  state_.text(FormText::kWidth).enabled = state_.text(FormText::kHeight).enabled = true;

  // Repeat, step and colourway belong to tiles.
  if (tileGroups) {
    writeLength(FormText::kImageRepeatWidth, object.imageRepeatWidthMm);
    writeLength(FormText::kImageRepeatHeight, object.imageRepeatHeightMm);
    writeLength(FormText::kRepeatWidth, object.repeatWidth);
    // With the driver's repeat limit capability and a nonzero limit, a longer repeat height is cut
    // on the object itself, not only in the form: a limit of 500 with a repeat of 800 stores 500.
    if (host_.driverCaps(kCapsRepeatLimit) != 0 && object.repeatLimitMm != 0 && object.repeatLimitMm < object.repeatHeight)
      object.repeatHeight = object.repeatLimitMm;
    writeLength(FormText::kRepeatHeight, object.repeatHeight);
    state_.text(FormText::kRepeatWidth).enabled = true;
    // Repeat height stays editable unless the object has driverCapsBit64 set and the driver lacks
    // the repeat height capability.
    state_.text(FormText::kRepeatHeight).enabled =
        !(object.driverCapsBit64 != 0 && host_.driverCaps(kCapsRepeatHeight) == 0);
    writeLength(FormText::kImageStepX, object.imageStepXMm);
    writeLength(FormText::kImageStepY, object.imageStepYMm);
    writeLength(FormText::kStepX, object.stepX);
    writeLength(FormText::kStepY, object.stepY);
    state_.text(FormText::kStepX).enabled = state_.text(FormText::kStepY).enabled = true;
    fillColorway(&object, engraving);
  } else {
    for (FormText field : {FormText::kImageRepeatWidth, FormText::kImageRepeatHeight, FormText::kRepeatWidth,
                           FormText::kRepeatHeight, FormText::kImageStepX, FormText::kImageStepY, FormText::kStepX,
                           FormText::kStepY}) {
      state_.text(field).text.clear();
      state_.text(field).enabled = false;
    }
    fillColorway(nullptr, engraving);
  }
  // Tone sliders are disabled for objects with colourways, but still show their values.
  fillTones(object, slidersEnabled);

  // The rendering and overlay the object has, when the calibration offers them.
  FormChoiceState& rendering = state_.choice(FormChoice::kRendering);
  // A rendering the calibration does not offer, or an index beyond the names, resets the object to
  // the first name and selects it, which is -1 if the list lacks it too.
  rendering.selection = object.rendering < std::size(kRenderingNames)
                            ? IndexOf(rendering.items, kRenderingNames[object.rendering])
                            : -1;
  if (rendering.selection < 0) {
    object.rendering = 0;
    rendering.selection = IndexOf(rendering.items, kRenderingNames[0]);
  }
  overlay.selection = object.overlay < std::size(kOverlayNames) ? IndexOf(overlay.items, kOverlayNames[object.overlay]) : -1;
  if (overlay.selection < 0) {
    object.overlay = kOverlayRgb;
    overlay.selection = IndexOf(overlay.items, kOverlayNames[kOverlayRgb]);
  }
  // An object without channels shows no overlay selection even though it was set to RGB above.
  if (channels == 0) overlay.selection = -1;
  if (hasColorways) renderingAllowed = false;

  // A multiple selection: what differs between the objects cannot be set for all at once.
  if (page_.MultiSelect != 0) {
    // allColorways starts true, so the colourway list is enabled only when every worked-on object
    // has colourways, while rendering is disabled when any one has them.
    bool anyColorways = false, allColorways = true;
    for (LayoutObject* member : workedOn()) {
      anyColorways = anyColorways || !member->colorwayNames.empty();
      allColorways = allColorways && !member->colorwayNames.empty();
    }
    if (anyColorways) renderingAllowed = false;
    state_.choice(FormChoice::kColorway).enabled = allColorways;
    // Position, step and centring are per object, so they are disabled for a multiple selection,
    // overriding what fillObject enabled.
    overlay.enabled = false;
    for (FormText field : {FormText::kX, FormText::kY, FormText::kStepX, FormText::kStepY})
      state_.text(field).enabled = false;
    state_.centreEnabled = false;
  }
}

void ObjectForm::fillColorway(LayoutObject* object, bool engraving) {
  FormChoiceState& colorway = state_.choice(FormChoice::kColorway);
  colorway.items.clear();
  colorway.selection = -1;
  if (object == nullptr) {
    state_.colorwayLabel = "Colorway:";
    colorway.enabled = false;
    return;
  }
  if (engraving) {
    colorway.enabled = true;
    // In engraving mode type 7 lists the channel names from the second one on as layers, type 3
    // lists up to 64 numbered colours, and any other type disables the list and resets the layer
    // to 0.
    if (object->imageType == 7) {
      state_.colorwayLabel = "Layer:";
      for (std::size_t i = 1; i < object->channelNames.size(); ++i) colorway.items.push_back(object->channelNames[i]);
    } else if (object->imageType == 3) {
      state_.colorwayLabel = "Color:";
      const std::size_t count = std::min(object->bandColors.size(), kMaxBandColourItems);
      for (std::size_t i = 1; i <= count; ++i) colorway.items.push_back("Color #" + std::to_string(i));
    } else {
      colorway.enabled = false;
      object->layer = 0;
    }
    // The stored layer is a list index; one out of range shows no selection and leaves the
    // object's layer as it was.
    colorway.selection = object->layer >= 0 && object->layer < static_cast<int>(colorway.items.size()) ? object->layer : -1;
    return;
  }
  state_.colorwayLabel = "Colorway:";
  for (const std::string& name : object->colorwayNames) {
    // The names stop at the first empty one, so any names after it never appear in the list.
    if (name.empty()) break;
    colorway.items.push_back(name);
  }
  colorway.enabled = !colorway.items.empty();
  colorway.selection =
      object->colorway >= 0 && object->colorway < static_cast<int>(colorway.items.size()) ? object->colorway : -1;
}

void ObjectForm::fillTones(const LayoutObject& object, bool enabled) {
  for (int i = 0; i < kFormToneCount; ++i) {
    const auto tone = static_cast<FormTone>(i);
    FormToneState& state = state_.tone(tone);
    state.enabled = enabled;
    // The slider position is the object's stored value, read through the member pointer for that
    // tone.
    state.position = object.*ToneField(tone);
    state.text = ToneText(tone, state.position);
  }
}

void ObjectForm::ShowPosition(const LayoutObject& object) {
  writeLength(FormText::kX, object.x);
  writeLength(FormText::kY, object.y);
}

void ObjectForm::UpdatePageExtents() {
  double length = 0, area = 0;
  // The used width and length are the furthest right and bottom edges over all objects, using
  // their total sizes.
  for (int i = 0; i < page_.ObjectCount(); ++i) {
    const LayoutObject& object = *page_.Object(i);
    length = std::max(length, object.y + object.totalHeight);
    area = std::max(area, object.x + object.totalWidth);
  }
  page_.LayoutLength = length;
  page_.LayoutArea = area;
  state_.text(FormText::kUsedWidth).text = form_lengths::WriteUsedWidth(area, host_.unit());
  state_.text(FormText::kUsedLength).text = form_lengths::WriteUsedLength(length, host_.unit());
  state_.text(FormText::kUsedWidth).enabled = state_.text(FormText::kUsedLength).enabled = true;

  // The page is never shorter than the media length, and it is redrawn only when its length
  // actually changed.
  const double pageLength = std::max(length, host_.mediaLength());
  const bool lengthChanged = pageLength != page_.PageLength;
  page_.PageLength = pageLength;
  page_.ScrollToPosition(-1, -1);
  if (lengthChanged) host_.redrawPage();
}

// --- White ink ------------------------------------------------------------------------------

void ObjectForm::UpdateWhiteManagement() {
  const FormCalibration calibration = host_.calibration();
  const bool whiteAllowed = calibration.whiteChannels > 0;
  // Engraving mode follows the calibration's engravingChannels, and white management is forced to
  // 0 when it has no white channels.
  page_.EngravingMode = calibration.engravingChannels > 0;
  if (!whiteAllowed) page_.WhiteManagement = 0;
  if (page_.EngravingMode) {
    // Paper is (80, 80, 120) in engraving mode, black under white management and white otherwise.
    page_.SetPaperColour(80, 80, 120);
  } else if (page_.WhiteManagement != 0) {
    page_.SetPaperColour(0, 0, 0);
  } else {
    page_.SetPaperColour(255, 255, 255);
  }
  FormChoiceState& white = state_.choice(FormChoice::kWhiteInk);
  const int shown = white.selection;
  const int mode = page_.WhiteManagement;
  white.selection = mode >= 0 && mode < static_cast<int>(white.items.size()) ? mode : -1;
  white.enabled = whiteAllowed;
  state_.whiteLabelsEnabled = whiteAllowed;
  // whiteInkChanged runs only outside engraving mode and only when the shown selection moves; when
  // it calls back here the selection already equals the mode, so the recursion stops after one
  // round. A calibration that loses its white channels moves the selection to 0 and so reloads
  // every object.
  if (!page_.EngravingMode && white.selection != shown) whiteInkChanged(mode);
}

void ObjectForm::whiteInkChanged(int mode) {
  page_.WhiteManagement = mode;
  UpdateWhiteManagement();
  // The mode is stored after UpdateWhiteManagement, so a mode the calibration refuses is stored as
  // 0.
  host_.storeWhiteMode(page_.WhiteManagement);
  UpdateForm(page_.SelectedObject());
  host_.redrawPage();
  // Every object is reloaded, not only the selected ones, since the paper and white mode affect
  // all previews.
  for (int i = 0; i < page_.ObjectCount(); ++i) reload(*page_.Object(i));
}

void ObjectForm::SelectColorway(int index) {
  FormChoiceState& colorway = state_.choice(FormChoice::kColorway);
  // An out-of-range index clears the selection; the object itself is changed only through Choose.
  colorway.selection = index >= 0 && index < static_cast<int>(colorway.items.size()) ? index : -1;
}

// --- Typed values ---------------------------------------------------------------------------

void ObjectForm::EditText(FormText field, std::string text) {
  const int index = static_cast<int>(field);
  // An out-of-range field is ignored; the field's number is its bit in the 32-bit changed_, so
  // only fields numbered below 32 can be recorded.
  if (index < 0 || index >= kFormEditCount) return;
  state_.text(field).text = std::move(text);
  changed_ |= 1u << index;
}

namespace {
constexpr std::uint32_t Bit(FormText field) { return 1u << static_cast<int>(field); }
}  // namespace

void ObjectForm::Apply() {
  // The typed texts and their bits as they stand now: refreshing the form for the first
  // object worked on must not change what the next one reads.
  const std::uint32_t bits = changed_;
  std::array<std::string, kFormEditCount> typed;
  for (int i = 0; i < kFormEditCount; ++i) typed[static_cast<std::size_t>(i)] = state_.texts[static_cast<std::size_t>(i)].text;
  auto text = [&typed](FormText field) -> const std::string& { return typed[static_cast<std::size_t>(field)]; };
  const int unit = host_.unit();

  if (bits & Bit(FormText::kPageWidth)) {
    // "*2" and "50%" take the current width as their base.
    const double wanted = ReadLength(text(FormText::kPageWidth), page_.PageWidth, unit);
    // The width is capped at the media width and then raised to kMinPageWidth, so the minimum wins
    // when the media is narrower.
    page_.PageWidth = std::max(std::min(wanted, host_.mediaWidth()), kMinPageWidth);
    page_.RecalcZoom();
    host_.redrawPage();
    writeLength(FormText::kPageWidth, page_.PageWidth);
  }
  if (bits & Bit(FormText::kBottomSpace)) {
    // A negative spacing becomes 0; relative entries take the current spacing as their base.
    page_.BottomSpace = std::max(0.0, ReadLength(text(FormText::kBottomSpace), page_.BottomSpace, unit));
    writeLength(FormText::kBottomSpace, page_.BottomSpace);
  }
  if (bits & Bit(FormText::kStretchX)) {
    // Stretch is read as a plain leading number with no unit and shown back with two decimals.
    page_.StretchX = LeadingNumber(text(FormText::kStretchX));
    state_.text(FormText::kStretchX).text = platform::formatFixed(page_.StretchX, 2);
  }
  if (bits & Bit(FormText::kStretchY)) {
    page_.StretchY = LeadingNumber(text(FormText::kStretchY));
    state_.text(FormText::kStretchY).text = platform::formatFixed(page_.StretchY, 2);
  }

  const std::vector<LayoutObject*> objects = workedOn();
  // With no worked-on objects only the page fields are applied and the form is not refreshed here.
  if (objects.empty()) return;
  for (LayoutObject* object : objects) applyObject(*object, typed, bits);
  UpdateForm(page_.SelectedObject());
}

void ObjectForm::applyObject(LayoutObject& object, const std::array<std::string, kFormEditCount>& typed,
                             std::uint32_t bits) {
  auto text = [&typed](FormText field) -> const std::string& { return typed[static_cast<std::size_t>(field)]; };
  const int unit = host_.unit();
  // The request starts from the object's current values, so every field not typed keeps them.
  PlacementRequest request{object.x,           object.y,           object.width, object.height,
                           object.repeatWidth, object.repeatHeight, object.stepX, object.stepY};
  const bool repeatTyped = (bits & (Bit(FormText::kRepeatWidth) | Bit(FormText::kRepeatHeight))) != 0;

  // Positions are clamped to 0..kMaxPosition, with the current position as the base for relative
  // entries.
  if (bits & Bit(FormText::kX)) request.x = std::clamp(ReadLength(text(FormText::kX), object.x, unit), 0.0, kMaxPosition);
  if (bits & Bit(FormText::kY)) request.y = std::clamp(ReadLength(text(FormText::kY), object.y, unit), 0.0, kMaxPosition);
  if (bits & Bit(FormText::kWidth)) {
    // Relative entries such as "50%" are taken of the image's own width, not of the current width.
    request.width = ReadLength(text(FormText::kWidth), object.imageWidthMm, unit);
    // Growing the width past the repeat clears both repeats unless a repeat was typed too, and a
    // width no larger than the current one clears the repeat width.
    if (!repeatTyped && request.width > request.repeatWidth) request.repeatWidth = request.repeatHeight = 0;
    if (object.width >= request.width) request.repeatWidth = 0;
  }
  if (bits & Bit(FormText::kHeight)) {
    request.height = ReadLength(text(FormText::kHeight), object.imageHeightMm, unit);
    if (!repeatTyped && request.height > request.repeatHeight) request.repeatWidth = request.repeatHeight = 0;
    if (object.height >= request.height) request.repeatHeight = 0;
  }
  // The aspect ratio is kept unless both width and height were typed.
  request.keepAspect = !((bits & Bit(FormText::kWidth)) && (bits & Bit(FormText::kHeight)));
  if (bits & Bit(FormText::kRepeatWidth)) request.repeatWidth = ReadLength(text(FormText::kRepeatWidth), request.width, unit);
  if (bits & Bit(FormText::kRepeatHeight)) {
    request.repeatHeight = ReadLength(text(FormText::kRepeatHeight), request.height, unit);
    const double tile = object.imageHeightMm;
    // With repeat padding on, a known image height and the user's yes, the repeat height is
    // rounded to the nearest whole number of images: image 120 and a typed 300 give trunc(360 /
    // 120) * 120 = 360.
    if (page_.RepeatPadding != 0 && tile > 0 && host_.askYesNo(kRoundRepeatQuestion))
      request.repeatHeight = std::trunc((tile / 2 + request.repeatHeight) / tile) * tile;
  }
  // Relative steps take the requested size as their base.
  if (bits & Bit(FormText::kStepX)) request.stepX = ReadLength(text(FormText::kStepX), request.width, unit);
  if (bits & Bit(FormText::kStepY)) request.stepY = ReadLength(text(FormText::kStepY), request.height, unit);

  // A repeat area wider than the room to the page's right edge moves the object left so
  // that the area ends at the edge; one wider than the page starts at 0 and is cut.
  const double room = page_.PageWidth - object.x;
  // Page 1000, x 700 and a repeat of 400 move x to 600; a repeat of 1200 gives x 0 and a repeat
  // cut to 1000.
  if (request.repeatWidth > room) {
    request.x = page_.PageWidth - request.repeatWidth;
    if (request.x < 0) {
      request.x = 0;
      request.repeatWidth = page_.PageWidth;
    }
  }
  // An image wider than the room with no repeat, or a repeat still wider, gets a repeat width
  // equal to the room, cutting it at the page edge.
  if (request.width > room && (request.repeatWidth == 0 || request.repeatWidth > room)) request.repeatWidth = room;
  place(object, &request);
}

void ObjectForm::place(LayoutObject& object, const PlacementRequest* request) {
  const PlacementResult result = object.SetPlacement(request, page_, edition_);
  // The loader is woken only when the placement asked for a reload; the page is redrawn in either
  // case.
  if (result.reloadRequested) host_.wakeImageLoader();
  host_.redrawPage();
}

void ObjectForm::reload(LayoutObject& object) {
  // The loader is woken only when RequestReload reports that a reload was queued.
  if (object.RequestReload()) host_.wakeImageLoader();
}

// --- Lists, sliders and pictures --------------------------------------------------------------

void ObjectForm::Choose(FormChoice choice, int index) {
  FormChoiceState& list = state_.choice(choice);
  // An out-of-range index is ignored and leaves the selection as it was.
  if (index < 0 || index >= static_cast<int>(list.items.size())) return;
  // White ink is a page setting, so it is handled before the check for a selected object.
  if (choice == FormChoice::kWhiteInk) {
    list.selection = index;
    whiteInkChanged(index);
    return;
  }
  LayoutObject* object = page_.SelectedObject();
  if (object == nullptr) return;
  list.selection = index;
  const std::string& name = list.items[static_cast<std::size_t>(index)];
  switch (choice) {
    case FormChoice::kRendering: {
      int mode = 0;
      // The chosen name is matched back to a mode index, with 0 for an unknown name; the mode goes
      // to every worked-on object and is remembered by the host.
      for (std::size_t i = 0; i < std::size(kRenderingNames); ++i)
        if (SameIgnoringCase(kRenderingNames[i], name)) mode = static_cast<int>(i);
      for (LayoutObject* member : workedOn()) member->rendering = static_cast<std::uint8_t>(mode);
      host_.storeLastRenderingMode(mode);
      UpdateForm(object);
      break;
    }
    case FormChoice::kOverlay:
      // The overlay is set only on the selected object, not on the rest of a multiple selection.
      if (SameIgnoringCase(name, kOverlayNames[1])) object->overlay = 1;
      if (SameIgnoringCase(name, kOverlayNames[0])) object->overlay = 0;
      UpdateForm(object);
      break;
    case FormChoice::kRaster:
    case FormChoice::kCurve: {
      const auto& files = choice == FormChoice::kRaster ? files_.rasters : files_.curves;
      std::string& path = choice == FormChoice::kRaster ? object->raster : object->curve;
      // Entry 0 clears the path; any other entry takes file index - 1, undoing the empty first
      // entry.
      path = index == 0 ? std::string() : files[static_cast<std::size_t>(index - 1)].path();
      // A screening file takes the rendering choice away: the form shows it at once.
      UpdateForm(object);
      break;
    }
    case FormChoice::kClipMask:
      object->clipMask = static_cast<std::uint8_t>(index);
      reload(*object);
      break;
    case FormChoice::kErosion:
      object->erosion = static_cast<std::uint8_t>(index);
      reload(*object);
      break;
    case FormChoice::kColorway:
      // The index goes into layer in engraving mode and into colorway otherwise, matching how
      // fillColorway filled the list; loaded is cleared before the redraw.
      if (host_.calibration().engravingChannels > 0) {
        object->layer = static_cast<std::int16_t>(index);
      } else {
        object->colorway = static_cast<std::int16_t>(index);
      }
      object->loaded = false;
      host_.redrawPage();
      reload(*object);
      break;
    default:
      break;
  }
}

void ObjectForm::SetTone(FormTone tone, int value, bool tracking) {
  LayoutObject* object = page_.SelectedObject();
  if (object == nullptr) return;
  const FormToneRange limit = FormToneLimit(tone);
  // Values are clamped to the kept limit, not the slider range: gamma 25 is stored as 19.
  const int kept = std::clamp(value, limit.minimum, limit.maximum);
  (*object).*ToneField(tone) = kept;
  FormToneState& state = state_.tone(tone);
  state.position = kept;
  state.text = ToneText(tone, kept);
  // While the slider is being dragged only the value and text change; the reload waits until
  // tracking ends.
  if (!tracking) reload(*object);
}

void ObjectForm::CentreAcross() {
  LayoutObject* object = page_.SelectedObject();
  if (object == nullptr) return;
  {
    std::lock_guard lock(object->mutex);
    // An object wider than the page starts at its left edge.
    object->x = std::max(0.0, std::trunc((page_.PageWidth - object->totalWidth) / 2));
  }
  place(*object, nullptr);
  // The form is refreshed after placing, so it shows the position the placement settled on.
  UpdateForm(object);
}

void ObjectForm::CentreDown() {
  LayoutObject* object = page_.SelectedObject();
  if (object == nullptr) return;
  {
    std::lock_guard lock(object->mutex);
    // Down the page centres by the object's height, not its total height, within the page length.
    object->y = std::max(0.0, std::trunc((page_.PageLength - object->height) / 2));
  }
  place(*object, nullptr);
  UpdateForm(object);
}
