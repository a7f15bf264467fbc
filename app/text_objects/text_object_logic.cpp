/*
 * Keeps the dialog's fields, checks them and turns them into a text object on the page.
 * EditTextObject sets a target and loads its values; Apply then either refills that target or
 * builds, places and adds a new object. Fill is where the text is measured, and the object's width
 * and height come from that measurement.
 */
#include "app/text_objects/text_object_logic.h"

#include <memory>

#include "app/options/field_checks.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

namespace {

// Texts are written left-aligned; the dialog offers no other alignment.
constexpr const char* kAlignment = "LEFT";

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is the two bytes C3 A9,
// and A9 & 0xC0 is 0x80, so it counts once.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

// Example: red 255, green 128, blue 1 gives 0x0180FF; the masks keep a value above 255 from
// spilling into the next channel.
int TextFields::Colour() const { return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16; }

TextObjectLogic::TextObjectLogic(LayoutView& page, text_measure::Measurer& measurer)
    : page_(page), measurer_(measurer) {}

std::string_view TextObjectLogic::ButtonText() const { return updating() ? "Update" : "Insert text"; }

void TextObjectLogic::EditTextObject(LayoutObject& object) {
  target_ = &object;
  // A target without a text record still switches to update mode, but the fields keep their
  // previous values.
  if (!object.textData) return;
  const TextObjectData& data = *object.textData;
  fields_.text = data.text;
  fields_.size = data.size;
  fields_.angle = data.angle;
  fields_.font = data.font;
  // The reverse of TextFields::Colour: red from the low byte, then green, then blue.
  fields_.red = data.colour & 0xFF;
  fields_.green = data.colour >> 8 & 0xFF;
  fields_.blue = data.colour >> 16 & 0xFF;
}

std::optional<std::string> TextObjectLogic::Check(const TextFields& typed) {
  // The layout file holds a text on one line.
  if (typed.text.find_first_of("\r\n") != std::string::npos)
    return "A text object holds one line of text: please remove the line breaks.";
  if (typed.text.empty()) return "Please enter the text.";
  if (CharacterCount(typed.text) > TextFields::kMaxTextLength)
    return "A text object holds at most " + std::to_string(TextFields::kMaxTextLength) + " characters.";
  if (!InRange(typed.size, TextFields::kSmallestSize, TextFields::kLargestSize))
    return IntegerRangeMessage(TextFields::kSmallestSize, TextFields::kLargestSize);
  return std::nullopt;
}

void TextObjectLogic::Fill(LayoutObject& object, const TextFields& typed) const {
  // An object being updated keeps its record; a new object gets one here before Set fills it.
  if (!object.textData) object.CreateTextData();
  int width = 0, height = 0;
  object.textData->Set(typed.text.c_str(), typed.size, typed.angle, kAlignment, typed.Colour(), typed.font.c_str(),
                       &measurer_, &width, &height);
  object.width = width;
  object.height = height;
}

TextObjectLogic::Outcome TextObjectLogic::Apply(const TextFields& typed, int edition) {
  fields_ = typed;
  // When the target is no longer on the page, nothing is changed, yet the outcome is still
  // kUpdated, so the dialog closes.
  if (target_ != nullptr) {
    // The object may have been deleted while the dialog was open.
    if (page_.IndexOf(target_) >= 0) {
      Fill(*target_, typed);
      target_->SetPlacement(nullptr, page_, edition);
    }
    return Outcome::kUpdated;
  }
  // A full page gives kNothing before any object is built or measured.
  if (page_.ObjectCount() >= LayoutView::kMaxObjects) return Outcome::kNothing;
  auto object = std::make_unique<LayoutObject>();
  Fill(*object, typed);
  // FindFreePlace places the object by its measured width and height, so Fill has to run before
  // it.
  page_.FindFreePlace(object->width, object->height, object->x, object->y);
  object->imageWidthMm = object->width;
  object->imageHeightMm = object->height;
  object->CreateTextWindow(page_);
  platform::Result<LayoutObject*> added = page_.AddObject(std::move(object));
  // When AddObject fails, nothing is selected and the outcome is kNothing.
  if (!added) return Outcome::kNothing;
  page_.SelectObject(*added, true);
  return Outcome::kInserted;
}
