// Replays every file of tests/fuzz/corpus/<target>/ through its fuzz target, so that the
// seeds and every input that once crashed a reader keep passing in every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

using FuzzEntry = int (*)(const std::uint8_t*, std::size_t);

struct FuzzTarget {
  const char* name;
  FuzzEntry entry;
};

// Test names and listings show the target's name.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

}  // namespace

// Each target's entry point, renamed from LLVMFuzzerTestOneInput to <target>_fuzz.
#define TESSARO_FUZZ_TARGET(target) extern "C" int target##_fuzz(const std::uint8_t*, std::size_t);
#include "fuzz_targets.inc"
#undef TESSARO_FUZZ_TARGET

namespace {

constexpr FuzzTarget kTargets[] = {
#define TESSARO_FUZZ_TARGET(target) {#target, target##_fuzz},
#include "fuzz_targets.inc"
#undef TESSARO_FUZZ_TARGET
};

const fs::path kCorpus = TESSARO_FUZZ_CORPUS_DIR;

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, EveryCorpusFilePassesThroughItsTarget) {
  const fs::path folder = kCorpus / GetParam().name;
  ASSERT_TRUE(fs::is_directory(folder)) << folder << " is missing";
  const std::vector<fs::path> files = filesIn(folder);
  EXPECT_FALSE(files.empty()) << folder << " holds no seeds";
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> bytes = fuzz::readFile(file);
    // A broken promise aborts the program: the last file named is the one that broke it.
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    GetParam().entry(bytes.data(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget>& target) { return std::string(target.param.name); });

TEST(CorpusFolders, EveryFolderBelongsToATarget) {
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::any_of(std::begin(kTargets), std::end(kTargets), [&](const FuzzTarget& t) { return name == t.name; }))
        << name << " has no fuzz target";
  }
}

}  // namespace
