/*
 * Checks the copies dialog's OK text and builds the title of a topmost message.
 */
#include "app/dialogs/job_dialog_logic.h"

#include "platform/text_numbers.h"

bool CopiesLogic::OnOK(std::string_view text) {
  const std::optional<std::int64_t> value = platform::parseInteger(text);
  // The range is checked on the 64-bit value before narrowing, so a value such as 99999999999 is
  // refused instead of wrapping into an int.
  if (!value || *value < kMinCopies || *value > kMaxCopies) return false;
  copies_ = static_cast<int>(*value);
  return true;
}

std::string MessageOnTopTitle(std::string_view application, std::string_view suffix) {
  return std::string(application) + " - " + std::string(suffix);
}
