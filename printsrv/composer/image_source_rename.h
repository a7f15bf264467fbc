#pragma once
// Source images of a printed job are renamed, so that the hot folder does not take them
// again: the character after the last "." of the file name becomes "_" (pic.tif becomes
// pic._if), in the file's own folder.

#include <optional>
#include <string>
#include <string_view>

namespace composer {

// The name a source image gets: only the file name (after the last "/") changes; a
// backslash is an ordinary character of a name here, so turning it into a folder
// separator would move the file elsewhere. Nothing for a file name without a ".".
std::optional<std::string> RenamedSourcePath(std::string_view path);

// Renames the file and logs the result.
void RenameSourceImage(std::string_view path);

}  // namespace composer
