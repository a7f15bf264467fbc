#include "platform/pxf/printable_size.h"

#include "platform/pxf/image_reasons.h"
#include "platform/text_pattern.h"

namespace platform::pxf {

// The refusal names the limit as a number, and so does the manual's entry for it.
static_assert(kMaxPrintableWidth == 374173 && kTooWideReason.ends_with(" 374173"),
              "the widest printable design changed: change kTooWideReason and the manuals' entry with it");

Status checkPrintableWidth(long long width) {
  if (width <= kMaxPrintableWidth) return {};
  // Short, so that the queue record's status text holds it whole beside the file's name,
  // shortened if it is long: "<file> cannot be read: <reason>" in 79 bytes.
  return Error{fillTextPattern(kTooWideReason, {std::to_string(width)})};
}

Status checkPrintableSize(const std::string& path, const PxfImageInfo& info) {
  if (Status printable = checkPrintableWidth(info.width); !printable) return Error{path + ": " + printable.error()};
  return {};
}

}  // namespace platform::pxf
