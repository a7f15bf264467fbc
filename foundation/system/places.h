#pragma once
// The table of places a folder browser offers: the user's own folders, then the network
// mounts of the machine and the places configured in /etc/rfstab.

#include <cstdint>
#include <string>
#include <vector>

struct PlaceEntry {
  std::string name;
  std::string path;  // with "/" separators
  std::string host;  // the server of a network mount, else empty
  std::int32_t flags = 0;  // bits 2 to 7: the entry's index in the table
};

inline constexpr std::size_t kMaxPlaces = 50;

// "LOCAL" (home), "DOCUMENTS", "DESKTOP", the NFS and SMB mounts of /etc/mtab sorted by
// name, then the entries of /etc/rfstab; at most kMaxPlaces.
std::vector<PlaceEntry> ListPlaces();

// The same from other mount and place tables (tests).
std::vector<PlaceEntry> ListPlacesFrom(const std::string& mountTable, const std::string& placeTable);
