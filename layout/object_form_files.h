#pragma once
// The screening (raster) and curve files the properties form offers. The lists are read
// once, when the form is made: raster files "*.efx" from "<documents>/(Corvane)/Rasters";
// curve files "*.crv" from "<data>/Curves/Layers", then from "<documents>/(Corvane)/Curves".
// Each folder's files are sorted by name without regard to case. A missing folder adds
// nothing. Names the layout file cannot carry are left out: names with a comma (the
// layout writer refuses them) and names longer than 39 bytes.

#include <string>
#include <string_view>
#include <vector>

struct FormFileChoice {
  std::string folder;
  std::string name;
  // "%s/%s" of folder and name: what an object's raster or curve holds.
  std::string path() const;
};

struct FormFileLists {
  std::vector<FormFileChoice> rasters;
  std::vector<FormFileChoice> curves;
};

inline constexpr std::size_t kMaxFormFileName = 39;

FormFileLists ListFormFiles(const std::string& documentsFolder, const std::string& dataFolder);

// The list's index of the file an object's raster or curve names (compared by file name
// and extension, without regard to case); -1 when none matches.
int FindFormFile(const std::vector<FormFileChoice>& list, std::string_view path);
