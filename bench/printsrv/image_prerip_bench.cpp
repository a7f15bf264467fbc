// The print server's image preparation: the colour table a pre-rip builds, fed an image
// of one million distinct colours, and the clip mask of a 10,000 x 10,000 picture (the
// wand from the corners and an erosion), with the memory it holds.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "printsrv/composer/colour_hash.h"
#include "printsrv/composer/image_clip_mask.h"

namespace {

std::size_t residentBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  unsigned long long size = 0, resident = 0;
  if (file) {
    if (std::fscanf(file, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// One million RGB pixels, every one a colour of its own, in an order that is not the
// colours' own (a photograph's neighbours are rarely numeric neighbours).
std::vector<std::uint8_t> distinctColours(std::size_t count) {
  std::vector<std::uint8_t> pixels(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
    pixels[i * 3] = static_cast<std::uint8_t>(value >> 16);
    pixels[i * 3 + 1] = static_cast<std::uint8_t>(value >> 8);
    pixels[i * 3 + 2] = static_cast<std::uint8_t>(value);
  }
  return pixels;
}

void BM_ColourHashDistinctColours(benchmark::State& state) {
  constexpr std::size_t kPixels = 1'000'000;
  const std::vector<std::uint8_t> pixels = distinctColours(kPixels);
  for (auto _ : state) {
    composer::ColourHash hash(3, composer::ColourHash::SlotsFor(kPixels));
    for (std::size_t i = 0; i < kPixels; ++i) benchmark::DoNotOptimize(hash.Add(pixels.data() + i * 3));
    if (hash.Count() != kPixels) state.SkipWithError("colours were merged");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
  state.SetLabel("items/s = pixels/s, table set up included (sized as a pre-rip sizes it)");
}
BENCHMARK(BM_ColourHashDistinctColours)->Unit(benchmark::kMillisecond)->Iterations(3);

// A red disc on a white background: the wand clears the background from the four
// corners, then an erosion of 3 (two passes) peels the disc.
void BM_ClipMaskLargePicture(benchmark::State& state) {
  constexpr int kSide = 10'000;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = residentBytes();
    platform::Result<composer::ClipMaskPicture> picture = composer::ClipMaskPicture::Allocate(kSide, kSide);
    if (!picture) {
      state.SkipWithError(picture.error().c_str());
      return;
    }
    const long long radius = kSide / 3, centre = kSide / 2;
    for (int y = 0; y < kSide; ++y) {
      std::uint8_t* row = picture->row(y).data();
      for (int x = 0; x < kSide; ++x) {
        const long long dx = x - centre, dy = y - centre;
        const bool disc = dx * dx + dy * dy < radius * radius;
        const std::uint8_t pixel[4] = {255, static_cast<std::uint8_t>(disc ? 0 : 255),
                                       static_cast<std::uint8_t>(disc ? 0 : 255), 255};
        std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, pixel, 4);
      }
    }
    ClipMaskWorkspace work;
    state.ResumeTiming();
    composer::MaskPicture(*picture, composer::kClipCreateMask, 3, work);
    state.PauseTiming();
    state.counters["peak_growth_MiB"] = static_cast<double>(residentBytes() - before) / (1 << 20);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ClipMaskLargePicture)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
