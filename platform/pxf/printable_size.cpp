#include "platform/pxf/printable_size.h"

namespace platform::pxf {

Status checkPrintableSize(const std::string& path, const PxfImageInfo& info) {
  if (info.width <= kMaxPrintableWidth) return {};
  return Error{path + ": the design is " + std::to_string(info.width) +
               " pixels wide, wider than any printer of the system prints (" + std::to_string(kMaxPrintableWidth) +
               " pixels: " + std::to_string(kWidestMediaMm) + " mm at " + std::to_string(kHighestPrinterDpi) +
               " dpi)"};
}

}  // namespace platform::pxf
