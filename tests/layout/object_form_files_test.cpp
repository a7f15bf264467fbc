/*
 * Checks two functions. ListFormFiles gathers screening files (.efx) from a documents folder, and
 * curve files (.crv) from a data folder and the documents folder, into choices of folder and name.
 * FindFormFile finds where a stored path sits in such a list by its file name.
 */
#include "layout/object_form_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

// Collects the file names only, in list order.
std::vector<std::string> Names(const std::vector<FormFileChoice>& list) {
  std::vector<std::string> names;
  for (const FormFileChoice& file : list) names.push_back(file.name);
  return names;
}

TEST(FormFiles, ListsRasterAndCurveFilesTheLayoutCanName) {
  test_support::ScratchFolder documents, data;
  documents.writeFile("(Corvane)/Rasters/b.efx", "");
  // Extensions match in either case, so A.EFX is listed.
  documents.writeFile("(Corvane)/Rasters/A.EFX", "");
  documents.writeFile("(Corvane)/Rasters/fine, 300.efx", "");  // the layout file cannot name it
  documents.writeFile("(Corvane)/Rasters/" + std::string(36, 'x') + ".efx", "");  // 40 bytes
  documents.writeFile("(Corvane)/Rasters/notes.txt", "");
  documents.writeFile("(Corvane)/Curves/soft.crv", "");
  data.writeFile("Curves/Layers/zinc.crv", "");
  data.writeFile("Curves/Layers/Atlas.crv", "");

  const FormFileLists lists = ListFormFiles(documents.str(), data.str());
  EXPECT_EQ(Names(lists.rasters), (std::vector<std::string>{"A.EFX", "b.efx"}));
  // The data folder's curves first, each folder sorted on its own.
  EXPECT_EQ(Names(lists.curves), (std::vector<std::string>{"Atlas.crv", "zinc.crv", "soft.crv"}));
  EXPECT_EQ(lists.curves[2].path(), documents.str() + "/(Corvane)/Curves/soft.crv");

  // A stored path matches by file name alone, ignoring its folder and letter case: a.efx finds
  // A.EFX at index 0.
  EXPECT_EQ(FindFormFile(lists.rasters, "C:\\old\\a.efx"), 0);
  EXPECT_EQ(FindFormFile(lists.rasters, documents.str() + "/(Corvane)/Rasters/b.efx"), 1);
  EXPECT_EQ(FindFormFile(lists.rasters, "/elsewhere/c.efx"), -1);
}

TEST(FormFiles, MissingFoldersGiveEmptyLists) {
  test_support::ScratchFolder empty;
  const FormFileLists lists = ListFormFiles(empty.str() + "/none", empty.str() + "/none");
  EXPECT_TRUE(lists.rasters.empty());
  EXPECT_TRUE(lists.curves.empty());
}

}  // namespace
