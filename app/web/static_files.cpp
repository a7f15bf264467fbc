/*
 * Maps a request path to a file under the Http folder. The path is percent-decoded and checked for
 * a plain shape. Both the folder and the file are then resolved with canonical, and the file must
 * lie strictly below the folder and be a regular file. ContentTypeLine picks the header line for
 * the served file by its extension.
 */
#include "app/web/static_files.h"

#include <algorithm>
#include <system_error>

namespace web {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded; nothing for a '%' without two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // i + 2 must be a valid index, so a '%' in the last two places fails: "%4" is refused, while
    // "%41" decodes to one byte.
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return std::nullopt;
    decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return decoded;
}

// "/a/b.html": one or more components, none empty, none climbing up or hiding a separator.
bool IsPlainRelativeName(std::string_view path) {
  if (path.size() < 2 || path.front() != '/') return false;
  // Checked after decoding, so an encoded "%2e%2e" is refused here too; any "..", even one inside
  // a name, is refused.
  if (path.find("..") != std::string_view::npos) return false;
  if (path.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return false;
  return path.find("//") == std::string_view::npos && path.back() != '/';
}

bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& file) {
  const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  // All of the folder's components must match the file's leading ones, and the file must have at
  // least one more, so the folder itself does not count as inside.
  return folderEnd == folder.end() && fileAt != file.end();
}

}  // namespace

std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& httpFolder,
                                                       std::string_view requestPath) {
  const std::optional<std::string> decoded = PercentDecoded(requestPath);
  if (!decoded || !IsPlainRelativeName(*decoded)) return std::nullopt;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(httpFolder, error);
  if (error) return std::nullopt;
  // canonical fails for a file that does not exist, which ends here as nothing; symbolic links are
  // resolved before the inside test.
  const std::filesystem::path file = std::filesystem::canonical(folder / decoded->substr(1), error);
  if (error || !IsInside(folder, file) || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file;
}

std::string ContentTypeLine(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  const char* type = nullptr;
  if (extension == ".html" || extension == ".htm") type = "text/html; charset=UTF-8";
  else if (extension == ".css") type = "text/css; charset=UTF-8";
  else if (extension == ".js") type = "text/javascript; charset=UTF-8";
  else if (extension == ".png") type = "image/png";
  else if (extension == ".gif") type = "image/gif";
  else if (extension == ".jpg" || extension == ".jpeg") type = "image/jpeg";
  else if (extension == ".ico") type = "image/x-icon";
  return type == nullptr ? std::string() : std::string("Content-Type: ") + type + "\r\n";
}

}  // namespace web
