#pragma once
// Model-dependent defaults of a plug-in, each chosen by the first part of the model's
// name it contains ("160" for the width, ".6C" for the channels).

#include <cstddef>
#include <string_view>

namespace driver_shared {

template <class Value>
struct NamedValue {
  std::string_view part;
  Value value;
};

// The value of the first row whose part the model's name contains; zero when none does.
template <class Value, std::size_t N>
Value ValueByModelName(std::string_view model, const NamedValue<Value> (&table)[N]) {
  for (const NamedValue<Value>& row : table)
    if (model.find(row.part) != std::string_view::npos) return row.value;
  return Value{};
}

}  // namespace driver_shared
