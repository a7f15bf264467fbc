#pragma once
// Where the print server finds the pattern a layout names. The layout carries only a file
// name (the workstation offers the files of its raster folder); the name is looked up in
// the user's raster folder, "<documents>/(Corvane)/Rasters", and then in the data folder,
// the print server's working folder.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "printsrv/patterns/pattern_record.h"

// The folders searched for a pattern, in order.
std::vector<std::string> PatternFolders();

// The path of the pattern file `name` in the first of the folders that holds it. Refused
// when the name is not a single file name (a path, "..", empty) or no folder holds it.
platform::Result<std::string> FindPatternFile(std::string_view name);

// Finds and reads the pattern a layout names (ReadPatternFile).
platform::Result<PatternRecord> LoadNamedPattern(std::string_view name);
