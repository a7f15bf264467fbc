#pragma once
// The port dialog of dune_driver as plain logic: the printer's host name or dotted IPv4
// address, at most 63 bytes (the 64-byte port settings with their NUL). What the dialog
// ends with is stored under the model's name; Cancel stores the host it started with.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dune {

inline constexpr std::size_t kMaxHostLength = 63;

// The host as typed, cut at a character boundary to kMaxHostLength bytes.
std::string EditedHost(std::string_view text);

// Asks the operator, starting from the stored host: the edited host on OK, nothing on Cancel.
using AskHost = std::function<std::optional<std::string>(const std::string& stored)>;

// Reads the model's stored host, asks, and stores what the dialog ended with. Returns 0,
// as the export does.
int RunPortSetup(std::string_view model, const AskHost& ask);

}  // namespace dune
