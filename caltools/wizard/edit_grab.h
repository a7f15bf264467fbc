#pragma once
// The value of a number field the operator can also change by dragging the mouse: each
// mouse move while the button is held moves the value one step, down when the pointer went
// lower and up otherwise (a sideways move too), whatever the distance. The widget feeds
// the mouse events and shows text(); the value is always read back from the text, so a
// typed value is where the next drag starts.

#include <string>
#include <string_view>

namespace caltools {

class EditGrabValue {
 public:
  // Display formats: 0 whole percent ("%d%%"), 1 one decimal, 2 two decimals; any other
  // value as 0.
  void SetRange(float value, float minimum, float maximum, float step, int format);
  void Show(float value);

  const std::string& text() const { return text_; }
  void SetText(std::string_view text) { text_ = std::string(text); }

  // Only the vertical position matters: a sideways move counts as up.
  void Press(int y);
  void Release() { captured_ = false; }
  // True when the value moved (the field's text changed).
  bool Move(int y);

 private:
  float minimum_ = 0;
  float maximum_ = 100;
  float step_ = 1;
  int format_ = 0;
  bool captured_ = false;
  int lastY_ = 0;
  std::string text_;
};

}  // namespace caltools
