#pragma once
// The files and folders of the source tree and of the build that tests and benchmarks
// read, run or write into. Their build definitions name them relative to the source root
// or to the build folder (tessaro_test_path_definitions), so that a file compiles alike in
// every clone and build folder and the compiler cache serves it to each; only
// test_paths.cpp is compiled with the two roots themselves.

namespace test_support {

// `relative`, a path inside the source tree ("." for the root), under this clone's source
// root. The text lives as long as the process, as a string literal would.
const char* SourcePath(const char* relative);
// `relative`, a path inside the build folder, under this build's folder.
const char* BuildPath(const char* relative);

}  // namespace test_support
