// The spool command server through real sockets on the loopback, driven by a raw client
// that speaks either byte order: every command, the limits, and hostile requests.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "spoolsvc/spool_connection.h"
#include "spoolsvc/spool_server.h"
#include "tests/spoolsvc/spool_test_client.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using spool_test::Bytes;
using spool_test::RawClient;
using spoolsvc::PrinterJob;
using spoolsvc::PrinterJobState;

// Reads NUL-terminated text from a fixed-width field at the given offset; a field with no NUL
// yields all width bytes. The offset plus the width must lie inside bytes.
std::string Text(const Bytes& bytes, std::size_t offset, std::size_t width) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::string(begin, std::find(begin, begin + static_cast<std::ptrdiff_t>(width), 0));
}

// Builds bytes that vary with position and do not repeat every 256, because i / 251 shifts the
// pattern every 251 bytes. For example, i = 251 gives (1757 + 1) mod 256 = 222.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Sets a file's modification time to a count of Unix seconds, so replies that carry file times can
// be compared exactly.
void SetTime(const fs::path& path, std::int64_t seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

// Lays out the served folders below a scratch root and sets up the server options: port 0, a fake
// job source and "Proof Matte" as the only calibration name. A test may change options_ or
// printers_ before calling Start.
class SpoolServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_ = spoolsvc::SpoolFolders::Below(root_.str());
    // The folders exist before the server starts, so tests can write into them directly.
    for (const std::string& folder : {folders_.spool, folders_.gamutRoot, folders_.temporary, root_.str() + "/bin"})
      fs::create_directories(folder);
    options_.port = 0;
    options_.folders = folders_;
    options_.printers = printers_;
    options_.isCalibration = [](const std::string& name) { return name == "Proof Matte"; };
  }

  // Must come after any change to options_. running_ keeps the server so that Client and the tests
  // can ask for its port and its state.
  spool_test::RunningServer& Start() {
    running_ = std::make_unique<spool_test::RunningServer>(options_);
    return *running_;
  }
  // The server greets each new connection with the single byte 1 before any command, and Client
  // checks that greeting.
  RawClient Client(bool bigEndian = false) {
    RawClient client(running_->port(), bigEndian);
    EXPECT_EQ(client.answer(), std::optional<std::uint8_t>(1));
    return client;
  }
  // A program stand-in: a shell script of the test.
  void WriteScript(const std::string& path, const std::string& body) {
    // writeFile takes a path relative to the root, so the absolute program path is made relative.
    // owner_all makes the script executable.
    root_.writeFile(fs::relative(path, root_.path()).string(), "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
  }
  // The server still serves: a new connection gets a job id.
  void ExpectServerAnswers() {
    RawClient client = Client();
    ASSERT_TRUE(client.Command(5));
    std::optional<Bytes> id = client.Receive(16);
    ASSERT_TRUE(id);
    // A job id is 15 text bytes followed by a NUL, in a 16-byte field.
    EXPECT_EQ(Text(*id, 0, 16).size(), 15u);
  }

  test_support::ScratchFolder root_;
  spoolsvc::SpoolFolders folders_;
  // Shared with the server through options_.printers. Tests fill printers and jobs before Start,
  // and afterwards read cancels and printerLists.
  std::shared_ptr<spool_test::FakePrinterJobs> printers_ = std::make_shared<spool_test::FakePrinterJobs>();
  spoolsvc::SpoolServerOptions options_;
  std::unique_ptr<spool_test::RunningServer> running_;
};

// Every client-order integer follows the client's byte order; cfgSize of the gamut list
// stays little-endian.
TEST_F(SpoolServerTest, IntegersTravelInTheClientsOrder) {
  // The time 1700000000 and the sizes 20000 and 300 are the numbers the replies below must carry.
  const fs::path printer = root_.makeFolder("Corvane/gamut/Proofer");
  const Bytes gamut = Pattern(20000);
  root_.writeFile("Corvane/gamut/Proofer/Matte.gamut", std::string(gamut.begin(), gamut.end()));
  root_.writeFile("Corvane/gamut/Proofer/Matte.cfg", std::string(300, 'c'));
  SetTime(printer / "Matte.gamut", 1700000000);
  Start();

  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian client" : "little-endian client");
    RawClient client = Client(bigEndian);

    // An empty job list: L = 0 and nothing after it.
    ASSERT_TRUE(client.Command(1));
    EXPECT_EQ(client.ReceiveClientInt(), 0);

    // Command 4 takes a 100-byte folder and a 40-byte name. The reply is the .gamut file's time,
    // then its size in client order, then its bytes.
    ASSERT_TRUE(client.Command(4) && client.Field("Proofer", 100) && client.Field("Matte", 40));
    EXPECT_EQ(client.ReceiveClientInt(), 1700000000);
    EXPECT_EQ(client.ReceiveClientInt(), 20000);
    EXPECT_EQ(client.Receive(20000), gamut);

    // Command 11 takes an 80-byte folder. The reply is a count, then 48-byte entries, each a
    // 40-byte name, a little-endian cfgSize at 40 and a profile time at 44.
    ASSERT_TRUE(client.Command(11) && client.Field("Proofer", 80));
    EXPECT_EQ(client.ReceiveClientInt(), 1);
    std::optional<Bytes> entry = client.Receive(48);
    ASSERT_TRUE(entry);
    EXPECT_EQ(Text(*entry, 0, 40), "Matte");
    EXPECT_EQ(spool_test::DecodeLittle(*entry, 40), 300);
    Bytes time(entry->begin() + 44, entry->end());
    // For a big-endian client the time bytes are reversed, so DecodeLittle reads the same number
    // for both orders.
    if (bigEndian) std::reverse(time.begin(), time.end());
    EXPECT_EQ(spool_test::DecodeLittle(time, 0), 1700000000);
  }
}

TEST_F(SpoolServerTest, MissingOrOversizedGamutFileIsEightZeroBytesAndTheConnectionGoesOn) {
  // A sparse file one byte beyond what the size field holds.
  root_.writeFile("Corvane/gamut/Proofer/Huge.gamut", "");
  // 0x80000000 is one beyond the largest positive signed 32-bit size, so that size cannot be sent.
  fs::resize_file(root_.path() / "Corvane/gamut/Proofer/Huge.gamut", 0x80000000ull);
  Start();
  RawClient client = Client();
  for (const char* name : {"Nothing", "Huge"}) {
    ASSERT_TRUE(client.Command(4) && client.Field("Proofer", 100) && client.Field(name, 40));
    // Both give 8 zero bytes, a time and a size of 0 with no data after them.
    EXPECT_EQ(client.Receive(8), Bytes(8, 0)) << name;
  }
  // Command 5 still gets its 16-byte id, which shows the connection stayed in step.
  ASSERT_TRUE(client.Command(5));
  EXPECT_TRUE(client.Receive(16));
}

TEST_F(SpoolServerTest, GamutListIsOldestFirstWithTheFirstProfileFound) {
  root_.makeFolder("Corvane/gamut/P");
  const fs::path folder = root_.path() / "Corvane/gamut/P";
  struct File {
    const char* name;
    std::int64_t time;
  };
  // "b" has only an .icm, "a.v2" its .gamut before its .icc, "c" no profile; the hidden
  // and the folder ".cfg" are no entries; the long name is cut to 39 bytes.
  const std::string longName(45, 'L');
  // Entries sort by their .cfg time: c.CFG 100, a.v2 200, b 300 and the long name 400. The
  // upper-case extension counts, and each entry's profile time comes from its other files, as in
  // the expected table.
  const File files[] = {{"b.cfg", 300},      {"b.icm", 30},        {"a.v2.cfg", 200}, {"a.v2.gamut", 20},
                        {"a.v2.icc", 21},    {"c.CFG", 100},       {".hidden.cfg", 50}};
  for (const File& file : files) {
    root_.writeFile(std::string("Corvane/gamut/P/") + file.name, "x");
    SetTime(folder / file.name, file.time);
  }
  root_.writeFile("Corvane/gamut/P/" + longName + ".cfg", "xy");
  SetTime(folder / (longName + ".cfg"), 400);
  fs::create_directory(folder / "dir.cfg");
  Start();

  RawClient client = Client();
  ASSERT_TRUE(client.Command(11) && client.Field("P", 80));
  // Four entries, because the hidden .cfg and the dir.cfg folder are left out.
  ASSERT_EQ(client.ReceiveClientInt(), 4);
  std::optional<Bytes> entries = client.Receive(4 * 48);
  ASSERT_TRUE(entries);
  struct Expected {
    std::string name;
    std::int32_t cfgSize;
    std::int32_t profileTime;
  };
  // cfgSize is the .cfg file's byte count, 1 for "x" and 2 for "xy". Profile time is 0 where there
  // is no profile file.
  const Expected expected[] = {{"c", 1, 0}, {"a.v2", 1, 20}, {"b", 1, 30}, {std::string(39, 'L'), 2, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(*entries, i * 48, 40), expected[i].name);
    EXPECT_EQ(spool_test::DecodeLittle(*entries, i * 48 + 40), expected[i].cfgSize) << expected[i].name;
    EXPECT_EQ(spool_test::DecodeLittle(*entries, i * 48 + 44), expected[i].profileTime) << expected[i].name;
  }

  // A folder that does not exist lists nothing.
  ASSERT_TRUE(client.Command(11) && client.Field("Q", 80));
  EXPECT_EQ(client.ReceiveClientInt(), 0);
}

TEST_F(SpoolServerTest, JobIdsAreDistinctWithinOneSecond) {
  Start();
  RawClient first = Client();
  RawClient second = Client();
  // Two ids on one connection and one on another, all within the same second.
  ASSERT_TRUE(first.Command(5) && second.Command(5) && first.Command(5));
  const std::optional<Bytes> a = first.Receive(16), b = second.Receive(16), c = first.Receive(16);
  ASSERT_TRUE(a && b && c);
  for (const Bytes* id : {&*a, &*b, &*c}) {
    EXPECT_EQ((*id)[15], 0);
    EXPECT_TRUE(std::all_of(id->begin(), id->begin() + 15, [](std::uint8_t d) { return d >= '0' && d <= '9'; }));
  }
  // The first ten digits hold the seconds, so only the last five can tell ids from the same second
  // apart.
  const std::string last[] = {Text(*a, 10, 5), Text(*b, 10, 5), Text(*c, 10, 5)};
  EXPECT_NE(last[0], last[1]);
  EXPECT_NE(last[1], last[2]);
  EXPECT_NE(last[0], last[2]);
  // The ten digits of the seconds come first, then the last five digits of the second number:
  // 123456 becomes 23456.
  EXPECT_EQ(spoolsvc::JobIdText(1700000000, 123456), "170000000023456");
}

TEST_F(SpoolServerTest, WrongCommandsAndTheEndingCommands) {
  Start();
  struct Case {
    const char* what;
    Bytes bytes;
    bool closes;
  };
  // A command is "Q", "V", "R" and a code byte. A wrong or lower-case prefix, code 0 and code 9
  // close the connection. Codes 12, 22, 24 and 255 are passed over with no reply.
  const Case cases[] = {
      {"not QVR", {'Q', 'V', 'X', 5}, true},
      {"lower case", {'q', 'v', 'r', 5}, true},
      {"code 0", {'Q', 'V', 'R', 0}, true},
      {"code 9 and its two texts", [] {
         Bytes b{'Q', 'V', 'R', 9};
         // Code 9 followed by 160 bytes of text still closes the connection.
         b.resize(4 + 160, 'x');
         return b;
       }(), true},
      {"code 12", {'Q', 'V', 'R', 12}, false},
      {"code 22", {'Q', 'V', 'R', 22}, false},
      {"code 24", {'Q', 'V', 'R', 24}, false},
      {"code 255", {'Q', 'V', 'R', 255}, false},
  };
  for (const Case& c : cases) {
    RawClient client = Client();
    ASSERT_TRUE(client.Send(c.bytes)) << c.what;
    if (c.closes) {
      EXPECT_TRUE(client.ServerClosed()) << c.what;
      continue;
    }
    // Nothing is replied: the next command's reply is the first byte to come.
    ASSERT_TRUE(client.Command(5));
    std::optional<Bytes> id = client.Receive(16);
    ASSERT_TRUE(id) << c.what;
    EXPECT_EQ(Text(*id, 0, 16).size(), 15u) << c.what;
  }
}

TEST_F(SpoolServerTest, ListFilesSendTheirFirstByteApart) {
  Start();
  struct Case {
    const char* what;
    std::optional<std::string> content;
    std::uint8_t code;
  };
  // Code 2 asks for the printer list and code 10 for the scanner list. A missing file, or one
  // shorter than two bytes, gives a single 0 byte.
  const Case cases[] = {
      {"printer list", "PRINTERS", 2}, {"scanner list", "Sc", 10}, {"missing", std::nullopt, 2}, {"one byte", "X", 10}};
  for (const Case& c : cases) {
    const fs::path path = c.code == 2 ? folders_.printerList : folders_.scannerList;
    fs::remove(path);
    if (c.content) root_.writeFile(fs::relative(path, root_.path()).string(), *c.content);
    // A big-endian client, so the length below must arrive in that order.
    RawClient client = Client(true);
    ASSERT_TRUE(client.Command(c.code));
    const std::optional<std::uint8_t> first = client.ReceiveByte();
    if (!c.content || c.content->size() < 2) {
      EXPECT_EQ(first, std::optional<std::uint8_t>(0)) << c.what;
      continue;
    }
    // Otherwise the first byte comes alone, then the length of the rest, then the rest. "PRINTERS"
    // gives 'P', 7 and "RINTERS".
    EXPECT_EQ(first, std::optional<std::uint8_t>((*c.content)[0])) << c.what;
    ASSERT_EQ(client.ReceiveClientInt(), static_cast<std::int32_t>(c.content->size() - 1)) << c.what;
    const std::optional<Bytes> rest = client.Receive(c.content->size() - 1);
    ASSERT_TRUE(rest);
    EXPECT_EQ(std::string(rest->begin(), rest->end()), c.content->substr(1)) << c.what;
  }
}

// The job list from a spooler's status table, then the spool files' head records.
TEST_F(SpoolServerTest, JobListShowsSpoolerJobsAndSpoolFiles) {
  // A key's printer index follows this table: Office 0, Broken 1, Proof 2.
  printers_->printers = {"Office", "Broken", "Proof"};
  std::vector<PrinterJob> office = {
      {11, "message", "ann", "\\\\pc-ann", "Paper jam", PrinterJobState::kProcessing},
      {12, "aborted", "bob", "host.local", "", PrinterJobState::kAborted},
      {13, "held", "cy", "", "", PrinterJobState::kHeld},
      {14, "stopped", "dee", "x", "", PrinterJobState::kStopped},
      {15, "cancelled", "e", "", "", PrinterJobState::kCanceled},
      {16, "printing", "f", "", "", PrinterJobState::kProcessing},
      {17, "completed", "g", "", "", PrinterJobState::kCompleted},
      {18, "pending", "h", "", "", PrinterJobState::kPending},
  };
  printers_->jobs["Office"] = office;
  // nullopt means this printer's jobs cannot be asked for.
  printers_->jobs["Broken"] = std::nullopt;
  // 60 jobs of which the first 50 are listed.
  std::vector<PrinterJob> many;
  for (int id = 100; id < 160; ++id) many.push_back({id, "doc", "u", "", "", PrinterJobState::kPending});
  printers_->jobs["Proof"] = many;

  // A 1248-byte head whose 64-byte machine field at 958 holds a lower-case name padded with zeros.
  Bytes head = Pattern(1248);
  std::fill(head.begin() + 958, head.begin() + 1022, 0);
  const std::string machine = "workstation-7";
  std::copy(machine.begin(), machine.end(), head.begin() + 958);
  // The two files differ in their document field's first byte: 'B' and 'a', as named.
  Bytes headB = head;
  headB[2] = 'B';
  head[2] = 'a';
  root_.writeFile("Corvane/spool/B.spl", std::string(headB.begin(), headB.end()) + "tail");
  root_.writeFile("Corvane/spool/a.spl", std::string(head.begin(), head.end()));
  // The short file, the hidden file and the link are not listed, as the expected length counts
  // only two spool files.
  root_.writeFile("Corvane/spool/short.spl", std::string(1000, 's'));
  root_.writeFile("Corvane/spool/.hidden.spl", std::string(2000, 'h'));
  fs::create_symlink(root_.path() / "Corvane/spool/a.spl", root_.path() / "Corvane/spool/link.spl");
  Start();

  RawClient client = Client();
  ASSERT_TRUE(client.Command(1));
  const std::optional<std::int32_t> length = client.ReceiveClientInt();
  // 8 Office jobs, the first 50 of the 60 Proof jobs and 2 spool files, each taking one 1248-byte
  // record.
  ASSERT_EQ(length, (8 + 50 + 2) * 1248);
  const std::optional<Bytes> list = client.Receive(static_cast<std::size_t>(*length));
  ASSERT_TRUE(list);

  struct Expected {
    std::uint8_t code;
    const char* status;
    const char* key;
    const char* machine;
  };
  // A processing job with a status text gives code 1 and that text; one without gives code 10 and
  // "printing". Aborted gives 3, held 9, stopped 11, cancelled 12, completed 14 and pending 15.
  // Machine names lose their leading backslashes and are upper-cased.
  const Expected expected[] = {
      {1, "Paper jam", "*0-11", "PC-ANN"}, {3, "error", "*0-12", "HOST.LOCAL"}, {9, "job held", "*0-13", ""},
      {11, "stopped", "*0-14", "X"},       {12, "cancelled", "*0-15", ""},       {10, "printing", "*0-16", ""},
      {14, "completed", "*0-17", ""},      {15, "unknown status", "*0-18", ""},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(office[i].document);
    const std::size_t at = i * 1248;
    // Byte 0 is 0 and byte 1 the state code. The document, status, printer, key, machine and user
    // fields start at 2, 82, 162, 922, 958 and 1022.
    EXPECT_EQ((*list)[at], 0);
    EXPECT_EQ((*list)[at + 1], expected[i].code);
    EXPECT_EQ(Text(*list, at + 2, 80), office[i].document);
    EXPECT_EQ(Text(*list, at + 82, 80), expected[i].status);
    EXPECT_EQ(Text(*list, at + 162, 80), "Office");
    EXPECT_EQ(Text(*list, at + 922, 36), expected[i].key);
    EXPECT_EQ(Text(*list, at + 958, 64), expected[i].machine);
    EXPECT_EQ(Text(*list, at + 1022, 64), office[i].user);
  }
  // The printer that cannot be asked adds nothing; the next one keeps its table index.
  EXPECT_EQ(Text(*list, 8 * 1248 + 922, 36), "*2-100");
  EXPECT_EQ(Text(*list, 57 * 1248 + 922, 36), "*2-149");
  // The spool files by name without regard to case, their machine field upper-cased and
  // every other byte as stored.
  const std::string upper = "WORKSTATION-7";
  // a.spl comes at index 58 and B.spl at 59, so case is ignored in sorting. Only the first 1248
  // bytes are sent, so B.spl's "tail" does not appear.
  for (const auto& [index, file] : {std::pair{58, head}, std::pair{59, headB}}) {
    Bytes stored = file;
    std::copy(upper.begin(), upper.end(), stored.begin() + 958);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), list->begin() + index * 1248)) << index;
  }

  // A second list on the connection reuses its printer table.
  ASSERT_TRUE(client.Command(1));
  EXPECT_EQ(client.ReceiveClientInt(), length);
  EXPECT_TRUE(client.Receive(static_cast<std::size_t>(*length)));
  // printerLists counts calls to Printers(): one call serves both lists.
  EXPECT_EQ(printers_->printerLists, 1);
}

TEST_F(SpoolServerTest, CancelOfASpoolerJobRepliesZero) {
  printers_->printers = {"Office", "Proof"};
  printers_->jobs["Proof"] = std::vector<PrinterJob>{{41, "doc", "u", "", "", PrinterJobState::kPending}};
  Start();
  RawClient client = Client();
  // Before a job list the connection has no printer table: nothing is cancelled.
  ASSERT_TRUE(client.Command(6) && client.Field("*1-41", 16));
  EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(0));
  EXPECT_TRUE(printers_->cancels.empty());

  ASSERT_TRUE(client.Command(1));
  const std::optional<std::int32_t> length = client.ReceiveClientInt();
  ASSERT_TRUE(length && client.Receive(static_cast<std::size_t>(*length)));
  // Only "*1-41" matches, because index 1 is Proof and it holds job 41. An unknown index, a wrong
  // printer and a malformed key also reply 0, so the reply does not show whether anything was
  // cancelled.
  for (const char* key : {"*1-41", "*9999-1", "*2-41", "*1-4x"}) {
    ASSERT_TRUE(client.Command(6) && client.Field(key, 16));
    EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(0)) << key;
  }
  ASSERT_EQ(printers_->cancels.size(), 1u);
  EXPECT_EQ(printers_->cancels[0], std::make_pair(std::string("Proof"), 41));
}

TEST_F(SpoolServerTest, StoredSpoolFileStartsThePrintProgram) {
  const fs::path started = root_.path() / "plotrund-started";
  // The script writes its arguments to a file, so the test sees that it ran and what it was given.
  WriteScript(folders_.printProgram, "echo \"$@\" > '" + started.string() + "'\n");
  Start();
  const Bytes body = Pattern(100000);
  RawClient client = Client(true);
  // Command 3 takes a 16-byte name, then the length in client order, then the body. The reply 1
  // means the body is stored as <name>.spl.
  ASSERT_TRUE(client.Command(3) && client.Field("job7", 16) && client.ClientInt(100000) && client.Send(body));
  EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(1));
  EXPECT_EQ(test_support::FileContents(root_.path() / "Corvane/spool/job7.spl"), std::string(body.begin(), body.end()));
  EXPECT_TRUE(test_support::WaitFor([&] { return fs::exists(started); }));
  EXPECT_EQ(test_support::FileContents(started), "\n");  // started without arguments

  // An empty file is stored too; a name that fails its check stores nothing, but its
  // bytes are taken so that the next command is understood.
  ASSERT_TRUE(client.Command(3) && client.Field("empty", 16) && client.ClientInt(0));
  EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(1));
  EXPECT_EQ(fs::file_size(root_.path() / "Corvane/spool/empty.spl"), 0u);
  ASSERT_TRUE(client.Command(3) && client.Field("a/b", 16) && client.ClientInt(3) && client.Send("xyz"));
  EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(0));
  // Command 5 answering shows that the refused name's three bytes were consumed.
  ASSERT_TRUE(client.Command(5));
  EXPECT_TRUE(client.Receive(16));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.path() / "Corvane/spool"), fs::directory_iterator()), 2);
}

TEST_F(SpoolServerTest, CancelAndDeleteRemoveSpoolFiles) {
  const std::string spool = folders_.spool;
  for (const char* name : {"one.spl", "two.spl", "three.spl"}) root_.writeFile(std::string("Corvane/spool/") + name, "x");
  Start();
  RawClient client = Client();
  struct Case {
    std::uint8_t code;
    std::string text;
    std::uint8_t reply;
  };
  // Cancel (6) takes a 16-byte name without ".spl". Delete (7) takes a 512-byte path, either the
  // full path in the spool folder or a bare name. A second try on the same file replies 0 because
  // the file is gone.
  const Case cases[] = {
      {6, "one", 1}, {6, "one", 0}, {7, spool + "/two.spl", 1}, {7, spool + "/two.spl", 0}, {7, "three.spl", 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(client.Command(c.code) && client.Field(c.text, c.code == 6 ? 16 : 512));
    EXPECT_EQ(client.ReceiveByte(), std::optional<std::uint8_t>(c.reply)) << c.text;
  }
  EXPECT_TRUE(fs::is_empty(spool));
}

// Requests that try to reach outside the served folders: each gets its refusal (or ends
// its connection) and nothing outside is read, written or deleted.
TEST_F(SpoolServerTest, HostileRequestsTouchNothingOutside) {
  const fs::path outside = root_.makeFolder("outside");
  root_.writeFile("outside/victim", "keep me");
  root_.writeFile("outside/victim.spl", "keep me");
  root_.writeFile("outside/victim.gamut", "secret");
  root_.writeFile("outside/secret.cfg", "secret");
  // Links inside the served folders that point outside: a folder link, a .gamut link and two spool
  // links.
  fs::create_symlink(outside, root_.path() / "Corvane/gamut/leak");
  fs::create_symlink(outside / "victim.gamut", root_.path() / "Corvane/gamut/linked.gamut");
  fs::create_symlink(outside / "victim", root_.path() / "Corvane/spool/linked.spl");
  fs::create_symlink(outside / "victim", root_.path() / "Corvane/spool/linked");
  printers_->printers = {"Office"};
  Start();

  const std::string victim = (outside / "victim").string();
  const std::string spool = folders_.spool;
  struct Case {
    const char* what;
    std::function<bool(RawClient&)> send;
    std::optional<Bytes> reply;  // nothing: the server ends the connection
  };
  const Bytes zero{0};
  const Bytes eightZeros(8, 0);
  const Bytes countZero(4, 0);
  // A name that fails its check still gets the command's usual reply: 0, eight zeros, a zero
  // count, or 4 for a layout. An out-of-range size, or a body that never arrives, ends the
  // connection.
  const Case cases[] = {
      {"store with ../", [](RawClient& c) { return c.Command(3) && c.Field("../outside/x", 16) && c.ClientInt(2) && c.Send("ab"); }, zero},
      {"store with 16 bytes without NUL", [](RawClient& c) { return c.Command(3) && c.Field("0123456789abcdef", 16) && c.ClientInt(2) && c.Send("ab"); }, zero},
      {"store with a negative length", [](RawClient& c) { return c.Command(3) && c.Field("neg", 16) && c.ClientInt(-5); }, std::nullopt},
      {"store with a huge length", [](RawClient& c) { return c.Command(3) && c.Field("huge", 16) && c.ClientInt(0x7fffffff); }, std::nullopt},
      {"store whose bytes never come", [](RawClient& c) { return c.Command(3) && c.Field("partial", 16) && c.ClientInt(100) && c.Send("0123456789"); }, std::nullopt},
      {"gamut folder ..", [](RawClient& c) { return c.Command(4) && c.Field("..", 100) && c.Field("outside/victim", 40); }, eightZeros},
      {"gamut absolute folder", [&](RawClient& c) { return c.Command(4) && c.Field(outside.string(), 100) && c.Field("victim", 40); }, eightZeros},
      {"gamut name with ../", [](RawClient& c) { return c.Command(4) && c.Field("", 100) && c.Field("../../outside/victim", 40); }, eightZeros},
      {"gamut folder link", [](RawClient& c) { return c.Command(4) && c.Field("leak", 100) && c.Field("victim", 40); }, eightZeros},
      {"gamut file link", [](RawClient& c) { return c.Command(4) && c.Field("", 100) && c.Field("linked", 40); }, eightZeros},
      {"gamut name without NUL", [](RawClient& c) { return c.Command(4) && c.Field("", 100) && c.Field(std::string(40, 'v'), 40); }, eightZeros},
      {"gamut list of ..", [](RawClient& c) { return c.Command(11) && c.Field("..", 80); }, countZero},
      {"gamut list through a link", [](RawClient& c) { return c.Command(11) && c.Field("leak", 80); }, countZero},
      {"cancel with ../", [](RawClient& c) { return c.Command(6) && c.Field("../outside/vic", 16); }, zero},
      {"cancel of a link", [](RawClient& c) { return c.Command(6) && c.Field("linked", 16); }, zero},
      {"cancel of an unknown printer", [](RawClient& c) { return c.Command(6) && c.Field("*9999-1", 16); }, zero},
      {"delete an absolute path", [&](RawClient& c) { return c.Command(7) && c.Field(victim, 512); }, zero},
      {"delete through ..", [&](RawClient& c) { return c.Command(7) && c.Field(spool + "/../../outside/victim", 512); }, zero},
      {"delete a link", [&](RawClient& c) { return c.Command(7) && c.Field(spool + "/linked", 512); }, zero},
      {"delete without NUL", [](RawClient& c) { return c.Command(7) && c.Field(std::string(512, 'a'), 512); }, zero},
      {"layout for a name with /", [](RawClient& c) { return c.Command(23) && c.LittleInt(5) && c.Send("../x") && c.Send(std::string(1, '\0')) && c.LittleInt(1) && c.Send("L"); }, Bytes{4, 0, 0, 0}},
      {"layout size never delivered", [](RawClient& c) { return c.Command(23) && c.LittleInt(11) && c.Send("Proof Matte") && c.LittleInt(50) && c.Send("short"); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client = Client();
    ASSERT_TRUE(c.send(client));
    if (c.reply) {
      EXPECT_EQ(client.Receive(c.reply->size()), c.reply);
    } else {
      // Half a request is sent: the client stops sending, so the server sees the end.
      ::shutdown(client.fd(), SHUT_WR);
      EXPECT_TRUE(client.ServerClosed());
    }
  }

  EXPECT_EQ(test_support::FileContents(outside / "victim"), "keep me");
  EXPECT_EQ(test_support::FileContents(outside / "victim.spl"), "keep me");
  // outside still holds only the four files written above.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 4);
  EXPECT_TRUE(fs::is_symlink(root_.path() / "Corvane/spool/linked"));
  EXPECT_TRUE(fs::is_symlink(root_.path() / "Corvane/spool/linked.spl"));
  // Only the links the test made are in the spool folder: no half-stored file stayed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folders_.spool), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_empty(folders_.temporary));
  EXPECT_TRUE(printers_->cancels.empty());
  // After all of the above, the server still takes new connections and serves them.
  ExpectServerAnswers();
}

TEST_F(SpoolServerTest, LayoutGoesToTheWorkstationByArgumentVector) {
  const fs::path record = root_.path() / "workstation-argv";
  // The stand-in keeps its arguments one a line and a copy of the layout, and exits 7.
  WriteScript(folders_.workstation, "for a in \"$@\"; do echo \"$a\"; done > '" + record.string() +
                                        "'\ncp \"$3\" '" + record.string() + ".ldf'\nexit 7\n");
  Start();
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian client" : "little-endian client");
    fs::remove(record);
    RawClient client = Client(bigEndian);
    const std::string layout = "PAGE 1\r\nIMAGE \"a b.tif\"\r\n";
    // Command 23 sends its lengths little-endian for both client orders. The name length of 12
    // includes a NUL, which ends the name.
    ASSERT_TRUE(client.Command(23) && client.LittleInt(12) && client.Send(std::string("Proof Matte\0", 12)) &&
                client.LittleInt(static_cast<std::int32_t>(layout.size())) && client.Send(layout));
    // The reply is the workstation's exit code, 7 here, sent little-endian.
    EXPECT_EQ(client.ReceiveLittleInt(), 7);
    const std::string argv = test_support::FileContents(record);
    // The arguments are -add, the calibration name, and a .ldf file in the temporary folder that
    // holds the layout.
    ASSERT_TRUE(argv.starts_with("-add\nProof Matte\n" + folders_.temporary + "/")) << argv;
    EXPECT_TRUE(argv.ends_with(".ldf\n")) << argv;
    EXPECT_EQ(test_support::FileContents(record.string() + ".ldf"), layout);
    // The layout file is gone once the workstation has ended.
    EXPECT_TRUE(fs::is_empty(folders_.temporary));
  }

  // A name that is not in the calibration list never reaches the workstation.
  fs::remove(record);
  RawClient client = Client();
  ASSERT_TRUE(client.Command(23) && client.LittleInt(5) && client.Send("Other") && client.LittleInt(1) &&
              client.Send("x"));
  // 4 is the reply when the name is not in the calibration list.
  EXPECT_EQ(client.ReceiveLittleInt(), 4);
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(SpoolServerTest, LayoutReplyWhenTheWorkstationCannotRunOrRunsTooLong) {
  // A short limit, so the sleeping script below is killed within the test.
  options_.workstationLimit = std::chrono::milliseconds(300);
  Start();
  RawClient client = Client();
  // Not there: 0.
  ASSERT_TRUE(client.Command(23) && client.LittleInt(11) && client.Send("Proof Matte") && client.LittleInt(1) &&
              client.Send("x"));
  EXPECT_EQ(client.ReceiveLittleInt(), 0);
  // Past its time: killed, 128 + SIGKILL.
  WriteScript(folders_.workstation, "exec sleep 60\n");
  ASSERT_TRUE(client.Command(23) && client.LittleInt(11) && client.Send("Proof Matte") && client.LittleInt(1) &&
              client.Send("x"));
  EXPECT_EQ(client.ReceiveLittleInt(), 128 + 9);
}

TEST_F(SpoolServerTest, StoppingDoesNotWaitForARunningWorkstation) {
  const fs::path running = root_.path() / "workstation-running";
  WriteScript(folders_.workstation, "touch '" + running.string() + "'\nexec sleep 600\n");
  Start();
  RawClient client = Client();
  ASSERT_TRUE(client.Command(23) && client.LittleInt(11) && client.Send("Proof Matte") && client.LittleInt(1) &&
              client.Send("x"));
  // Waits until the script is running, so Stop meets a workstation that has not finished.
  ASSERT_TRUE(test_support::WaitFor([&] { return fs::exists(running); }));
  // Without its own stop the server would sit out the workstation's ten minutes here.
  // Stop also cuts the connection, so no reply comes.
  running_->server().Stop();
  EXPECT_TRUE(client.ServerClosed());
  // Stop also removes the layout's temporary file.
  EXPECT_TRUE(fs::is_empty(folders_.temporary));
}

TEST_F(SpoolServerTest, HandOverGivesTheConnectionToThePrintProgram) {
  // The script reads one line and echoes its first argument with it. The test sees that reply on
  // its own socket, so the program's input and output are the connection.
  WriteScript(folders_.printProgram, "read line\necho \"$1 got $line\"\n");
  Start();
  RawClient client = Client();
  ASSERT_TRUE(client.Command(8) && client.Send("hello\n"));
  // "-l" is the argument the print program gets when a connection is handed over.
  const std::string expected = "-l got hello\n";
  std::optional<Bytes> reply = client.Receive(expected.size());
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::string(reply->begin(), reply->end()), expected);
  EXPECT_TRUE(client.ServerClosed());
  // After the hand-over the server no longer counts the connection.
  EXPECT_TRUE(test_support::WaitFor([&] { return running_->server().activeConnections() == 0; }));
}

TEST_F(SpoolServerTest, SilentAndSurplusConnectionsAreClosed) {
  // Two seconds of silence between commands ends a connection, and at most two connections are
  // served.
  options_.idleBetweenCommands = std::chrono::seconds(2);
  options_.maxConnections = 2;
  Start();
  RawClient first = Client();
  RawClient second = Client();
  // A third while two are served: closed before the answer.
  RawClient third(running_->port(), false);
  // No greeting byte comes before the server closes the third connection.
  EXPECT_FALSE(third.answer());
  // Silence between commands ends a connection, which frees its place.
  EXPECT_TRUE(first.ServerClosed());
  EXPECT_TRUE(second.ServerClosed());
  EXPECT_TRUE(test_support::WaitFor([&] { return running_->server().activeConnections() == 0; }));
  // With both places free again, a new connection is greeted and served.
  RawClient fourth = Client();
  ASSERT_TRUE(fourth.Command(5));
  EXPECT_TRUE(fourth.Receive(16));
}

}  // namespace
