// Tagged raster lines of 10,000 samples decoded and encoded per second in the three coded
// forms (an 8-bit palette design with runs, 16-bit and 24-bit samples), beside a plain copy
// of the line's samples; and whole files copied block by block, beside a plain copy of the
// same file's bytes.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/raster/raster_lines.h"
#include "foundation/raster/tagged_raster_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 10000;
constexpr int kHeight = 64;

struct Form {
  const char* name;
  int bits;
};
constexpr Form kForms[] = {{"palette8", 8}, {"words16", 16}, {"bytes24", 24}};

// A folder of this process, removed at exit.
const fs::path& folder() {
  static const struct Folder {
    fs::path path;
    Folder() {
      std::string pattern = (fs::temp_directory_path() / "raster-bench-XXXXXX").string();
      path = mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
  } made;
  return made.path;
}

// Design lines: palette runs of 1 to 40 samples, or full-range samples with small steps.
std::vector<std::int32_t> designLine(int bits, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::int32_t> line(kWidth);
  if (bits < 16) {
    for (std::size_t i = 0; i < line.size();) {
      const auto value = static_cast<std::int32_t>(random() % 100);
      for (std::size_t run = 1 + random() % 40; run > 0 && i < line.size(); --run) line[i++] = value;
    }
  } else {
    const std::int32_t top = (1 << (bits - 1)) - 1;
    std::int32_t value = top / 2;
    for (std::int32_t& sample : line) sample = value = std::clamp(value + static_cast<std::int32_t>(random() % 9) - 4, 0, top);
  }
  return line;
}

// Writes a file of kHeight design lines and returns its path.
std::string designFile(const Form& form) {
  const std::string path = (folder() / (std::string(form.name) + ".tr")).string();
  if (fs::exists(path)) return path;
  raster::RasterFile file = OpenRasterFile(path, "w");
  raster::RasterInfo info;
  info.width = kWidth;
  info.height = kHeight;
  info.colours = 100;
  info.sampleBits = static_cast<std::uint8_t>(form.bits);
  WriteRasterRecord(*file, raster::kInfoTag, info);
  for (unsigned line = 0; line < kHeight; ++line) WriteRasterLine(*file, designLine(form.bits, line));
  CloseRasterFile(std::move(file));
  return path;
}

void decodeLines(benchmark::State& state, const Form& form) {
  raster::RasterFile file = OpenRasterFile(designFile(form), "r");
  std::vector<std::vector<std::uint8_t>> coded;
  for (int line = 0; line < kHeight; ++line) {
    std::vector<std::uint8_t> buffer(RasterLineBufferLength(*file));
    buffer.resize(static_cast<std::size_t>(ReadRawLine(*file, line, buffer)));
    coded.push_back(std::move(buffer));
  }
  std::vector<std::int32_t> samples(kWidth);
  std::size_t line = 0;
  for (auto _ : state) {
    DecodeSamples(*file, coded[line++ % kHeight], samples);
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void encodeLines(benchmark::State& state, const Form& form) {
  // A handle that never writes a line: the encoder needs only its sample form.
  raster::RasterFile file = OpenRasterFile((folder() / "encode.tr").string(), "w");
  raster::RasterInfo info;
  info.width = kWidth;
  info.height = 1;
  info.sampleBits = static_cast<std::uint8_t>(form.bits);
  WriteRasterRecord(*file, raster::kInfoTag, info);
  std::vector<std::vector<std::int32_t>> lines;
  for (unsigned line = 0; line < 8; ++line) lines.push_back(designLine(form.bits, line));
  std::vector<std::uint8_t> out(RasterLineBufferLength(*file));
  std::size_t line = 0;
  for (auto _ : state) {
    const std::vector<std::int32_t>& samples = lines[line++ % lines.size()];
    std::size_t length = 0;
    for (std::size_t first = 0; first < samples.size(); first += raster::kBlockSamples) {
      const std::size_t count = std::min(raster::kBlockSamples, samples.size() - first);
      length += static_cast<std::size_t>(
          EncodeBlock(*file, std::span(out).subspan(length), std::span(samples).subspan(first, count)));
    }
    benchmark::DoNotOptimize(length);
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The reference: a line's samples copied as they are.
void BM_CopyLineSamples(benchmark::State& state) {
  const std::vector<std::int32_t> line = designLine(8, 1);
  std::vector<std::int32_t> copy(line.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), line.data(), line.size() * sizeof(std::int32_t));
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyLineSamples);

void copyRasterFile(benchmark::State& state, const Form& form) {
  const std::string source = designFile(form);
  const std::string target = (folder() / "copy.tr").string();
  for (auto _ : state) benchmark::DoNotOptimize(CopyRasterFile(source, target));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(source)));
}

// The reference: the same file's bytes copied as a whole.
void copyFileBytes(benchmark::State& state, const Form& form) {
  const std::string source = designFile(form);
  const fs::path target = folder() / "plain.tr";
  for (auto _ : state) fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(source)));
}

const bool registered = [] {
  for (const Form& form : kForms) {
    benchmark::RegisterBenchmark((std::string("BM_DecodeLine/") + form.name).c_str(), decodeLines, form);
    benchmark::RegisterBenchmark((std::string("BM_EncodeLine/") + form.name).c_str(), encodeLines, form);
    benchmark::RegisterBenchmark((std::string("BM_CopyRasterFile/") + form.name).c_str(), copyRasterFile, form);
    benchmark::RegisterBenchmark((std::string("BM_CopyFileBytes/") + form.name).c_str(), copyFileBytes, form);
  }
  return true;
}();

}  // namespace
