// The layout archive reader: the input is the archive file (a plain stream reads as
// itself, so inputs explore the structure; gzip inputs exercise the decompression). The
// images of the layout are not read, only unpacked. Nothing may appear beside the archive
// but its extraction folder, and a refused archive leaves not even that.

#include <filesystem>
#include <string>

#include "layout/layout_archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path jobs = fuzz::privateFolder() / "layout_archive";
  fs::remove_all(jobs);
  const std::string archive = fuzz::writeFile("layout_archive/in.lsd", {data, size});
  LayoutView view;
  LayoutArchiveReadHooks hooks;
  hooks.layout.readChart = [](const std::string&) -> platform::Result<ColorChartFile> {
    return platform::Error{"not read"};
  };
  hooks.askReplace = [](const std::string&) { return true; };
  const bool read = ReadLayoutArchive(view, archive, hooks).ok();

  for (const auto& entry : fs::directory_iterator(jobs)) {
    const std::string name = entry.path().filename().string();
    fuzz::expect(name == "in.lsd" || (read && name == "in"), "the archive left something beside it");
  }
  fuzz::expect(!fs::exists(jobs.parent_path() / "evil"), "the archive wrote outside its folder");
  fuzz::expect(view.ObjectCount() <= LayoutView::kMaxObjects, "more objects than a page takes");
  return 0;
}
