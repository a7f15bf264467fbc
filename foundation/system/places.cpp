/*
 * Assembles the browser's place table: three fixed user folders, then the network mounts of a
 * mount table sorted by name, then the entries of a place table. The table is cut to kMaxPlaces,
 * and each entry is tagged with its index and given forward-slash paths.
 */
#include "foundation/system/places.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "foundation/system/system_folders.h"
#include "platform/paths.h"
#include "platform/text_lines.h"

namespace {

// Network file systems as the mount table names them; older kernels said "smbfs",
// current ones "cifs", and NFS 4 mounts are "nfs4".
bool isNetworkMount(const std::string& type) {
  return type == "nfs" || type == "nfs4" || type == "smbfs" || type == "cifs";
}

std::vector<PlaceEntry> readNetworkMounts(const std::string& mountTable) {
  std::vector<PlaceEntry> mounts;
  std::ifstream in(mountTable, std::ios::binary);
  platform::TextLineReader reader(in);
  std::string line;
  while (reader.next(line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    // Lines with fewer than three fields, other file system types, or a mount point shorter than
    // two characters, such as "/", are skipped.
    if (!(fields >> device >> mountPoint >> type) || !isNetworkMount(type) || mountPoint.size() < 2) continue;
    PlaceEntry place;
    // "/mnt/share" is offered as "MNT/SHARE:".
    place.name = mountPoint.substr(1);
    std::transform(place.name.begin(), place.name.end(), place.name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    place.name += ':';
    place.path = mountPoint;
    // A device such as "server:/export" gives host "server"; a device without a colon leaves the
    // host empty.
    if (std::size_t colon = device.find(':'); colon != std::string::npos) place.host = device.substr(0, colon);
    mounts.push_back(std::move(place));
  }
  // Byte-wise order of the upper-cased names.
  std::sort(mounts.begin(), mounts.end(), [](const PlaceEntry& a, const PlaceEntry& b) { return a.name < b.name; });
  return mounts;
}

std::vector<PlaceEntry> readConfiguredPlaces(const std::string& placeTable) {
  std::vector<PlaceEntry> places;
  std::ifstream in(placeTable, std::ios::binary);
  platform::TextLineReader reader(in);
  std::string line;
  while (reader.next(line)) {
    // Blank lines and lines starting with "#" are skipped; a line of only spaces fails the name
    // read below.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, path;
    if (!(fields >> name)) continue;
    // A one-word line uses the word as both name and path.
    if (!(fields >> path)) path = name;
    places.push_back({name, path, {}, 0});
  }
  return places;
}

}  // namespace

std::vector<PlaceEntry> ListPlacesFrom(const std::string& mountTable, const std::string& placeTable) {
  std::vector<PlaceEntry> places = {
      {"LOCAL", GetSystemFolder(kProfileFolderKind), {}, 0},
      {"DOCUMENTS", GetSystemFolder(kDocumentsFolderKind), {}, 0},
      {"DESKTOP", GetSystemFolder(kDesktopFolderKind), {}, 0},
  };
  std::vector<PlaceEntry> mounts = readNetworkMounts(mountTable);
  places.insert(places.end(), mounts.begin(), mounts.end());
  std::vector<PlaceEntry> configured = readConfiguredPlaces(placeTable);
  places.insert(places.end(), configured.begin(), configured.end());
  // Configured places come last, so they are the first to be dropped.
  if (places.size() > kMaxPlaces) places.resize(kMaxPlaces);
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Index 3 gives flags 12; the largest index, 49, gives 196, inside bits 2 to 7.
    places[i].flags = static_cast<std::int32_t>(i << 2);
    places[i].path = platform::toForwardSlashes(places[i].path);
  }
  return places;
}

std::vector<PlaceEntry> ListPlaces() { return ListPlacesFrom("/etc/mtab", "/etc/rfstab"); }
