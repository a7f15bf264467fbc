/*
 * Opens libtiff handles on file descriptors so that libtiff's messages are kept for each handle
 * instead of printed. Each open builds options that cap any single allocation at
 * kTiffAllocationCap and send errors and warnings to callbacks that write into the caller's
 * TiffMessages. The callbacks keep a pointer to that TiffMessages, so it must outlive the handle.
 * The process-wide handlers are cleared once for the messages that bypass these per-handle
 * handlers.
 */
#include "platform/pxf/tiff_library.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform::pxf {
namespace {

int collectError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  char text[512];
  // vsnprintf cuts a message longer than 511 characters.
  std::vsnprintf(text, sizeof text, format, arguments);
  auto* messages = static_cast<TiffMessages*>(userData);
  // Only the latest error is kept, prefixed by the module name when there is one.
  messages->lastError = module && *module ? std::string(module) + ": " + text : std::string(text);
  return 1;  // handled: libtiff's process-wide handler must not print it
}

int noteWarning(TIFF*, void* userData, const char*, const char* format, va_list) {
  // The format string is matched, not the formatted text; this one warning is recorded and the
  // others are dropped.
  if (std::strstr(format, "Defining non-color channels as ExtraSamples"))
    static_cast<TiffMessages*>(userData)->extraSamplesPadded = true;
  return 1;  // handled: not printed
}

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

std::unique_ptr<TIFFOpenOptions, OptionsFree> quietOptions(TiffMessages& messages) {
  // Some of libtiff's messages still go to its process-wide handlers, which print to
  // stderr; nothing in this program wants them printed.
  static std::once_flag silenced;
  // call_once makes concurrent first opens clear the handlers exactly once.
  std::call_once(silenced, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  // A failed allocation comes back null so that the caller can report it.
  if (!options) return options;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kTiffAllocationCap);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &collectError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &noteWarning, &messages);
  return options;
}

}  // namespace

TiffPtr openTiffFdQuietly(int fd, const std::string& name, const char* mode, TiffMessages& messages) {
  auto options = quietOptions(messages);
  if (!options) {
    // On this path, and when TIFFFdOpenExt fails, the caller gets a null TiffPtr and reads the
    // reason from messages.lastError.
    messages.lastError = "out of memory";
    return nullptr;
  }
  return TiffPtr(TIFFFdOpenExt(fd, name.c_str(), mode, options.get()));
}

}  // namespace platform::pxf
