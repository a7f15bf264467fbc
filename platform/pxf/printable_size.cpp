#include "platform/pxf/printable_size.h"

namespace platform::pxf {

Status checkPrintableWidth(long long width) {
  if (width <= kMaxPrintableWidth) return {};
  // Short, so that the reason still fits the queue record's status text beside a long name.
  return Error{"the design is " + std::to_string(width) + " pixels wide; no printer prints over " +
               std::to_string(kMaxPrintableWidth)};
}

Status checkPrintableSize(const std::string& path, const PxfImageInfo& info) {
  if (Status printable = checkPrintableWidth(info.width); !printable) return Error{path + ": " + printable.error()};
  return {};
}

}  // namespace platform::pxf
