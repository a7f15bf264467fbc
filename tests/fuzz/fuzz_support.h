#pragma once
// What the fuzz targets share. Each target is one file defining LLVMFuzzerTestOneInput,
// built as a libFuzzer program and, in every build, replayed over its corpus by
// fuzz_corpus_tests (corpus/<target>/).
//
// A target that needs a file writes the input into the process's private folder (made
// with mkdtemp, beside the process's own settings, data and temporary folders, as the
// tests have them). A broken promise that is no crash (a round trip that does not come
// back) is reported through expect(), which aborts, so the fuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The folder of this process for the files a target writes; it and the process's folders
// are made on first use and removed when the process ends.
const std::filesystem::path& privateFolder();

// Writes the bytes as `relativePath` below the private folder (replacing any file there,
// making its folders) and returns the file's path.
std::string writeFile(std::string_view relativePath, std::span<const std::uint8_t> bytes);
std::string writeFile(std::string_view relativePath, std::string_view text);

// The whole file; empty when it cannot be read.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// Prints the promise that was broken and aborts.
[[noreturn]] void fail(std::string_view what);
inline void expect(bool condition, std::string_view what) {
  if (!condition) fail(what);
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Calls `check` with every line of the input, split at LF only, so a CR stays in the line
// for the reader to handle.
template <typename Check>
void forEachLine(const std::uint8_t* data, std::size_t size, Check check) {
  std::string_view text = asText(data, size);
  for (;;) {
    const std::size_t end = text.find('\n');
    check(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace fuzz
