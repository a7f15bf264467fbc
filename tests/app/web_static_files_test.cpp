// Which request paths name an installed page: only regular files inside the Http folder,
// whatever encoding, separator or link a request uses to climb out of it.

#include "app/web/static_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class WebStaticFilesTest : public testing::Test {
 protected:
  // Builds three regular files inside Http, one file beside Http, an empty folder and three links:
  // link_out leads to the outside file, up leads back to the scratch root so /up/secret.txt climbs
  // out through a link, and link_in leads to a file inside Http.
  void SetUp() override {
    scratch.writeFile("Http/frameset.html", "frames");
    scratch.writeFile("Http/css/list.css", "css");
    scratch.writeFile("Http/a b.html", "blank");
    scratch.writeFile("secret.txt", "secret");
    scratch.makeFolder("Http/folder");
    fs::create_symlink(scratch.path() / "secret.txt", http() / "link_out.txt");
    fs::create_symlink(scratch.path(), http() / "up");
    fs::create_symlink(http() / "frameset.html", http() / "link_in.html");
  }
  fs::path http() const { return scratch.path() / "Http"; }

  test_support::ScratchFolder scratch;
};

TEST_F(WebStaticFilesTest, FilesInsideTheFolderAreServed) {
  struct Case {
    const char* request;
    const char* file;
  };
  // Expected files are compared after fs::canonical, so link_in.html must come back as
  // frameset.html's real path; %20 and %66 show that percent escapes are decoded before the
  // lookup.
  const Case cases[] = {
      {"/frameset.html", "frameset.html"},
      {"/css/list.css", "css/list.css"},
      {"/a%20b.html", "a b.html"},
      {"/%66rameset.html", "frameset.html"},
      {"/link_in.html", "frameset.html"},
  };
  for (const Case& c : cases) {
    const std::optional<fs::path> file = web::ResolveStaticFile(http(), c.request);
    ASSERT_TRUE(file) << c.request;
    EXPECT_EQ(fs::canonical(http() / c.file), *file) << c.request;
  }
}

TEST_F(WebStaticFilesTest, PathsOutOfTheFolderAreRefused) {
  // Dot-dot segments raw or escaped in either case, backslashes even when they stay inside
  // (css\list.css), absolute paths, links leading out, an escaped NUL, folders, empty or slashless
  // requests, a malformed escape and a missing file are all refused.
  const char* const refused[] = {
      "/../secret.txt",      "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt", "/..%2fsecret.txt",
      "/css/../../secret.txt", "/..\\secret.txt",  "/%5c..%5csecret.txt",  "/css\\list.css",
      "//etc/passwd",        "/etc/passwd",        "/link_out.txt",        "/up/secret.txt",
      "/frameset.html%00.png", "/css/",            "/folder",              "/",
      "",                    "frameset.html",      "/%zz",                 "/missing.html",
  };
  for (const char* request : refused) EXPECT_FALSE(web::ResolveStaticFile(http(), request)) << request;
}

TEST_F(WebStaticFilesTest, PagesGetTheirContentType) {
  // Only the extension counts, whatever folder precedes it; an extension with no known type gives
  // an empty string, so no header line is sent.
  EXPECT_EQ("Content-Type: text/html; charset=UTF-8\r\n", web::ContentTypeLine("x/frameset.html"));
  EXPECT_EQ("Content-Type: text/css; charset=UTF-8\r\n", web::ContentTypeLine("list.css"));
  EXPECT_EQ("", web::ContentTypeLine("notes.txt"));
}

}  // namespace
