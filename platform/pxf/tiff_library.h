#pragma once
// libtiff under this layer's rules: its messages are collected for the caller instead of
// printed, and no single allocation it makes for a file may exceed a cap, so a file that
// claims absurd sizes fails cleanly.

#include <tiffio.h>

#include <memory>
#include <string>

namespace platform::pxf {

// What libtiff reported for one file. Must outlive the TIFF it collects for.
struct TiffMessages {
  std::string lastError;
  // libtiff found more samples than the colour model and ExtraSamples account for, and
  // appended unspecified entries to the ExtraSamples it reports (see the TIFF reader).
  bool extraSamplesPadded = false;
};

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Largest single allocation libtiff may make for one file.
inline constexpr tmsize_t kTiffAllocationCap = tmsize_t{512} << 20;

// TIFFFdOpenExt with the quiet handlers; null on failure, with the reason in `messages`.
// The descriptor belongs to the TIFF once it is open (and stays the caller's on failure).
TiffPtr openTiffFdQuietly(int fd, const std::string& name, const char* mode, TiffMessages& messages);

}  // namespace platform::pxf
