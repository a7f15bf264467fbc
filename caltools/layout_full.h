#pragma once
// What the colour tools that place pages on the layout say when it is full.

#include <string_view>

inline constexpr std::string_view kLayoutFull = "The layout holds 1000 objects already.";
