// A placeholder's block as the writer writes it back: the lines it was read with, which
// hold what the print server draws for it, moved as far as the operator moved it.

#include "layout/placeholder_block.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "layout/layout_writer_lines.h"
#include "platform/paths.h"
#include "platform/text_numbers.h"

namespace {

// The lines that hold a place: the field of the x (the y follows it), and for a record
// whose first field is a path that may hold commas, its field count (0 for the others).
struct PlaceFields {
  std::string_view keyword;
  std::size_t x;
  std::size_t leadingTextFields;
};
constexpr PlaceFields kPlaceFields[] = {
    {layout_file::kImage, 2, layout_file::kImageFieldCount},
    {layout_file::kChartPage, 1, layout_file::kChartPageFieldCount},
    {layout_file::kColourPage, 0, 0},
    {layout_file::kSquarePage, 0, 0},
    {layout_file::kSaturationPage, 0, 0},
    {page_script::kTextKeyword, 0, 0},
    {page_script::kColourKeyword, 0, 0},
};

// A chart page placeholder's patches, which its record cannot tell without the chart: a
// COLOR line of its block reaches as far down the page as the patch it was written for.
void raiseToPatch(layout_writer::LayoutText& out, std::string_view line) {
  const layout_file::KeywordLine split = layout_file::splitKeyword(line);
  if (split.keyword != page_script::kColourKeyword) return;
  const std::vector<std::string_view> fields = layout_file::splitFields(split.values);
  if (fields.size() < 4) return;
  out.raiseUsedLength(layout_file::leadingNumber(fields[1]) + layout_file::leadingNumber(fields[3]));
}

}  // namespace

std::string PlacedBlockLine(std::string_view line, bool isRecord, std::optional<std::string_view> imagePath, double dx,
                            double dy) {
  const layout_file::KeywordLine split = layout_file::splitKeyword(line);
  const auto place = std::find_if(std::begin(kPlaceFields), std::end(kPlaceFields),
                                  [&split](const PlaceFields& p) { return p.keyword == split.keyword; });
  const bool pageScript = split.keyword == page_script::kTextKeyword || split.keyword == page_script::kColourKeyword;
  if (place == std::end(kPlaceFields) || (!isRecord && !pageScript)) return std::string(line);
  const std::vector<std::string_view> fields =
      place->leadingTextFields != 0 ? layout_file::splitFieldsWithLeadingText(split.values, place->leadingTextFields)
                                    : layout_file::splitFields(split.values);

  // The changes in the order of their fields, each a field of the line and its new text.
  std::vector<std::pair<std::string_view, std::string>> changes;
  if (imagePath && split.keyword == layout_file::kImage && !fields.empty() && fields[0] != *imagePath)
    changes.emplace_back(fields[0], std::string(*imagePath));
  for (const auto& [index, shift] : {std::pair{place->x, dx}, std::pair{place->x + 1, dy}}) {
    if (shift == 0 || index >= fields.size()) continue;
    const double moved = layout_file::leadingNumber(fields[index]) + shift;
    changes.emplace_back(fields[index], platform::formatFixed(moved, layout_file::kFixedDecimals));
  }
  if (changes.empty()) return std::string(line);

  std::string placed;
  const char* rest = line.data();
  for (const auto& [field, text] : changes) {
    placed.append(rest, field.data());
    placed += text;
    rest = field.data() + field.size();
  }
  placed.append(rest, line.data() + line.size());
  return placed;
}

namespace layout_writer {

bool writesBlockAsRead(const LayoutObject& object) {
  return object.kind == ObjectKind::kMissingImage && !object.placeholderBlock.lines.empty() &&
         object.placeholderSettings() == object.placeholderBlock.settings;
}

void writePlaceholderBlock(LayoutText& out, const LayoutObject& object, const LayoutView& view, bool fullPaths) {
  const PlaceholderBlock& block = object.placeholderBlock;
  // An image record names the image as the writer would: the reader may have put it
  // inside an archive's folder.
  std::optional<std::string_view> imagePath;
  if (object.placeholderOf == ObjectKind::kImage) {
    imagePath = layout_file::cutAtLineBreak(fullPaths ? std::string_view(object.imagePath)
                                                      : platform::fileNameOf(object.imagePath));
  }
  const double dx = object.x - block.x, dy = object.y - block.y;
  const bool chart = object.placeholderOf == ObjectKind::kChartPage;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const std::string placed = PlacedBlockLine(block.lines[i], i == 0, i == 0 ? imagePath : std::nullopt, dx, dy);
    if (chart) raiseToPatch(out, placed);
    out.line(placed);
  }
  // The page is as long as the object drew it: an image's settings are its record's as
  // read, so its block reaches where its record, band and remark lines took the page.
  if (object.placeholderOf == ObjectKind::kImage) {
    out.raiseUsedLength(imageBottom(object, view));
  } else if (!chart) {
    out.raiseUsedLength(object.y + (object.repeatHeight != 0 ? object.repeatHeight : object.height));
  }
}

}  // namespace layout_writer
