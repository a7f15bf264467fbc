// The bytes a web client may send on one connection: request heads, bodies and the next
// requests, read as the service reads them. A head never grows past its limits nor holds a
// CR that does not end a line, a body is never longer than allowed, a posted form gives a
// bounded filter, and no request path names a file outside the Http folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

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
