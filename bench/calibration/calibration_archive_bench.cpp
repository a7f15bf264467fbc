// Exporting a 50 MB calibration folder into a calibration archive and importing it back
// (gzip at level 9 both ways, in 64 KiB blocks). The folder holds what a large
// calibration holds: a few big measurement and profile files of smooth, compressible
// data and some small ones.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/calibration/bench_data_folder.h"
#include "calibration/archive/calibration_archive.h"
#include "calibration/archive/calibration_import.h"
#include "calibration/store/calibration_store.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "Large";
constexpr std::size_t kFolderBytes = 50u << 20;

struct SilentUi : CalibrationImportUi {
  bool askYesNo(const std::string&) override { return true; }
  void showError(const std::string&) override {}
  void showInformation(const std::string&) override {}
  void showProgress(int, const std::string&) override {}
};

// The calibration folder and its archive, in a data folder of their own.
class BenchFolder {
 public:
  BenchFolder() {
    const fs::path folder = fs::path(GetCalibrationRoot()) / kName;
    fs::create_directories(folder);
    const std::size_t bigFiles = 5, bigSize = (kFolderBytes - 10 * 4096) / bigFiles;
    for (std::size_t f = 0; f < bigFiles; ++f) Write(folder / ("table" + std::to_string(f)), bigSize, f);
    for (std::size_t f = 0; f < 10; ++f) Write(folder / ("small" + std::to_string(f)), 4096, f + 10);
    archive = (data_.path() / "large.cds").string();
  }

  std::string archive;

 private:
  // Measured curves: slowly varying 16-bit values with some noise.
  static void Write(const fs::path& path, std::size_t size, std::size_t seed) {
    std::vector<char> bytes(size);
    std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(seed);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      const auto value = static_cast<std::uint16_t>(32768 + 30000 * std::sin(static_cast<double>(i) / 5000.0) +
                                                    static_cast<double>(noise % 64));
      bytes[i] = static_cast<char>(value & 0xFF);
      bytes[i + 1] = static_cast<char>(value >> 8);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  bench_support::BenchDataFolder data_;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

void BM_ExportArchive(benchmark::State& state) {
  BenchFolder& folder = Folder();
  const std::string source = (fs::path(GetCalibrationRoot()) / kName).string();
  for (auto _ : state) {
    if (!calibration_archive::WriteCalibrationArchive(source, kName, folder.archive).ok()) {
      state.SkipWithError("the export failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFolderBytes));
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(folder.archive)) / 1048576.0;
}

void BM_ImportArchive(benchmark::State& state) {
  BenchFolder& folder = Folder();
  const std::string source = (fs::path(GetCalibrationRoot()) / kName).string();
  if (!fs::exists(folder.archive) && !calibration_archive::WriteCalibrationArchive(source, kName, folder.archive).ok()) {
    state.SkipWithError("the export failed");
    return;
  }
  SilentUi ui;
  for (auto _ : state) {
    // The calibration exists: each import overwrites it, as the operator agrees.
    if (!ImportCalibrationArchive(folder.archive, GetCalibrationRoot(), ui).ok()) {
      state.SkipWithError("the import failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFolderBytes));
}

BENCHMARK(BM_ExportArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
