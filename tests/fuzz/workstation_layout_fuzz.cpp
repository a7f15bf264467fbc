// The workstation's layout reader: the input is a layout file. Images are not read: each
// image record becomes an image object as the import would make it, except images whose
// file name begins with "gone", which stand for files that cannot be read and become
// placeholders; no chart reads. Opening and saving keeps every object where it was, every
// placeholder's block as it was read (with the PageScript the print server draws for it)
// and every line the workstation does not understand where it was: the page read from the
// input writes a layout file that holds each placeholder's block and reads again to the
// same objects at the same places with the same blocks and kept lines in the same places,
// and that page writes the same text again, so every setting came back. A page whose
// images reach past a kilometre, where the reader holds lengths, is not compared. An image
// placeholder stands for its image on the page: the input read with every image there
// writes the same page lines (job length, metre marks) as with the placeholders.
//
// An atlas page is drawn as up to 256 chips, each a colour and its labels, on every write:
// a page costs as much as a hundred other inputs, and a few kilobytes of copied page
// records took the best part of a second. An input of more atlas pages than the seeds hold
// (one of each kind), or longer than the seeds by far, reaches nothing that a smaller one
// does not, and is not read.

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "layout/layout_file_syntax.h"
#include "layout/layout_reader.h"
#include "layout/layout_writer.h"
#include "layout/page_script.h"
#include "platform/paths.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kMaxAtlasPages = 4;
constexpr std::size_t kMaxInputBytes = std::size_t{16} << 10;

int atlasPages(const std::uint8_t* data, std::size_t size) {
  int pages = 0;
  fuzz::forEachLine(data, size, [&pages](std::string_view line) {
    const std::string_view keyword = layout_file::splitKeyword(line).keyword;
    if (keyword == layout_file::kColourPage || keyword == layout_file::kSquarePage ||
        keyword == layout_file::kSaturationPage)
      ++pages;
  });
  return pages;
}

LayoutReadHooks standInImages(LayoutView& page, bool goneImagesRead = false) {
  LayoutReadHooks hooks;
  hooks.importImage = [&page, goneImagesRead](const std::string& path,
                                              std::unique_ptr<LayoutObject> object) -> platform::Result<LayoutObject*> {
    if (!goneImagesRead && platform::fileNameOf(path).starts_with("gone")) return platform::Error{"cannot be read"};
    object->CreateImageWindow(page);
    return page.AddObject(std::move(object));
  };
  hooks.readChart = [](const std::string&) -> platform::Result<ColorChartFile> { return platform::Error{"not read"}; };
  return hooks;
}

// Dates in titles and remarks: the same for both writes.
LayoutWriteContext fixedTime() {
  LayoutWriteContext context;
  context.localTime = [] {
    std::tm time{};
    time.tm_year = 119;
    time.tm_mday = 2;
    return time;
  };
  return context;
}

// Lengths beyond a kilometre are held there on reading, which no writing gives back: the
// places are compared for pages whose images lie within it with their bands and remarks.
bool withinAKilometre(const LayoutView& view) {
  constexpr double kLargestRemarkBlock = 99.0 * LayoutObject::kMaxRemarkLength + 1;
  for (int i = 0; i < view.ObjectCount(); ++i) {
    const LayoutObject& object = *view.Object(i);
    if (std::abs(object.x) + std::abs(object.bandWidth) >= page_script::kMaxLength ||
        std::abs(object.y) + std::abs(object.bandHeight) + kLargestRemarkBlock >= page_script::kMaxLength)
      return false;
  }
  return true;
}

// The page's lines of a page with its metre marks on, written for a printer that takes
// the job length: the head and what follows the last block.
std::string pageLines(LayoutView& view) {
  view.Options |= object_options::kPageBands;
  view.Ruler = 1;
  LayoutWriteContext context = fixedTime();
  context.driver.capabilities |= driver_caps::kJobLength;
  platform::Result<LayoutFileText> written = FormatLayoutFile(view, nullptr, true, context);
  if (!written) return written.error();
  std::string page;
  int depth = 0;
  for (std::string_view text = written->text; !text.empty();) {
    const std::size_t end = text.find(platform::kLineEnd);
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + platform::kLineEnd.size());
    if (line == layout_file::kDefine) ++depth;
    if (depth == 0) page.append(line).append("\n");
    if (line == layout_file::kEnd) --depth;
  }
  return page;
}

void addLines(std::string& text, std::string_view where, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) text += "\n" + std::string(where) + line;
}

// What the file keeps of an object, lengths to the file's six decimals, the lines it kept
// before and after its records and a placeholder's block, and the page's kept lines. A
// text's width is measured on reading; the size of colour bands is written only for an
// image that has them.
std::vector<std::string> placedObjects(const LayoutView& view) {
  std::vector<std::string> placed(1);
  addLines(placed.front(), "head ", view.KeptLines.before);
  addLines(placed.front(), "end ", view.KeptLines.after);
  for (int i = 0; i < view.ObjectCount(); ++i) {
    const LayoutObject& object = *view.Object(i);
    std::string text = std::to_string(static_cast<int>(object.kind)) + " " +
                       std::to_string(static_cast<int>(object.placeholderOf)) + " " + object.imagePath;
    const bool bands = (object.options & object_options::kBands) != 0;
    for (double length : {object.x, object.y, object.kind == ObjectKind::kText ? 0 : object.width, object.height,
                          bands ? object.bandWidth : 0, bands ? object.bandHeight : 0}) {
      text += " " + platform::formatFixed(length + 0.0, 6);  // a negative zero writes as 0
    }
    text += " " + std::to_string(object.options) + " " + object.remarks;
    addLines(text, "before ", object.keptLines.before);
    addLines(text, "block ", object.placeholderBlock.lines);
    addLines(text, "after ", object.keptLines.after);
    placed.push_back(std::move(text));
  }
  return placed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInputBytes || atlasPages(data, size) > kMaxAtlasPages) return 0;
  LayoutView view;
  view.PageWidth = 1000;
  if (!ReadLayoutText(view, fuzz::asText(data, size), "", standInImages(view)).ok()) return 0;
  fuzz::expect(view.ObjectCount() <= LayoutView::kMaxObjects, "more objects than a page takes");

  const LayoutWriteContext context = fixedTime();
  platform::Result<LayoutFileText> written = FormatLayoutFile(view, nullptr, true, context);
  fuzz::expect(written.ok(), "a page read from a layout file does not write back");
  // A placeholder's block, what the print server draws for it, is written as it was read.
  for (int i = 0; i < view.ObjectCount(); ++i) {
    std::string block;
    for (const std::string& line : view.Object(i)->placeholderBlock.lines) block += line + "\r\n";
    fuzz::expect(written->text.find(block) != std::string::npos, "a placeholder's block is not written as it was read");
  }
  LayoutView again;
  again.PageWidth = 1000;
  fuzz::expect(ReadLayoutText(again, written->text, "", standInImages(again)).ok(), "a written layout does not read");
  if (!withinAKilometre(view)) return 0;
  fuzz::expect(placedObjects(again) == placedObjects(view),
               "a written layout reads to other objects, places or kept lines");
  platform::Result<LayoutFileText> rewritten = FormatLayoutFile(again, nullptr, true, context);
  fuzz::expect(rewritten.ok() && rewritten->text == written->text, "a layout read and written again changes");

  LayoutView whole;
  whole.PageWidth = 1000;
  fuzz::expect(ReadLayoutText(whole, fuzz::asText(data, size), "", standInImages(whole, true)).ok(),
               "a layout read with its placeholders does not read with their images");
  fuzz::expect(pageLines(whole) == pageLines(view), "a placeholder's page lines are not its image's");
  return 0;
}
