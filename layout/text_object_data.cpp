/*
 * Replaces the settings of a text record, cutting each new string to the record's stored limits,
 * and can report the extent of the resulting text through a measurer.
 */
#include "layout/text_object_data.h"

#include "platform/byte_order.h"

void TextObjectData::Set(const char* newText, int newSize, int newAngle, const char* newAlignment,
                         std::int32_t newColour, const char* newFont, text_measure::Measurer* measurer, int* width,
                         int* height) {
  size = newSize;
  colour = newColour;
  if (newText != nullptr) text = std::string(platform::cutAtCharBoundary(newText, kMaxTextLength));
  if (newAngle >= 0 && newAngle <= 359) angle = newAngle;
  if (newAlignment != nullptr) alignment = std::string(platform::cutAtCharBoundary(newAlignment, kMaxAlignmentLength));
  if (newFont != nullptr) font = std::string(platform::cutAtCharBoundary(newFont, kMaxFontLength));
  // The stored text is measured, not the argument, so a null newText still yields the extent of
  // the text already held.
  if (measurer == nullptr) return;
  const text_measure::Extent extent = measurer->MeasureText(text, size);
  if (width != nullptr) *width = extent.width;
  if (height != nullptr) *height = extent.height;
}
