// Model images of legacy calibrations: the input is a `klt` file. The head check either
// refuses it or gives block offsets that all lie inside it; every record and plane those
// offsets name, and the last grid cell, can then be read.

#include "calibration/legacy/klt_image.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  const platform::Result<legacy::KltLayout> layout = legacy::CheckKltImage(image);
  if (!layout) {
    fuzz::expect(layout.error() == legacy::kKltCorruptedText, "a refused image gives another text");
    return 0;
  }
  const legacy::KltImageHeader& h = layout->header;
  fuzz::expect(h.channels >= 1 && h.channels <= legacy::kMaxModelChannels, "channel count outside its range");
  fuzz::expect(h.spots < h.colours && h.colours <= legacy::kMaxModelColours, "colour count outside its range");
  fuzz::expect(layout->mixOffset + std::size_t(layout->mixCount) * legacy::kColourRecordLength <= size,
               "blocks end beyond the image");

  auto record = [&](std::size_t offset, int index) {
    return legacy::DecodeColorRecord(
        image.subspan(offset + std::size_t(index) * legacy::kColourRecordLength, legacy::kColourRecordLength));
  };
  for (int k = 0; k < h.channels; ++k) (void)record(layout->inkOffset, k);
  for (int k = 0; k < h.colours; ++k) (void)record(layout->colourOffset, k);
  for (int k = 0; k < layout->mixCount; ++k) (void)record(layout->mixOffset, k);
  for (int p = 0; p < h.planes; ++p) (void)legacy::DecodePlaneRecord(image, *layout, p);
  const std::size_t cells = std::size_t(h.planes) * h.rows * h.columns;
  fuzz::expect(layout->gridOffset + cells * layout->cellLength <= size, "the grid ends beyond the image");
  return 0;
}
