// Sheet files of the simulated instruments, which testers write by hand: whatever the
// text, a sheet is read within its limits or refused, and one read writes back to a sheet
// of the same patches.

#include "caltools/simulation/sheet.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::writeFile("sheet.txt", std::span<const std::uint8_t>(data, size));
  const platform::Result<simulation::Sheet> sheet = simulation::ReadSheetFile(path);
  if (!sheet) return 0;
  fuzz::expect(sheet->patches.size() <= simulation::kMaxSheetPatches, "more patches than a sheet holds");
  for (const auto& patch : sheet->patches)
    for (float value : patch)
      fuzz::expect(value >= 0.0f && value <= simulation::kMaxSheetReflectance, "a reflectance outside 0..200");
  fuzz::expect(static_cast<bool>(simulation::WriteSheetFile(path, *sheet)), "the sheet read could not be written back");
  const platform::Result<simulation::Sheet> again = simulation::ReadSheetFile(path);
  fuzz::expect(again && again->patches.size() == sheet->patches.size(), "the sheet written back holds other patches");
  return 0;
}
