#include "platform/pxf/printable_size.h"

namespace platform::pxf {

Status checkPrintableWidth(long long width) {
  if (width <= kMaxPrintableWidth) return {};
  // Short, so that the queue record's status text holds it whole beside the file's name,
  // shortened if it is long: "<file> cannot be read: <reason>" in 79 bytes.
  return Error{std::to_string(width) + " pixels wide; printers print up to " + std::to_string(kMaxPrintableWidth)};
}

Status checkPrintableSize(const std::string& path, const PxfImageInfo& info) {
  if (Status printable = checkPrintableWidth(info.width); !printable) return Error{path + ": " + printable.error()};
  return {};
}

}  // namespace platform::pxf
