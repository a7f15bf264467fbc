/*
 * Builds the raster and curve lists the properties form offers and finds an object's file in them.
 * ListFormFiles fills each list folder by folder through AddFolder, so the curves of the data
 * folder stand before those of the documents folder, each folder in the order the listing sorts.
 */
#include "layout/object_form_files.h"

#include <algorithm>
#include <cctype>

#include "foundation/system/folder_listing.h"
#include "platform/paths.h"

namespace {

void AddFolder(std::vector<FormFileChoice>& list, const std::string& folder, std::string_view pattern) {
  for (const FileListEntry& entry : ListFolderFiles(folder, pattern, kListFilesOnly, kSortByName)) {
    // A name with a comma, or one longer than kMaxFormFileName, is skipped: a 40-byte name is left
    // out, a 39-byte one is kept.
    if (entry.name.find(',') != std::string::npos || entry.name.size() > kMaxFormFileName) continue;
    list.push_back({folder, entry.name});
  }
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string FormFileChoice::path() const { return folder + "/" + name; }

FormFileLists ListFormFiles(const std::string& documentsFolder, const std::string& dataFolder) {
  const std::string corvane = platform::joinPath(documentsFolder, "(Corvane)");
  FormFileLists lists;
  AddFolder(lists.rasters, platform::joinPath(corvane, "Rasters"), "*.efx");
  AddFolder(lists.curves, platform::joinPath(platform::joinPath(dataFolder, "Curves"), "Layers"), "*.crv");
  AddFolder(lists.curves, platform::joinPath(corvane, "Curves"), "*.crv");
  return lists;
}

// Only the file name is compared, not the folder, so when two folders hold the same name the first
// entry wins: a curve under the data folder hides a same-named one under the documents folder.
int FindFormFile(const std::vector<FormFileChoice>& list, std::string_view path) {
  const std::string_view name = platform::fileNameOf(path);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (SameNameIgnoringCase(list[i].name, name)) return static_cast<int>(i);
  return -1;
}
