#include "platform/pxf/printable_size.h"

namespace platform::pxf {

Status checkPrintableWidth(long long width) {
  if (width <= kMaxPrintableWidth) return {};
  return Error{"the design is " + std::to_string(width) +
               " pixels wide, wider than any printer of the system prints (" + std::to_string(kMaxPrintableWidth) +
               " pixels: " + std::to_string(kWidestMediaMm) + " mm at " + std::to_string(kHighestPrinterDpi) + " dpi)"};
}

Status checkPrintableSize(const std::string& path, const PxfImageInfo& info) {
  if (Status printable = checkPrintableWidth(info.width); !printable) return Error{path + ": " + printable.error()};
  return {};
}

}  // namespace platform::pxf
