// The calibration archive import: the input is the archive file (a plain stream reads as
// itself, so inputs explore the structure; gzip inputs exercise the decompression). Each
// run imports into an empty calibration folder, answering Yes to every question. An
// import writes only its one calibration there; a failed one leaves nothing.

#include <filesystem>
#include <string>

#include "calibration/archive/calibration_import.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct SilentUi : CalibrationImportUi {
  bool askYesNo(const std::string&) override { return true; }
  void showError(const std::string&) override {}
  void showInformation(const std::string&) override {}
  void showProgress(int percent, const std::string&) override {
    fuzz::expect(percent >= 0 && percent <= 100, "progress beyond 0..100");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path base = fuzz::privateFolder() / "calibration_archive";
  fs::remove_all(base);
  const std::string archive = fuzz::writeFile("calibration_archive/in.cds", {data, size});
  const fs::path root = base / "Klt";
  fs::create_directories(root);
  SilentUi ui;
  platform::Result<std::string> imported = ImportCalibrationArchive(archive, root.string(), ui);

  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(root)) {
    ++entries;
    fuzz::expect(imported.ok() && entry.path().filename() == *imported, "the import left something else behind");
  }
  fuzz::expect(!imported.ok() || entries == 1, "an imported calibration has no folder");
  for (const auto& entry : fs::directory_iterator(base))
    fuzz::expect(entry.path().filename() == "in.cds" || entry.path().filename() == "Klt",
                 "the import wrote outside its calibration folder");
  return 0;
}
