// The checks every name from the network passes, and the request reader on a byte buffer.

#include <gtest/gtest.h>

#include <cstring>

#include "spoolsvc/spool_request.h"

namespace {

using spoolsvc::ParsePrinterJobKey;
using spoolsvc::PrinterJobKey;

// A name passes only as a single path component. It must not be empty, "." or "..", and it must
// contain no "..", slash, backslash or control character such as tab, newline or DEL. Non-ASCII
// bytes pass.
TEST(SpoolNames, OnlySinglePathComponentsPass) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"job1", true},        {"Proof 12.cfg", true}, {"Ünïcode", true}, {"", false},
      {".", false},          {"..", false},          {"a..b", false},   {"../x", false},
      {"a/b", false},        {"/etc", false},        {"a\\b", false},   {"tab\there", false},
      {"del\x7f", false},    {"new\nline", false},
  };
  for (const Case& c : cases) EXPECT_EQ(spoolsvc::IsSafeComponent(c.name), c.safe) << c.name;
}

// A job key is "*", a decimal printer index, "-" and a decimal job id, with nothing else. Signs,
// spaces, trailing text, a missing part, a missing "*" and an index as large as 99999999999 give
// no key.
TEST(SpoolNames, JobKeysAreParsedStrictly) {
  struct Case {
    const char* text;
    std::optional<PrinterJobKey> key;
  };
  const Case cases[] = {
      {"*0-17", PrinterJobKey{0, 17}}, {"*12-3", PrinterJobKey{12, 3}}, {"*9999-1", PrinterJobKey{9999, 1}},
      {"*-1-2", std::nullopt},         {"*1--2", std::nullopt},         {"*1-2x", std::nullopt},
      {"* 1-2", std::nullopt},         {"*1", std::nullopt},            {"*1-", std::nullopt},
      {"*99999999999-1", std::nullopt}, {"1-2", std::nullopt},          {"*+1-2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePrinterJobKey(c.text), c.key) << c.text;
}

// A delete path is accepted either as a bare file name or as the spool folder followed by exactly
// one file name, and the result is that file name. A sibling folder that shares the prefix, a
// subfolder, "..", a trailing slash and paths elsewhere all give nothing.
TEST(SpoolNames, DeletePathsStayInTheSpoolFolder) {
  const std::string spool = "/data/Corvane/spool";
  struct Case {
    std::string path;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"job.spl", "job.spl"},
      {spool + "/job.spl", "job.spl"},
      {spool + "/../escape", std::nullopt},
      {spool + "/sub/job.spl", std::nullopt},
      {"/data/Corvane/spoolx/job.spl", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {spool + "/", std::nullopt},
      {"..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(spoolsvc::SpoolFolderFileName(c.path, spool), c.name) << c.path;
}

// Request bytes from a buffer, as the connection would deliver them.
class BufferSource : public spoolsvc::RequestSource {
 public:
  // Feeds a request from memory in the same way as a connection does.
  explicit BufferSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Fills out only when enough bytes remain, and otherwise fails without consuming anything. A
  // request cut short therefore reads as incomplete. at_ never exceeds the size, so the
  // subtraction cannot wrap.
  bool Read(std::span<std::uint8_t> out) override {
    if (bytes_.size() - at_ < out.size()) return false;
    std::memcpy(out.data(), bytes_.data() + at_, out.size());
    at_ += out.size();
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  // Read position. It advances only after a full copy, so it never passes bytes_.size().
  std::size_t at_ = 0;
};

// Builds a fixed-width text field padded with zeros. Text of width bytes or more is cut and has no
// NUL, as "0123456789abcdef" does at width 16.
std::vector<std::uint8_t> Field(std::string_view text, std::size_t width) {
  std::vector<std::uint8_t> field(width, 0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), width));
  return field;
}

// Concatenates the parts in order, so a request can be written as its fields.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each case is a command code and the bytes after it. The expected body length is nonzero only for
// complete requests; refused and incomplete ones report 0.
TEST(SpoolRequestReader, SizesOutsideTheirLimitsAreRefused) {
  using spoolsvc::RequestState;
  // A default ByteOrder, with the cases writing every size low byte first.
  const spool_protocol::ByteOrder le{};
  struct Case {
    const char* what;
    std::uint8_t code;
    std::vector<std::uint8_t> bytes;
    RequestState state;
    std::uint32_t body;
  };
  // {0, 0, 0, 0x10} is 0x10000000, or 256 MiB, and is accepted; {1, 0, 0, 0x10} is one byte more
  // and is refused. All 0xff is refused as negative. Code 23 refuses a name length of 0 or 41 and
  // a layout length of 0. Code 4 is cut short because its 40-byte name field brings only 20 bytes.
  const Case cases[] = {
      {"spool file of 5 bytes", 3, Join({Field("a", 16), {5, 0, 0, 0}}), RequestState::kComplete, 5},
      {"spool file of 256 MiB", 3, Join({Field("a", 16), {0, 0, 0, 0x10}}), RequestState::kComplete, 256u << 20},
      {"spool file of 256 MiB + 1", 3, Join({Field("a", 16), {1, 0, 0, 0x10}}), RequestState::kRefusedSize, 0},
      {"negative spool file", 3, Join({Field("a", 16), {0xff, 0xff, 0xff, 0xff}}), RequestState::kRefusedSize, 0},
      {"size that never came", 3, Field("a", 16), RequestState::kIncomplete, 0},
      {"calibration name of 0 bytes", 23, {0, 0, 0, 0}, RequestState::kRefusedSize, 0},
      {"calibration name of 41 bytes", 23, {41, 0, 0, 0}, RequestState::kRefusedSize, 0},
      {"layout of 0 bytes", 23, Join({{2, 0, 0, 0}, {'C', '1'}, {0, 0, 0, 0}}), RequestState::kRefusedSize, 0},
      {"layout of 9 bytes", 23, Join({{2, 0, 0, 0}, {'C', '1'}, {9, 0, 0, 0}}), RequestState::kComplete, 9},
      {"gamut name cut short", 4, Join({Field("f", 100), Field("n", 20)}), RequestState::kIncomplete, 0},
  };
  for (const Case& c : cases) {
    BufferSource source(c.bytes);
    // "/spool" is passed only as the spool folder; none of these cases depends on its contents.
    const spoolsvc::SpoolRequest request = spoolsvc::ReadRequest(c.code, source, le, "/spool");
    EXPECT_EQ(request.state, c.state) << c.what;
    EXPECT_EQ(request.bodyLength, c.body) << c.what;
  }
}

TEST(SpoolRequestReader, NamesFailTheirCheckWithoutEndingTheRequest) {
  const spool_protocol::ByteOrder le{};
  // A name that fills its field has no NUL: no name, but the size after it is read.
  BufferSource full(Join({Field("0123456789abcdef", 16), {3, 0, 0, 0}}));
  spoolsvc::SpoolRequest request = spoolsvc::ReadRequest(3, full, le, "/spool");
  EXPECT_EQ(request.state, spoolsvc::RequestState::kComplete);
  // The name fails its check and is left unset, yet the request still completes, so the bytes
  // after it stay in step.
  EXPECT_FALSE(request.name);
  EXPECT_EQ(request.bodyLength, 3u);

  // The calibration name ends at its first NUL.
  BufferSource calibration(Join({{5, 0, 0, 0}, {'C', '1', 0, 'x', 'y'}, {1, 0, 0, 0}}));
  // Length 5 covers "C1", a NUL and two more bytes. The name stops at the NUL, and the final 1 is
  // the layout length.
  request = spoolsvc::ReadRequest(23, calibration, le, "/spool");
  EXPECT_EQ(request.name, "C1");

  // An empty gamut folder is the root; ".." is no folder.
  BufferSource root(Join({Field("", 100), Field("Proof", 40)}));
  request = spoolsvc::ReadRequest(4, root, le, "/spool");
  EXPECT_EQ(request.folder, "");
  EXPECT_EQ(request.name, "Proof");
  BufferSource up(Join({Field("..", 100), Field("Proof", 40)}));
  request = spoolsvc::ReadRequest(4, up, le, "/spool");
  // ".." fails the folder check, so folder is left unset.
  EXPECT_FALSE(request.folder);
}

}  // namespace
