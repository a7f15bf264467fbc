/*
 * Checks the place list built from a mount table and a places table. Three user folders come
 * first, then the network mounts, then the configured entries, each carrying its position in its
 * flags. Missing tables are no error, and the list is capped.
 */
#include "foundation/system/places.h"

#include <gtest/gtest.h>

#include "foundation/system/system_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(Places, UserFoldersThenNetworkMountsThenConfiguredPlaces) {
  test_support::ScratchFolder folder;
  // Only the nfs, cifs and nfs4 lines become places. The ext4 root and the two-field line are
  // skipped, the three-field line is kept, and the CRLF ending is stripped from the path.
  std::string mtab = folder.writeFile("mtab",
                                      "/dev/sda1 / ext4 rw 0 0\n"
                                      "fileserver:/export/jobs /mnt/jobs nfs rw 0 0\r\n"
                                      "//nas/images /media/images cifs rw 0 0\n"
                                      "ghost /x nfs4\n"
                                      "short line\n")
                         .string();
  // A '#' line is skipped, backslashes become forward slashes, and a line with one field uses it
  // as both name and path.
  std::string rfstab = folder.writeFile("rfstab",
                                        "# name path\n"
                                        "Designs \\\\studio\\designs\n"
                                        "/srv/proofs\n")
                           .string();
  std::vector<PlaceEntry> places = ListPlacesFrom(mtab, rfstab);

  ASSERT_EQ(places.size(), 8u);
  EXPECT_EQ(places[0].name, "LOCAL");
  EXPECT_EQ(places[0].path, GetSystemFolder(kProfileFolderKind));
  EXPECT_EQ(places[1].name, "DOCUMENTS");
  EXPECT_EQ(places[2].name, "DESKTOP");
  // Network mounts sorted by name, host from "host:path" devices only.
  EXPECT_EQ(places[3].name, "MEDIA/IMAGES:");
  EXPECT_EQ(places[3].host, "");
  // /mnt/jobs becomes "MNT/JOBS:", the mount point without its leading slash, upper-cased, with a
  // colon; the host is the device's part before ':'.
  EXPECT_EQ(places[4].name, "MNT/JOBS:");
  EXPECT_EQ(places[4].path, "/mnt/jobs");
  EXPECT_EQ(places[4].host, "fileserver");
  EXPECT_EQ(places[5].name, "X:");
  EXPECT_EQ(places[5].host, "");
  EXPECT_EQ(places[6].name, "Designs");
  EXPECT_EQ(places[6].path, "//studio/designs");
  EXPECT_EQ(places[7].name, "/srv/proofs");
  EXPECT_EQ(places[7].path, "/srv/proofs");
  // Flags hold the index shifted left by two, so index 5 has 20.
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i].flags, static_cast<std::int32_t>(i << 2));
}

TEST(Places, TableHoldsAtMostFiftyPlacesAndMissingTablesAreNoError) {
  test_support::ScratchFolder folder;
  std::string many;
  for (int i = 0; i < 70; ++i) many += "place" + std::to_string(i) + " /srv/p" + std::to_string(i) + "\n";
  std::string rfstab = folder.writeFile("rfstab", many).string();
  // Seventy configured lines are cut to kMaxPlaces even with no mount table; with neither table
  // only the three user folders remain.
  EXPECT_EQ(ListPlacesFrom(folder.str() + "/no-mtab", rfstab).size(), kMaxPlaces);
  EXPECT_EQ(ListPlacesFrom(folder.str() + "/no-mtab", folder.str() + "/no-rfstab").size(), 3u);
}

}  // namespace
