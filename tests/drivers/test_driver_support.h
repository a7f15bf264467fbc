#pragma once
// What the tests of the plug-in hosts share: a program folder holding chosen test
// plug-ins, scripted answers of the test plug-in set through its environment, and the
// record of the calls it got (see test_driver.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"

namespace test_driver {

// The plug-ins the tests build.
inline constexpr std::string_view kFullPlugin = "test_driver.drv";        // every export
inline constexpr std::string_view kRequiredOnlyPlugin = "second_driver.drv";  // required exports only
inline constexpr std::string_view kIncompletePlugin = "incomplete_driver.drv";  // lacks required exports
inline constexpr std::string_view kNoModelsLibrary = "no_models.drv";     // no PrinterList

// Lengths of the settings records of the full and the required-only plug-in.
inline constexpr std::size_t kFullRecordLength = 252;
inline constexpr std::size_t kRequiredOnlyRecordLength = 200;

// The full plug-in's model the workstation tests print on, and its group.
inline constexpr const char* kPrinter = "Test JV-A";
inline constexpr std::int32_t kPrinterGroup = 25;

// A program folder for one test, holding copies of test plug-ins under chosen names.
class PluginFolder {
 public:
  const test_support::ScratchFolder& scratch() const { return folder_; }
  std::string str() const { return folder_.str(); }

  // Copies a built plug-in into the folder, under its own name or `as`.
  std::filesystem::path install(std::string_view plugin, std::string_view as = {}) const {
    std::filesystem::path target = folder_.path() / std::string(as.empty() ? plugin : as);
    std::filesystem::copy_file(std::filesystem::path(TEST_DRIVER_DIR) / std::string(plugin), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
  }

 private:
  test_support::ScratchFolder folder_;
};

// Sets an environment variable for the life of the object, restoring its old state.
class ScopedEnv : public test_support::ScopedVariable {
 public:
  ScopedEnv(const char* name, const std::string& value) : ScopedVariable(name, value.c_str()) {}
};

// One call the test plug-in recorded.
struct Call {
  std::string plugin;  // the file name of the plug-in that got it
  std::string name;    // the export
  std::vector<std::string> args;
};

// Points the test plug-ins' call record at a fresh file for the life of the object.
class CallLog {
 public:
  CallLog() : path_(folder_.path() / "calls.log"), env_("TESSARO_TEST_DRIVER_LOG", path_.string()) {}

  std::vector<Call> calls() const {
    std::vector<Call> result;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
      fields.push_back(line.substr(start));
      if (fields.size() < 2) continue;
      result.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return result;
  }

  // The calls of one export, in order.
  std::vector<Call> calls(std::string_view name) const {
    std::vector<Call> result;
    for (Call& call : calls())
      if (call.name == name) result.push_back(std::move(call));
    return result;
  }

  // The export names in call order.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const Call& call : calls()) result.push_back(call.name);
    return result;
  }

  // Each page's rows as the plug-in got them: for every StartPrinterPage, the rows of the
  // SendPrinterLine calls after it.
  std::vector<std::vector<int>> pageRows() const {
    std::vector<std::vector<int>> pages;
    for (const Call& call : calls()) {
      if (call.name == "StartPrinterPage") pages.emplace_back();
      if (call.name == "SendPrinterLine" && !pages.empty()) pages.back().push_back(std::stoi(call.args[0]));
    }
    return pages;
  }

  // The height the first page was started with; 0 before any page.
  int firstPageHeight() const {
    const std::vector<Call> pages = calls("StartPrinterPage");
    return pages.empty() ? 0 : std::stoi(pages[0].args[3]);
  }

 private:
  test_support::ScratchFolder folder_;
  std::filesystem::path path_;
  ScopedEnv env_;
};

// A page of `count` rows, each sent once, in order.
inline std::vector<int> AllRows(int count) {
  std::vector<int> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)] = i;
  return rows;
}

// The bytes of a hexadecimal text as the plug-in records blocks.
inline std::vector<std::uint8_t> HexBytes(std::string_view text) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
  return bytes;
}

}  // namespace test_driver
