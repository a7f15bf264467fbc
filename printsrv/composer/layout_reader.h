#pragma once
// The print server's reader of layout files (.ldf). It reads the few page-wide keywords
// the composer needs, makes one object per IMAGE, COLOR, TEXT and ISOLATED_TEXT line at
// the composer's resolution, and measures the page the objects cover. Every other line is
// left alone. Lines are split by the layout file module and the PageScript tokenizer that
// the workstation's writer uses, so both sides read a file the same way.
//
// Values are read as tolerantly as the C readers of old did: a number is the leading
// number of its field, colour values are held to 0..255, an unknown colour type gives a
// patch without colour; each such value goes to the debug log with its line number. A file
// that cannot be read, or holds a line that misses fields or is out of the limits of
// composer_limits.h, yields an error text for the job's status (and the debug log); nothing
// is ever read past a limit.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "printsrv/composer/layout_obj.h"
#include "printsrv/composer/text_font.h"

namespace composer {

inline constexpr std::string_view kLayoutNotFound = "Layout file not found!";

struct LayoutReadOptions {
  double xResolution = 0;  // dots per inch
  double yResolution = 0;
  ObjectContext context;
  bool rename = false;  // the source images are renamed after the job
  std::string fontPath{kTextFontPath};
};

struct LayoutPage {
  std::vector<std::unique_ptr<D_LayoutObj>> objects;  // in file order
  // The area the objects cover: the smallest x and y (never below 0) and the largest right
  // and bottom edges, in pixels and lines; all 0 without objects.
  int minX = 0;
  int minY = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;

  bool bottomLeftOrigin = false;
  double bottomSpace = 0;  // millimetres
  int jobType = 0;
  std::int64_t jobLength = 0;
  // The resolution after the last STRETCH line (dots per inch).
  double xResolution = 0;
  double yResolution = 0;
  // The last COLOR_PROOFING profile that could be opened (an lcms profile handle), or null.
  std::shared_ptr<void> proofingProfile;
};

// Reads the layout at `path`. Image objects report "Loading %s" through the context's
// progress callback; an error's text is the status the job fails with.
platform::Result<LayoutPage> ReadLayoutPage(std::string_view path, const LayoutReadOptions& options);

}  // namespace composer
