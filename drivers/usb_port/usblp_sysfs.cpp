/*
 * Finds a usblp printer node for a flavour. It scans the usbmisc class folder under the sysfs root
 * and keeps entries named "lp" followed by a number. It sorts them by that number and tests each
 * entry's model in turn. The model comes from the IEEE 1284 ID of the interface that the entry's
 * device link leads to, else from the parent device's product file. The node path is built from
 * the entry's name under the dev root, so no node is opened here.
 */
#include "drivers/usb_port/usblp_sysfs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "drivers/usb_port/usb_answers.h"
#include "drivers/usb_port/usb_flavours.h"

namespace fs = std::filesystem;

namespace {

// Sysfs attributes are one short line; a bound keeps a strange file from being read whole.
constexpr std::size_t kMaxAttributeBytes = 4096;

// A missing or unreadable file gives an empty string, and trailing whitespace such as the final
// newline is dropped.
std::string readAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(kMaxAttributeBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

std::string modelOf(const fs::path& classEntry) {
  std::error_code error;
  // canonical resolves the device link, so parent_path names the USB device rather than the folder
  // holding the link. A broken link gives an empty model.
  fs::path interface = fs::canonical(classEntry / "device", error);
  if (error) return {};
  std::string deviceId = readAttribute(interface / "ieee1284_id");
  std::string_view model = usbport::ModelOfDeviceId(deviceId);
  if (!model.empty()) return std::string(model);
  return readAttribute(interface.parent_path() / "product");
}

// "lp<n>" gives n; other names nothing.
std::optional<unsigned> nodeNumber(std::string_view name) {
  // The number must fill the rest of the name: "lp" and "lp1a" give nothing, while "lp10" gives
  // 10. from_chars also refuses a leading sign.
  if (name.size() < 3 || name.substr(0, 2) != "lp") return std::nullopt;
  unsigned number = 0;
  auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return number;
}

}  // namespace

std::optional<std::string> FindUsbInterface(const usbport::UsbSysfsRoots& roots, UsbFlavour flavour) {
  std::vector<std::pair<unsigned, fs::path>> entries;
  std::error_code error;
  // A missing folder or a failed step ends the scan with the entries gathered so far, which may be
  // none.
  for (fs::directory_iterator it(roots.sys / "class" / "usbmisc", error), end; !error && it != end; it.increment(error))
    if (std::optional<unsigned> number = nodeNumber(it->path().filename().string()))
      entries.emplace_back(*number, it->path());
  // Sorting by number puts lp2 before lp10, which sorting by name would not.
  std::sort(entries.begin(), entries.end());

  for (const auto& [number, entry] : entries)
    if (usbport::modelBelongsToFlavour(modelOf(entry), flavour))
      return (roots.dev / "usb" / entry.filename()).string();
  return std::nullopt;
}
