// The bytes a web client may send on one connection: request heads, bodies and the next
// requests, read as the service reads them. A head taken never breaks its limits (a line,
// the head's lines and bytes), never holds a CR that does not end a line, a header line
// that is not a name with its colon, a body in chunks or two different body lengths, and
// its body length is the one it gives; a posted form gives a bounded filter, and no
// request path names a file outside the Http folder.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "app/web/http_request.h"
#include "app/web/job_list_filter.h"
#include "app/web/static_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// An Http folder with one page and a file beside it that must never be served.
const std::filesystem::path& HttpFolder() {
  static const std::filesystem::path folder = [] {
    fuzz::writeFile("site/secret.txt", "secret");
    fuzz::writeFile("site/Http/frameset.html", "<html></html>");
    fuzz::writeFile("site/Http/css/list.css", "body {}");
    return fuzz::privateFolder() / "site/Http";
  }();
  return folder;
}

bool EqualsNoCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// A head the reader took, read again on its own terms, line by line: whatever the reader
// let through that breaks a limit, or that says where the body ends in another way than
// the length taken, shows here.
void CheckTakenHead(std::string_view head, const web::HttpRequest& request) {
  fuzz::expect(head.size() <= web::kMaxHeadBytes, "a head over its byte limit taken");
  std::size_t lines = 0;
  std::optional<std::size_t> bodyLength;
  for (std::size_t start = 0, end; (end = head.find('\n', start)) != std::string_view::npos; start = end + 1) {
    std::string_view line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fuzz::expect(line.size() <= web::kMaxRequestLine, "a line over its limit taken");
    // Blank lines before the request line, and the empty line that ends the head.
    if (line.empty()) continue;
    if (++lines == 1) continue;  // the request line
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const bool named = colon != std::string_view::npos && !name.empty() && name.find_first_of(" \t") == name.npos;
    fuzz::expect(named, "a header line that is not a name with its colon taken");
    fuzz::expect(!EqualsNoCase(name, "Transfer-Encoding"), "a body in chunks taken");
    if (!EqualsNoCase(name, "Content-Length")) continue;
    for (std::string_view lengths = line.substr(colon + 1);;) {
      const std::size_t comma = lengths.find(',');
      const std::string_view number = Trimmed(lengths.substr(0, comma));
      fuzz::expect(!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos,
                   "a body length that is no number taken");
      std::size_t length = 0;
      for (const char digit : number)
        length = std::min(length * 10 + static_cast<std::size_t>(digit - '0'), web::kMaxBody + 1);
      fuzz::expect(length <= web::kMaxBody, "a body length over its limit taken");
      fuzz::expect(!bodyLength || *bodyLength == length, "two different body lengths taken");
      bodyLength = length;
      if (comma == std::string_view::npos) break;
      lengths.remove_prefix(comma + 1);
    }
  }
  fuzz::expect(lines <= web::kMaxHeadLines, "a head over its line limit taken");
  fuzz::expect(request.bodyLength == bodyLength.value_or(0), "a body length other than the head gives taken");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::asText(data, size);
  const std::filesystem::path http = std::filesystem::canonical(HttpFolder());
  web::RequestHeadReader reader;
  std::size_t at = 0, headStart = 0;
  while (at < input.size()) {
    const web::RequestHeadReader::Step step = reader.Feed(input[at++]);
    if (step == web::RequestHeadReader::Step::Refused) break;
    if (step == web::RequestHeadReader::Step::More) continue;
    const std::string_view head = input.substr(headStart, at - headStart);
    for (std::size_t cr = head.find('\r'); cr != std::string_view::npos; cr = head.find('\r', cr + 1))
      fuzz::expect(cr + 1 < head.size() && head[cr + 1] == '\n', "a CR that ends no line in a head taken");
    const web::HttpRequest& request = reader.request();
    CheckTakenHead(head, request);
    fuzz::expect(request.method.size() <= web::kMaxMethod, "method over its limit");
    fuzz::expect(request.path.size() + request.query.size() <= web::kMaxTarget, "target over its limit");
    fuzz::expect(request.bodyLength <= web::kMaxBody, "body over its limit");
    const std::string_view body = input.substr(at, request.bodyLength);
    at += body.size();
    const platform::Result<web::JobListFilter> filter = web::FilterFromForm(body, 1709294400);
    fuzz::expect(!filter || filter->nameFilter.size() <= web::kMaxFormValue, "name filter over its limit");
    (void)web::FirstRowFromQuery(request.query);
    if (const auto file = web::ResolveStaticFile(http, request.path)) {
      const auto [end, rest] = std::mismatch(http.begin(), http.end(), file->begin(), file->end());
      fuzz::expect(end == http.end() && rest != file->end(), "a file outside the Http folder");
    }
    reader.Reset();
    headStart = at;
  }
  return 0;
}
