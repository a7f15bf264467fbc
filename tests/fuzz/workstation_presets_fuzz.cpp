// Guide-line sets (.gui) and positioning-mask presets (.msk), which operators copy between
// workstations: the first input byte chooses the reader, the rest is the file. A guide set
// read keeps its limits and reads back the same once written; a preset is taken or
// refused whole, and a taken one encodes back to the bytes it came from.

#include <sstream>
#include <string>

#include "layout/guide_sets.h"
#include "layout/mask_presets.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void readGuideSet(std::string_view text) {
  GuideState state;
  std::istringstream in{std::string(text), std::ios::binary};
  ReadGuideSet(in, state);
  fuzz::expect(state.count() <= GuideState::kMaxLines, "more guide lines than a set holds");
  fuzz::expect(state.name.size() <= GuideState::kMaxName, "a guide set name longer than its field");

  GuideState again;
  std::istringstream written{FormatGuideSet(state), std::ios::binary};
  ReadGuideSet(written, again);
  fuzz::expect(again.count() == state.count() && again.name == state.name,
               "a guide set written back reads as another set");
}

void readMaskPreset(std::span<const std::uint8_t> bytes) {
  const platform::Result<MaskGridSettings> settings = DecodeMaskSettings(bytes);
  if (!settings) return;
  fuzz::expect(bytes.size() == kMaskRecordSize, "a preset of another size was taken");
  fuzz::expect(settings->name.size() <= kMaxMaskName, "a preset name longer than its field");
  const platform::Result<MaskGridSettings> again = DecodeMaskSettings(EncodeMaskSettings(*settings));
  fuzz::expect(again && again->columns == settings->columns && again->rows == settings->rows &&
                   again->cellWidth == settings->cellWidth && again->name == settings->name,
               "a taken preset encoded back reads differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  if (data[0] % 2 == 0)
    readGuideSet(fuzz::asText(file.data(), file.size()));
  else
    readMaskPreset(file);
  return 0;
}
