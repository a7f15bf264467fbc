/*
 * Reads display-related environment variables to tell whether a toolkit window can open and
 * whether anyone sees it.
 */
#include "platform/display_environment.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() { return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

bool HasDesktop() {
  const std::string_view qpa = IsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // Offscreen or minimal platforms count as no desktop, even when DISPLAY is set.
  if (qpa.starts_with("offscreen") || qpa.starts_with("minimal")) return false;
  return HasDisplay();
}

}  // namespace platform
