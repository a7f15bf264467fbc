#pragma once
// Reads back a PDF the way a user's tools do: poppler's pdftotext and pdfinfo.

#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace pdf_tools {

// The tool's standard output; empty when it could not run or failed.
inline std::string Run(const std::string& program, const std::vector<std::string>& arguments) {
  platform::Result<platform::ChildProcess> child =
      platform::ChildProcess::start(program, arguments, platform::ChildOptions{.pipeOutput = true});
  if (!child) return {};
  std::string output;
  char buffer[4096];
  for (;;) {
    platform::Result<std::size_t> got = child->read(buffer, sizeof buffer, std::chrono::seconds(60));
    if (!got || *got == 0) break;
    output.append(buffer, *got);
    if (child->outputEnded()) break;
  }
  platform::Result<std::optional<platform::ExitStatus>> status = child->wait(std::chrono::seconds(60));
  if (!status || !*status || !(*status)->succeeded()) return {};
  return output;
}

// The document's text, pages separated by form feeds, in reading layout.
inline std::string Text(const std::string& pdf) { return Run("pdftotext", {"-layout", pdf, "-"}); }
// pdfinfo's "Key: value" lines.
inline std::string Info(const std::string& pdf) { return Run("pdfinfo", {pdf}); }
// The words with their boxes in points from the page's top left, as XHTML.
inline std::string Boxes(const std::string& pdf) { return Run("pdftotext", {"-bbox", pdf, "-"}); }

}  // namespace pdf_tools
