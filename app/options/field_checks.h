#pragma once
// The checks of the option dialogs' typed numbers, with the messages the operator sees:
// a field that holds no number, or a number outside its range, keeps the dialog open.

#include <optional>
#include <string>
#include <string_view>

// Typed text as a number (C locale; blanks around it allowed); nothing when it is not one.
std::optional<double> ParseNumberField(std::string_view text);
// Typed text as a whole number; nothing when it is not one or lies outside the int range.
std::optional<int> ParseIntegerField(std::string_view text);

inline constexpr std::string_view kNotANumberText = "Please enter a number.";
inline constexpr std::string_view kNotAnIntegerText = "Please enter an integer.";

bool InRange(double value, double lowest, double highest);
// "Please enter a number between 0 and 100000."
std::string NumberRangeMessage(double lowest, double highest);
// "Please enter an integer between 1 and 200."
std::string IntegerRangeMessage(int lowest, int highest);
