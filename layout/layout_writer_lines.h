#pragma once
// Inside the layout writer: the text being built, the used length of the page, and the
// line forms every part of the writer shares.

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "layout/layout_writer.h"
#include "layout/page_script.h"
#include "platform/text_lines.h"

namespace layout_writer {

class LayoutText {
 public:
  void line(std::string_view text) {
    text_ += text;
    text_ += platform::kLineEnd;
  }
  void script(const page_script::Item& item) { line(page_script::formatLine(item)); }
  // "TEXT:x,y,0,size,0,LEFT,text", the writer's usual label.
  void label(double x, double y, int size, std::string_view text);

  // The used length of the page: the lowest edge written so far.
  void raiseUsedLength(double bottom) { usedLength_ = std::max(usedLength_, bottom); }
  double usedLength() const { return usedLength_; }

  std::string take() && { return std::move(text_); }

 private:
  std::string text_;
  double usedLength_ = 0;
};

std::tm localTimeOf(const LayoutWriteContext& context);
// The fixed 24-character date of titles: "Wed Jan 02 09:05:03 2019" in English whatever
// the locale.
std::string titleDate(const std::tm& time);

// The pages of atlas and chart objects, with their titles.
void writeAtlasPage(LayoutText& out, const LayoutObject& object, const LayoutWriteContext& context);
void writeChartPage(LayoutText& out, const LayoutObject& object, const LayoutWriteContext& context);
// The CHARTPAGE record alone, without the title and patches the page prints.
void writeChartRecord(LayoutText& out, const LayoutObject& object);

// The lowest edge an image's records draw on the page: its tile or repeat, its top or
// bottom band and its remark lines. A placeholder of an image reaches as far, its block
// drawing what the image's records drew.
double imageBottom(const LayoutObject& object, const LayoutView& view);

// Whether a placeholder writes its block as it was read: it has one and keeps the
// settings it was read with (its place aside).
bool writesBlockAsRead(const LayoutObject& object);
// The placeholder's block as it was read, moved with the placeholder; fullPaths as for
// FormatLayoutFile. The page's used length reaches as far as the object's records drew:
// an image's (imageBottom), a chart page's patches, an atlas page's record.
void writePlaceholderBlock(LayoutText& out, const LayoutObject& object, const LayoutView& view, bool fullPaths);

}  // namespace layout_writer
