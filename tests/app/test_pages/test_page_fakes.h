#pragma once
// Stand-ins for what the test pages ask of the printer binding and the windows, and the
// reading of a page or a queued job's files, shared by the test pages' tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/test_pages/test_pages.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "layout/page_script.h"
#include "tests/support/file_contents.h"

namespace test_page_fakes {

class FakePrinter : public test_pages::TestPagePrinter {
 public:
  std::optional<std::vector<std::uint8_t>> newRecord;
  std::vector<bool> newRecordEdits;
  std::optional<std::string> modeText;
  std::unique_ptr<KLT_CLASS> current;
  std::string currentName;

  // A calibration's settings as its folder holds them.
  std::optional<std::vector<std::uint8_t>> LoadJobSettings(std::string_view name) override {
    platform::Result<std::vector<std::uint8_t>> record = ReadCalibrationCfg(name);
    if (!record) return std::nullopt;
    return *record;
  }
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord(bool edit) override {
    newRecordEdits.push_back(edit);
    return newRecord;
  }
  std::optional<std::string> PrintingModeText(std::span<const std::uint8_t>) const override { return modeText; }
  const KLT_CLASS* CurrentCalibration() const override { return current.get(); }
  std::string CurrentCalibrationName() const override { return currentName; }
};

class FakeWindows : public test_pages::TestPagesHost {
 public:
  std::vector<std::string> errors;
  std::vector<std::string> questions;
  bool answerYes = true;
  bool transparencyOk = true;
  int transparencyRuns = 0;
  std::optional<test_pages::ColourPageChoice> colourChoice;

  void showError(std::string_view text) override { errors.emplace_back(text); }
  bool askYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answerYes;
  }
  bool RunTransparencyDialog(KLT_CLASS&) override {
    ++transparencyRuns;
    return transparencyOk;
  }
  std::optional<test_pages::ColourPageChoice> RunColourCalibrationDialog() override { return colourChoice; }
};

// The lines of a page, each of which must end in CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << start;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Compares a page with its golden file (TEST_PAGES_UPDATE_GOLDEN writes it instead), and
// reads every line back through the PageScript tokenizer to the same text.
inline void ExpectGolden(const std::string& page, const std::string& file) {
  const std::filesystem::path path = std::filesystem::path(TEST_PAGES_GOLDEN_DIR) / file;
  if (std::getenv("TEST_PAGES_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << page;
  } else {
    EXPECT_EQ(page, test_support::FileContents(path)) << file;
  }
  for (const std::string& line : Lines(page)) {
    platform::Result<page_script::Item> item = page_script::parseLine(line);
    ASSERT_TRUE(item) << line << ": " << item.error();
    EXPECT_EQ(page_script::formatLine(*item), line);
  }
}

}  // namespace test_page_fakes
