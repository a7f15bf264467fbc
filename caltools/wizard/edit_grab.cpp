/*
 * Implements EditGrabValue, which keeps no number, only the shown text: SetRange stores the
 * bounds, step and format and shows the value, Press starts a drag, and each Move reads the number
 * back from the text, steps it once, clamps it and shows it again.
 */
#include "caltools/wizard/edit_grab.h"

#include <algorithm>
#include <cstdio>

#include "caltools/c_locale_scan.h"

namespace caltools {

namespace {

constexpr std::size_t kReadWidth = 100;

}  // namespace

void EditGrabValue::SetRange(float value, float minimum, float maximum, float step, int format) {
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = step;
  format_ = format;
  Show(value);
}

void EditGrabValue::Show(float value) {
  char text[64];
  switch (format_) {
    case 1: std::snprintf(text, sizeof text, "%3.1f%%", static_cast<double>(value)); break;
    case 2: std::snprintf(text, sizeof text, "%3.2f%%", static_cast<double>(value)); break;
    // Truncates toward zero, so 49.7 shows as "49%".
    default: std::snprintf(text, sizeof text, "%d%%", static_cast<int>(value)); break;
  }
  text_ = text;
}

void EditGrabValue::Press(int y) {
  captured_ = true;
  lastY_ = y;
}

bool EditGrabValue::Move(int y) {
  if (!captured_) return false;
  // The scan stops at the percent sign, so "50%" reads as 50.
  const std::string head = text_.substr(0, std::min(text_.size(), kReadWidth));
  float value = 0;
  ScanCLocale(head.c_str(), "%f", &value);
  // Equal positions count as up: with step 1, "50%" and a lower pointer give 49, and the same
  // height gives 51.
  value += y > lastY_ ? -step_ : step_;
  value = std::max(std::min(value, maximum_), minimum_);
  Show(value);
  lastY_ = y;
  return true;
}

}  // namespace caltools
