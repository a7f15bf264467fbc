#pragma once
// The layout reader: puts the layout of a layout file (`.ldf`) on the page. It rebuilds
// the objects and the job settings the workstation edits; everything the writer expanded
// into PageScript (band patches, remark texts, page chips, titles, metre marks) is left
// out, because the objects make it again on the next write.
//
// The file is checked whole before the page changes: a file that does not open, is no
// layout file or holds more objects than a page takes leaves the operator's layout as it
// was. Inside a good file, a record that cannot become an object is dropped or kept as a
// missing-image placeholder, as a damaged image would be. The placeholder of an image or
// chart page whose file cannot be read, or of an atlas page of a chip count the atlas
// lacks, keeps everything its record gave and its block's lines from the record on as
// they were, the PageScript the print server draws for it among them; the writer writes
// them back, so the page prints the same until it can be drawn again. A line the
// workstation does not understand (a keyword only the print server reads, one of another
// version) is kept as it was and where it was: after the records of the object of its
// DEFINE ... END block, in the head, or before the records of the next object (or after
// the last one), and written back there, since the print server reads such lines in
// order.
//
// Lengths are taken as the writer writes them (six decimals), and the band and remark
// records take back exactly what the writer added to the image's place, so a file
// written, read and written again keeps every object where it was.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/colour/colour_chart_file.h"
#include "layout/layout_view.h"
#include "layout/text_measurer.h"
#include "platform/result.h"

inline constexpr const char* kCannotOpenFileText = "Cannot open file";
inline constexpr const char* kInvalidLayoutFormatText = "Invalid layout format";
inline constexpr const char* kTooManyLayoutObjectsText = "The layout holds more objects than a page takes (1000).";

// What the reader takes from the workstation.
struct LayoutReadHooks {
  // Fills the object (not on the page yet) from its image file and adds it to the page;
  // an error when the image cannot be used. Empty: every image becomes a placeholder.
  std::function<platform::Result<LayoutObject*>(const std::string& path, std::unique_ptr<LayoutObject> object)>
      importImage;
  // Reads a colour chart file; empty: ReadColorChart.
  std::function<platform::Result<ColorChartFile>(const std::string& path)> readChart;
  // The rendering and overlay of the current calibration, for image records that carry none.
  std::uint8_t defaultRendering = 0;
  std::uint8_t defaultOverlay = 0;
  // Measures a text object's text, so that it takes the width it had when it was made;
  // null: a character is taken as wide as 0.6 of the text's height.
  text_measure::Measurer* measureText = nullptr;
};

// Replaces the page's objects by those of the layout file at `path`. `folderPrefix` is
// put before every image file name (an archive's extraction folder, with its trailing
// separator); empty: the names are taken as they are. On success every image object asks
// for its preview (RequestReload) and the first object is selected. On failure the error
// is one of the texts above, followed by the reason after a line break, and the page is
// unchanged.
platform::Status ReadLayoutFile(LayoutView& view, const std::string& path, std::string_view folderPrefix,
                                const LayoutReadHooks& hooks);

// The same for a layout held in memory (the archive reader and the tests).
platform::Status ReadLayoutText(LayoutView& view, std::string_view text, std::string_view folderPrefix,
                                const LayoutReadHooks& hooks);
