#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

std::vector<std::string> readAll(const std::string& text, std::size_t limit = kMaxLineLength) {
  std::istringstream in(text);
  TextLineReader reader(in, limit);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

TEST(TextLines, WritesCrLf) {
  std::ostringstream out;
  writeLine(out, "VX2_LAYOUT_V1");
  writeLine(out, "");
  EXPECT_EQ(out.str(), "VX2_LAYOUT_V1\r\n\r\n");
}

TEST(TextLines, ReadsCrLfAndLfAlike) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(readAll("a\r\nb\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(readAll("a\r\n\r\n"), (Lines{"a", ""}));
  EXPECT_EQ(readAll(""), Lines{});
  EXPECT_EQ(readAll("\n"), Lines{""});
  EXPECT_EQ(readAll("inner\rcr\n"), Lines{"inner\rcr"});
}

TEST(TextLines, LongLinesAreReadWholeUpToTheLimit) {
  std::string longLine(100000, 'x');
  EXPECT_EQ(readAll(longLine + "\r\nnext\r\n"), (std::vector<std::string>{longLine, "next"}));

  std::istringstream in("short\n" + std::string(11, 'y') + "\nafter\n");
  TextLineReader reader(in, 10);
  std::string line;
  EXPECT_TRUE(reader.next(line));
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.tooLong());
  EXPECT_FALSE(reader.next(line));  // a refused input is not read on
  EXPECT_EQ(reader.lineNumber(), 1u);
}

// The limit counts the line's text, never its line end: every writer ends lines in CR LF,
// so a line of exactly the limit must read the same whichever end it has.
TEST(TextLines, TheLimitHoldsAlikeForEveryLineEnd) {
  constexpr std::size_t kLimit = 10;
  struct Ending {
    const char* name;
    std::string text;
  };
  const Ending endings[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"last line without end", ""}};
  struct Length {
    std::size_t length;
    bool taken;
  };
  const Length lengths[] = {{kLimit - 1, true}, {kLimit, true}, {kLimit + 1, false}};
  for (const Ending& ending : endings)
    for (const Length& c : lengths) {
      SCOPED_TRACE(std::string(ending.name) + ", " + std::to_string(c.length) + " bytes");
      const std::string text(c.length, 'x');
      std::istringstream in("first\r\n" + text + ending.text);
      TextLineReader reader(in, kLimit);
      std::string line;
      ASSERT_TRUE(reader.next(line));
      EXPECT_EQ(line, "first");
      EXPECT_EQ(reader.next(line), c.taken);
      EXPECT_EQ(reader.tooLong(), !c.taken);
      EXPECT_EQ(line, c.taken ? text : "");
      EXPECT_FALSE(reader.next(line));
      EXPECT_EQ(reader.lineNumber(), c.taken ? 2u : 1u);
    }
}

// The file buffer throws on a read error rather than returning end of file; the reader
// turns that into a bad stream, as a stream's own reads do, instead of ending the program.
TEST(TextLines, AReadErrorMakesTheStreamBad) {
  test_support::ScratchFolder folder;
  std::ifstream in(folder.path(), std::ios::binary);  // a folder opens, but cannot be read
  ASSERT_TRUE(in.is_open());
  TextLineReader reader(in);
  std::string line = "left over";
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader.lineNumber(), 0u);
}

}  // namespace
}  // namespace platform
