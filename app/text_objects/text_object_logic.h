#pragma once
// The text objects dialog without its widgets: free texts placed on the page as text
// objects, one after another while the dialog stays open (insert mode), or the text of one
// existing object changed (update mode, opened by a double click on it), after which the
// dialog closes. Each text is measured, and its object takes the measured size.

#include <optional>
#include <string>
#include <string_view>

#include "layout/text_measurer.h"

class LayoutObject;
class LayoutView;

struct TextFields {
  static constexpr std::size_t kMaxTextLength = 999;
  static constexpr int kSmallestSize = 1;  // millimetres
  // The tallest text the print server draws at 1440 dpi (10000 pixels).
  static constexpr int kLargestSize = 170;

  std::string text = "Insert your string";
  int size = 50;  // millimetres
  int angle = 0;  // degrees clockwise
  std::string font = "Arial";
  int red = 0, green = 0, blue = 0;  // only the low byte of each counts

  // Red in the low byte, then green, then blue.
  int Colour() const;
};

class TextObjectLogic {
 public:
  enum class Outcome {
    kNothing,   // a full page: no text inserted
    kInserted,  // a new text object, selected; the dialog stays open
    kUpdated,   // the edited object changed; the dialog closes
  };

  // The page and the measurer outlive the logic.
  TextObjectLogic(LayoutView& page, text_measure::Measurer& measurer);

  const TextFields& fields() const { return fields_; }
  bool updating() const { return target_ != nullptr; }
  // The caption of the insert button: "Insert text", or "Update" in update mode.
  std::string_view ButtonText() const;

  // Update mode for a text object: the fields show its text, size, angle, colour and font.
  void EditTextObject(LayoutObject& object);

  // A text with a line break, longer than 999 characters or empty, or a size outside
  // 1..170 mm: the message to show; nothing when the fields can be used.
  static std::optional<std::string> Check(const TextFields& typed);
  // The insert or update button with the fields as typed (checked by Check).
  Outcome Apply(const TextFields& typed, int edition);

 private:
  // The object's text record from the fields, and its size from the measured text.
  void Fill(LayoutObject& object, const TextFields& typed) const;

  LayoutView& page_;
  text_measure::Measurer& measurer_;
  TextFields fields_;
  LayoutObject* target_ = nullptr;
};
