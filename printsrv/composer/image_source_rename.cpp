/*
 * Renames a printed job's source image in its own folder and logs the outcome. RenamedSourcePath
 * works out the new name without touching the disk, and RenameSourceImage applies it with
 * std::rename.
 */
#include "printsrv/composer/image_source_rename.h"

#include <cerrno>
#include <cstdio>

#include "foundation/log/debug_log.h"

namespace composer {

std::optional<std::string> RenamedSourcePath(std::string_view path) {
  std::string renamed(path);
  const std::size_t nameStart = renamed.find_last_of('/') + 1;  // 0 without a folder
  const std::size_t dot = renamed.find_last_of('.');
  // Refused when the last dot belongs to a folder name or the path ends in "/"; a trailing dot
  // gains "_", so "pic." becomes "pic._".
  if (dot == std::string::npos || dot < nameStart || nameStart == renamed.size()) return std::nullopt;
  if (dot + 1 < renamed.size()) {
    renamed[dot + 1] = '_';
  } else {
    renamed += '_';
  }
  return renamed;
}

void RenameSourceImage(std::string_view path) {
  const std::string from(path);
  const std::optional<std::string> to = RenamedSourcePath(path);
  if (!to) {
    LogPrintf(" === Not renaming %s: the name has no extension\r\n", from.c_str());
    return;
  }
  LogPrintf(" === Renaming %s to %s\r\n", from.c_str(), to->c_str());
  const int result = std::rename(from.c_str(), to->c_str());
  const int error = result == 0 ? 0 : errno;
  // The two flags say whether the rename was refused for access and whether the file was missing.
  LogPrintf(" Result: %d %d\r\n", error == EACCES ? 1 : 0, error == ENOENT ? 1 : 0);
}

}  // namespace composer
