// The reference manual as the build installs it beside the programs: every page reached
// from the two start pages, every link and picture found, every chapter in both languages
// with the same page frame and the same pictures, so Help never opens a page that leads
// nowhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The chapters, in reading order, each in Manual/en and Manual/it under the same name.
const std::vector<std::string> kChapters = {"window.html",      "page.html",        "images.html",
                                            "printing.html",    "calibration.html", "colour-tools.html",
                                            "printers.html",    "services.html",    "messages.html"};

struct Link {
  std::string tag;     // lower case: "a", "link", "img"
  std::string target;  // the attribute's value as written
  std::string alt;     // the tag's alt text, empty when it has none
};

// The quoted values of `attribute` ("href=") in `tag`, the text between < and >, whose
// lower-case copy is `lower`.
std::vector<std::string_view> QuotedValues(std::string_view tag, const std::string& lower, std::string_view attribute) {
  std::vector<std::string_view> values;
  for (std::size_t found = lower.find(attribute); found != std::string::npos;
       found = lower.find(attribute, found + 1)) {
    const std::size_t open = found + attribute.size();
    if (found == 0 || !std::isspace(static_cast<unsigned char>(tag[found - 1]))) continue;
    if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\'')) continue;
    const std::size_t close = tag.find(tag[open], open + 1);
    if (close == std::string_view::npos) continue;
    values.push_back(tag.substr(open + 1, close - open - 1));
  }
  return values;
}

// The href and src values of every tag of `html`, comments left out. Only what a
// hand-written page uses: quoted attribute values, no entities in them.
std::vector<Link> LinksOf(std::string_view html) {
  std::vector<Link> links;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    if (html.substr(at, 4) == "<!--") {
      at = html.find("-->", at);
      if (at == std::string_view::npos) break;
      continue;
    }
    const std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end;
    // Attribute names in any case; values as written.
    std::string lower(tag);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string name = lower.substr(0, lower.find_first_of(" \t\r\n/"));
    const std::vector<std::string_view> alts = QuotedValues(tag, lower, "alt=");
    const std::string alt = alts.empty() ? std::string() : std::string(alts.front());
    for (std::string_view attribute : {"href=", "src="})
      for (std::string_view target : QuotedValues(tag, lower, attribute))
        links.push_back({name, std::string(target), alt});
  }
  return links;
}

// True when `target` names a scheme ("https:", "mailto:") or a host ("//").
bool IsAbsolute(const std::string& target) {
  if (target.rfind("//", 0) == 0) return true;
  const std::size_t colon = target.find(':');
  return colon != std::string::npos && target.find_first_of("/?#") > colon;
}

// Walks the manual in `manual` from each start page, following every relative href and
// src to a page or file inside the manual, and says what is wrong: a link to a missing
// file or out of the manual, an outside resource on a page, a picture that does not say
// what it shows, a page or file nothing links to.
std::vector<std::string> ManualProblems(const fs::path& manual, const std::vector<std::string>& startPages) {
  std::vector<std::string> problems;
  // A page names the same target in its navigation and its text: one report each.
  const auto report = [&problems](const std::string& problem) {
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
  };
  const fs::path root = fs::weakly_canonical(manual);
  std::set<fs::path> reached;
  std::deque<fs::path> pages;
  for (const std::string& start : startPages) {
    const fs::path page = fs::weakly_canonical(root / start);
    if (!fs::is_regular_file(page))
      report(start + " is missing");
    else if (reached.insert(page).second)
      pages.push_back(page);
  }
  while (!pages.empty()) {
    const fs::path page = pages.front();
    pages.pop_front();
    const std::string from = fs::relative(page, root).string();
    for (const Link& link : LinksOf(test_support::FileContents(page))) {
      // A reader who cannot see the picture still learns what it shows.
      if (link.tag == "img" && link.alt.find_first_not_of(" \t\r\n") == std::string::npos)
        report(from + ": picture " + link.target + " has no alt text");
      // Pages may point the reader to the web, but all they show comes with them.
      if (IsAbsolute(link.target)) {
        if (link.tag != "a") report(from + ": outside resource " + link.target);
        continue;
      }
      const std::string file = link.target.substr(0, link.target.find('#'));
      if (file.empty()) continue;  // a place on the same page
      const fs::path target = fs::weakly_canonical(page.parent_path() / file);
      if (std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first != root.end()) {
        report(from + ": " + link.target + " lies outside the manual");
      } else if (!fs::is_regular_file(target)) {
        report(from + ": " + link.target + " does not exist");
      } else if (reached.insert(target).second && target.extension() == ".html") {
        pages.push_back(target);
      }
    }
  }
  if (!fs::is_directory(root)) return problems;
  // A picture or page left behind by an edit is installed for nothing. The folder's order
  // differs between file systems: sorted, the report does not.
  std::vector<std::string> unlinked;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && !reached.count(fs::weakly_canonical(entry.path())))
      unlinked.push_back(fs::relative(entry.path(), root).string());
  std::sort(unlinked.begin(), unlinked.end());
  for (const std::string& file : unlinked) report(file + " is linked from no page");
  return problems;
}

std::vector<std::string> StartPages() { return {"en/index.html", "it/index.html"}; }

// The walker itself, on a small manual with one fault of each kind.
TEST(ManualLinksTest, TheWalkFindsEveryBrokenLinkAndUnlinkedPage) {
  test_support::ScratchFolder scratch;
  scratch.writeFile("Manual/style.css", "body {}");
  scratch.writeFile("outside.html", "<p>not the manual</p>");
  scratch.writeFile("Manual/en/index.html",
                    "<link rel=\"stylesheet\" href=\"../style.css\">\n"
                    "<a href='one.html#steps'>one</a> <a href=\"#top\">top</a>\n"
                    "<A class=\"x\"\n   HREF=\"gone.html\">gone</A> <a data-href=\"nowhere.html\">no link</a>\n"
                    "<!-- <a href=\"commented.html\">not a link</a> -->\n"
                    "<a href=\"https://example.org/\">web</a> <a href=\"../../outside.html\">out</a>\n");
  scratch.writeFile("Manual/en/one.html",
                    "<img alt=\"\" src=\"../images/missing.png\"><script src=\"http://example.org/x.js\"></script>"
                    "<a href=\"index.html\">back</a>\n"
                    "<IMG SRC=\"../images/shown.png\"\n  ALT='The window'> <img src=\"../images/shown.png\">");
  scratch.writeFile("Manual/images/shown.png", "png");
  scratch.writeFile("Manual/images/unused.png", "png");
  scratch.writeFile("Manual/it/index.html", "<a href=\"../en/index.html\">English</a>");
  scratch.writeFile("Manual/it/orphan.html", "<p>nobody links here</p>");

  const std::vector<std::string> problems = ManualProblems(scratch.path() / "Manual", StartPages());
  const std::vector<std::string> expected = {
      "en/index.html: gone.html does not exist",
      "en/index.html: ../../outside.html lies outside the manual",
      "en/one.html: picture ../images/missing.png has no alt text",
      "en/one.html: ../images/missing.png does not exist",
      "en/one.html: outside resource http://example.org/x.js",
      "en/one.html: picture ../images/shown.png has no alt text",
      "images/unused.png is linked from no page",
      "it/orphan.html is linked from no page",
  };
  EXPECT_EQ(problems, expected);
  EXPECT_EQ(ManualProblems(scratch.path() / "Nothing", StartPages()),
            (std::vector<std::string>{"en/index.html is missing", "it/index.html is missing"}));
}

TEST(ManualLinksTest, EveryInstalledLinkResolves) {
  ASSERT_TRUE(fs::is_directory(MANUAL_FOLDER)) << MANUAL_FOLDER;
  for (const std::string& problem : ManualProblems(MANUAL_FOLDER, StartPages())) ADD_FAILURE() << problem;
}

// Both start pages list every chapter, and every page has the same frame: its language,
// its title, the one stylesheet, a way back to the contents and to its other language.
TEST(ManualLinksTest, EveryChapterInBothLanguagesHasThePageFrame) {
  const fs::path manual = MANUAL_FOLDER;
  for (const auto& [language, other] : {std::pair{"en", "it"}, std::pair{"it", "en"}}) {
    std::set<std::string> linked;
    for (const Link& link : LinksOf(test_support::FileContents(manual / language / "index.html")))
      linked.insert(link.target);
    std::vector<std::string> pages = kChapters;
    pages.push_back("index.html");
    for (const std::string& name : pages) {
      SCOPED_TRACE(std::string(language) + "/" + name);
      if (name != "index.html") EXPECT_TRUE(linked.count(name)) << "the contents do not link it";
      const std::string html = test_support::FileContents(manual / language / name);
      ASSERT_FALSE(html.empty()) << "missing";
      EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
      EXPECT_NE(html.find("<html lang=\"" + std::string(language) + "\">"), std::string::npos);
      EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
      EXPECT_NE(html.find("<title>"), std::string::npos);
      std::set<std::string> targets;
      for (const Link& link : LinksOf(html)) targets.insert(link.target);
      EXPECT_TRUE(targets.count("../style.css"));
      EXPECT_TRUE(targets.count("index.html"));
      EXPECT_TRUE(targets.count("../" + std::string(other) + "/" + name));
    }
  }
}

// Each chapter leads on to the next and back to the one before, in reading order.
TEST(ManualLinksTest, ChaptersLinkTheirNeighboursInReadingOrder) {
  for (const char* language : {"en", "it"}) {
    for (std::size_t index = 0; index < kChapters.size(); ++index) {
      SCOPED_TRACE(std::string(language) + "/" + kChapters[index]);
      std::set<std::string> targets;
      for (const Link& link : LinksOf(test_support::FileContents(fs::path(MANUAL_FOLDER) / language / kChapters[index])))
        targets.insert(link.target);
      if (index > 0) EXPECT_TRUE(targets.count(kChapters[index - 1]));
      if (index + 1 < kChapters.size()) EXPECT_TRUE(targets.count(kChapters[index + 1]));
    }
  }
}

// The two languages show each chapter's pictures alike: a picture added to one page only,
// or in another order, leaves the other language's reader without it.
TEST(ManualLinksTest, EachChapterShowsTheSamePicturesInBothLanguages) {
  std::size_t shown = 0;
  for (const std::string& chapter : kChapters) {
    SCOPED_TRACE(chapter);
    std::vector<std::string> pictures[2];
    for (int language = 0; language < 2; ++language) {
      const fs::path page = fs::path(MANUAL_FOLDER) / (language == 0 ? "en" : "it") / chapter;
      for (const Link& link : LinksOf(test_support::FileContents(page)))
        if (link.tag == "img") pictures[language].push_back(link.target);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    shown += pictures[0].size();
  }
  // The comparison means something only while the pages show pictures at all.
  EXPECT_GT(shown, 0u);
}

}  // namespace
