// The workstation's layout reader: the input is a layout file. Images are not read: each
// image record becomes an image object as the import would make it. What the reader puts
// on the page must write back into a layout file that reads again to as many objects.

#include <string>

#include "layout/layout_reader.h"
#include "layout/layout_writer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

LayoutReadHooks standInImages(LayoutView& page) {
  LayoutReadHooks hooks;
  hooks.importImage = [&page](const std::string&, std::unique_ptr<LayoutObject> object) {
    object->CreateImageWindow(page);
    return page.AddObject(std::move(object));
  };
  hooks.readChart = [](const std::string&) -> platform::Result<ColorChartFile> { return platform::Error{"not read"}; };
  return hooks;
}

// The objects that write a record of their own (placeholders write none).
int recordedObjects(const LayoutView& view) {
  int count = 0;
  for (int i = 0; i < view.ObjectCount(); ++i) count += view.Object(i)->kind != ObjectKind::kMissingImage;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LayoutView view;
  view.PageWidth = 1000;
  if (!ReadLayoutText(view, fuzz::asText(data, size), "", standInImages(view)).ok()) return 0;
  fuzz::expect(view.ObjectCount() <= LayoutView::kMaxObjects, "more objects than a page takes");

  platform::Result<LayoutFileText> written = FormatLayoutFile(view, nullptr, true, LayoutWriteContext{});
  fuzz::expect(written.ok(), "a page read from a layout file does not write back");
  LayoutView again;
  again.PageWidth = 1000;
  fuzz::expect(ReadLayoutText(again, written->text, "", standInImages(again)).ok(), "a written layout does not read");
  fuzz::expect(recordedObjects(again) == recordedObjects(view), "a written layout reads to other objects");
  return 0;
}
