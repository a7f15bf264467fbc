// Prints the folders, places and settings files the system resolves on this machine.

#include <cstdio>

#include "foundation/system/folder_listing.h"
#include "foundation/system/places.h"
#include "foundation/system/system_folders.h"
#include "platform/settings_store.h"

int main() {
  // The loop below indexes these names by folder kind, from 0 through kProgramFilesFolderKind, so
  // they must follow the kinds' order and name each kind up to that bound.
  static const char* const kKindNames[] = {"program", "profile", "temporary", "common application data",
                                           "documents", "desktop", "program files"};
  std::printf("Folders\n");
  for (int kind = 0; kind <= kProgramFilesFolderKind; ++kind)
    std::printf("  %-24s %s\n", kKindNames[kind], GetSystemFolder(kind).c_str());
  std::printf("  %-24s %s\n", "maker (data)", GetMakerFolder().c_str());

  std::printf("Places\n");
  // The " on <host>" suffix appears only when the place names a host; a place without one prints
  // its path alone.
  for (const PlaceEntry& place : ListPlaces())
    std::printf("  %-24s %s%s%s\n", place.name.c_str(), place.path.c_str(), place.host.empty() ? "" : " on ",
                place.host.c_str());

  platform::SettingsStore settings = platform::SettingsStore::fromEnvironment();
  std::printf("Settings\n  %-24s %s\n  %-24s %s\n", "user", settings.userFolder().c_str(), "machine",
              settings.machineFolder().c_str());
  auto debugFlag = settings.readDword("SOFTWARE\\QVR\\Tessaro II", "VX2_ConsoleDebug");
  // The string from std::to_string lives until printf returns, so its c_str stays valid; an absent
  // value prints "(not set)".
  std::printf("  %-24s %s\n", "VX2_ConsoleDebug", debugFlag ? std::to_string(*debugFlag).c_str() : "(not set)");

  std::printf("Data folder\n");
  // The size is cast to long long so it matches %lld whatever type entry.size has.
  for (const FileListEntry& entry : ListFolderFiles(GetMakerFolder(), "*", kListFoldersOnly | kListFolderTotal, kSortByName))
    std::printf("  %-24s %lld\n", entry.name.c_str(), static_cast<long long>(entry.size));
  return 0;
}
