#pragma once
// The installed pages the web service sends as they are: only regular files inside the
// program's Http folder. A request path is percent-decoded first and refused when it
// holds "..", a backslash, a NUL or an empty component, or when the file it names
// resolves (symbolic links followed) outside the folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// The file that `requestPath` ("/frameset.html") names below `httpFolder`; nothing when
// the path is refused or names no regular file.
std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& httpFolder,
                                                       std::string_view requestPath);

// The Content-Type header line ("Content-Type: text/html; charset=UTF-8\r\n") for the
// kinds of file the pages use; empty for other names, which go without one.
std::string ContentTypeLine(const std::filesystem::path& file);

}  // namespace web
