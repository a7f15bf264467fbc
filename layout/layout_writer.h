#pragma once
// The layout writer: turns the page into a layout file (`.ldf`), the form in which a
// layout travels to the print server, into the new-jobs list, sequences and archives.
//
// The file is the head (job settings), one DEFINE ... END block per object in table
// order, then the metre marks. Everything the print server draws but does not model as an
// object (colour bands and their codes, remark texts, atlas and chart pages, titles,
// metre marks) is expanded into PageScript lines here. A missing-image placeholder writes
// its block as it was read, PageScript included, moved with it; once the operator changes
// a setting its record carries, the record of the image or chart page it stands for. The
// lines a read kept because the workstation does not understand them go back where they
// were: after the head or after the last block (the page's), before or after each
// object's records.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_view.h"
#include "platform/result.h"

// The transparent-ink setting of a calibration, for the "$T" remark code.
struct TransparentInkSetting {
  float curveValue = 0;   // of the first channel marked transparent
  int limitationMode = 0; // 0 MAX, 1 MAX_LIMITED, 2 INPUT_LIMITED, 3 EASY_LIMITED, 4 DOUBLE_PENETRATION
  int doublePenetration = 0;  // 0..255
};

// What the writer reads of the selected calibration.
struct LayoutCalibration {
  std::string name;
  int extraBlack = 0;  // nonzero: extra black on
  std::array<int, 12> extraBlackParams{};
  int inkLimit = 0;  // percent, 0 none
  int renderingIntent = 0;  // 0 perceptual, 1 relative, 2 saturation, 3 absolute
  std::optional<TransparentInkSetting> transparentInk;  // when the calibration has a transparent ink
  ProofColour proofColour;  // empty unless the calibration has a proofing transform
};

// What the writer reads of the bound printer driver.
struct LayoutDriver {
  std::string modelName;
  int capabilities = 2;  // GetDevCaps bits; 2 when the driver does not report them
  std::vector<std::uint8_t> settings;  // the current driver settings record
  std::string printingMode;            // GetPrintingMode's text of that record
};

namespace driver_caps {
inline constexpr int kPreRip = 64;       // images are pre-ripped (IMAGE field 28)
inline constexpr int kJobLength = 512;   // the driver takes the job length
}  // namespace driver_caps

struct LayoutWriteContext {
  std::string dataFolder;  // "<data>", for the proofing profile's path
  LayoutCalibration calibration;
  LayoutDriver driver;
  // The local time for dates in titles and remarks; empty: the clock.
  std::function<std::tm()> localTime;
};

// The text of a layout file and the job description it was written with.
struct LayoutFileText {
  std::string text;         // lines ending in CR LF
  std::string description;  // at most 79 bytes
};

// Builds the layout file of the page. With a null description one is built from the
// objects. fullPaths writes image paths whole, else only their file names (archives).
// Refused when a raster or curve file name holds a comma or a path holds a line break:
// such a record could not be read back.
platform::Result<LayoutFileText> FormatLayoutFile(const LayoutView& view, const char* description, bool fullPaths,
                                                  const LayoutWriteContext& context);

// Writes the layout file to path, atomically: a temporary file in the same folder is
// renamed over it, so a failed write leaves any earlier file as it was. On success the
// description becomes the page's JobDescription and every image object keeps the
// driver's pre-rip bit it was written with.
platform::Status WriteLayoutFile(LayoutView& view, const std::string& path, const char* description, bool fullPaths,
                                 const LayoutWriteContext& context);

// "<folder>/<job name>.ldf"; refused unless the job name is one file name.
platform::Result<std::string> JobLayoutPath(std::string_view folder, std::string_view jobName);

// A remark line with its "$" codes replaced (at most 511 bytes).
std::string ExpandRemarkCodes(std::string_view line, const LayoutObject& object, const LayoutView& view,
                              const LayoutWriteContext& context, const std::tm& now);
