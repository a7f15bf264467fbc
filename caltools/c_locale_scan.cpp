#include "caltools/c_locale_scan.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

namespace caltools {
namespace {

locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

int ScanCLocale(const char* text, const char* format, ...) {
  // The switch is per thread, so other threads keep the user's locale meanwhile.
  const locale_t previous = ::uselocale(CLocale());
  va_list arguments;
  va_start(arguments, format);
  const int stored = std::vsscanf(text, format, arguments);
  va_end(arguments);
  ::uselocale(previous);
  return stored;
}

}  // namespace caltools
