#pragma once
// Texts with parts that vary, written as patterns: each part is a placeholder in angle
// brackets, "<path> is not a regular file", filled in order. A text made from a pattern can
// be taken apart again by whoever knows the pattern, as the queue record's status text
// fitter does to keep a file name whole.

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// `pattern` with its placeholders replaced, in order, by `parts`. A placeholder without a
// part stays as written; parts beyond the placeholders are left out.
std::string fillTextPattern(std::string_view pattern, std::initializer_list<std::string_view> parts);

}  // namespace platform
