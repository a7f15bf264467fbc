// The source folders stand on floors (the build passes their order, lowest first, floors
// split by '|', the folders of one floor by spaces). Every source file and header includes
// only headers of its own folder and of the folders on the floors beneath it. Two folders
// of one floor (layout and netjob, calibration and drivers, printsrv and spoolsvc, bench
// and tests) may include each other's headers in one direction only: today no such pair
// leans on the other at all, and a pair that leaned both ways would have no lower side
// left to move a shared piece to.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The floor of each folder, 0 the lowest.
std::map<std::string, int> ParseFloors(std::string_view order) {
  std::map<std::string, int> floors;
  int floor = 0;
  std::istringstream floorsText{std::string(order)};
  for (std::string members; std::getline(floorsText, members, '|'); ++floor) {
    std::istringstream membersText(members);
    for (std::string folder; membersText >> folder;) floors[folder] = floor;
  }
  return floors;
}

struct IncludeLine {
  std::string file;    // relative to the source root
  int line = 0;
  std::string header;  // as written between the quotes
};

std::string FolderOf(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

bool IsSourceFile(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
  return kExtensions.contains(path.extension().string());
}

// Every `#include "..."` of the source files and headers under the floors' folders.
std::vector<IncludeLine> ReadIncludes(const fs::path& root, const std::map<std::string, int>& floors) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<IncludeLine> includes;
  for (const auto& [folder, floor] : floors) {
    if (!fs::is_directory(root / folder)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSourceFile(entry.path())) continue;
      std::ifstream file(entry.path());
      std::string text;
      for (int number = 1; std::getline(file, text); ++number) {
        std::smatch match;
        if (text.find("include") != std::string::npos && std::regex_search(text, match, kInclude))
          includes.push_back({fs::relative(entry.path(), root).generic_string(), number, match[1]});
      }
    }
  }
  std::sort(includes.begin(), includes.end(),
            [](const IncludeLine& a, const IncludeLine& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
  return includes;
}

std::string Where(const IncludeLine& include) {
  return include.file + ":" + std::to_string(include.line) + " includes \"" + include.header + "\"";
}

// One line for each include that reaches a higher floor, and for each pair of folders of
// one floor that include each other both ways.
std::vector<std::string> FloorViolations(const std::vector<IncludeLine>& includes,
                                         const std::map<std::string, int>& floors) {
  std::vector<std::string> violations;
  std::map<std::pair<std::string, std::string>, const IncludeLine*> sideways;
  for (const IncludeLine& include : includes) {
    const std::string folder = FolderOf(include.file);
    const std::string reached = FolderOf(include.header);
    // A header named without a floor's folder is the including folder's own or a system one.
    const auto reachedFloor = floors.find(reached);
    if (reachedFloor == floors.end() || reached == folder) continue;
    const int floor = floors.at(folder);
    if (reachedFloor->second > floor)
      violations.push_back(Where(include) + ": " + reached + "/ stands above " + folder + "/");
    else if (reachedFloor->second == floor)
      sideways.try_emplace({folder, reached}, &include);
  }
  for (const auto& [pair, include] : sideways) {
    const auto back = sideways.find({pair.second, pair.first});
    if (back != sideways.end() && pair.first < pair.second)
      violations.push_back(Where(*include) + " while " + Where(*back->second) + ": " + pair.first + "/ and " +
                           pair.second + "/ share a floor and may lean on each other one way only");
  }
  return violations;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(SourceFloors, EveryIncludeOfTheSourceTreeLooksDown) {
  const std::map<std::string, int> floors = ParseFloors(TESSARO_SOURCE_FLOORS);
  ASSERT_EQ(floors.at("platform"), 0);
  const std::vector<IncludeLine> includes = ReadIncludes(TESSARO_SOURCE_ROOT, floors);
  // The walk found the tree: an empty list would pass whatever the tree holds.
  ASSERT_GT(includes.size(), 1000u);
  const std::vector<std::string> violations = FloorViolations(includes, floors);
  EXPECT_TRUE(violations.empty()) << "includes against the order of the source folders:" << Lines(violations);
}

// A small tree of its own shows what the check catches and what it lets pass.
TEST(SourceFloors, CatchesUpwardAndTwoWayIncludesOfASmallTree) {
  const std::map<std::string, int> floors = ParseFloors("platform|layout netjob|app");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // path, text
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"down, own folder, local and system headers pass",
       {{"app/main.cpp", "#include \"app/main.h\"\n#include \"layout/page.h\"\n#include <vector>\n"},
        {"layout/page.cpp", "#include \"page.h\"\n#include \"platform/file.h\"\n#include \"Qt/widget.h\"\n"}},
       {}},
      {"an upward include names the file, the line and the folder it reaches",
       {{"platform/file.cpp", "// the file\n\n  #  include \"app/main.h\"\n"}},
       {"platform/file.cpp:3 includes \"app/main.h\": app/ stands above platform/"}},
      {"one floor, one direction passes",
       {{"netjob/job.cpp", "#include \"layout/page.h\"\n"}, {"netjob/job.h", "#include \"layout/page.h\"\n"}},
       {}},
      {"one floor, both directions fail once",
       {{"netjob/job.cpp", "#include \"layout/page.h\"\n"},
        {"layout/sub/page.hpp", "#include <map>\n#include \"netjob/job.h\"\n"}},
       {"layout/sub/page.hpp:2 includes \"netjob/job.h\" while netjob/job.cpp:1 includes \"layout/page.h\": "
        "layout/ and netjob/ share a floor and may lean on each other one way only"}},
      {"files that are not sources are not read",
       {{"platform/notes.txt", "#include \"app/main.h\"\n"}, {"platform/CMakeLists.txt", "#include \"app/a.h\"\n"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchFolder tree;
    for (const auto& [path, text] : c.files) tree.writeFile(path, text);
    EXPECT_EQ(FloorViolations(ReadIncludes(tree.path(), floors), floors), c.expected);
  }
}

}  // namespace
