#pragma once
// Reads the symbols a shared library exports: the defined global and weak entries of its
// ELF dynamic symbol table, the names a host's dlsym can find.

#include <filesystem>
#include <set>
#include <string>

#include "platform/result.h"

namespace driver_test {

// The exported names of the 64-bit little-endian ELF file at `path`; an error when the file
// cannot be read or is not such a file, or when a table or name lies outside it.
platform::Result<std::set<std::string>> ExportedSymbols(const std::filesystem::path& path);

}  // namespace driver_test
