/*
 * Tests a SettingsStore that keeps registry-style keys with typed values (32-bit words, strings
 * and byte blobs) in a text settings.reg file in a user folder, and also reads a second
 * settings.reg in a machine folder when the user's file has no value. Each fixture instance gets a
 * fresh scratch folder and a store over its user and machine subfolders. Tests either write
 * through the store or place file text directly with scratch.writeFile. They then read back
 * through the same store or a new one, so only what reached the file can pass. Later groups fork
 * processes and start threads on one folder to check writer locking and whole-file replacement,
 * and the last group checks how fromEnvironment picks both folders.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <thread>
#include <utility>

#include "tests/support/bound_socket.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/file_contents.h"
#include "tests/support/permission_bound_thread.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Raw strings keep the backslash separators literal. kVendorKey is a whole-component prefix of the
// other three keys, which the hasKey and fallback tests depend on.
constexpr std::string_view kSettingsKey = R"(SOFTWARE\QVR\Tessaro II\Settings)";
constexpr std::string_view kIoSetupKey = R"(SOFTWARE\QVR\Tessaro II\IOSetup)";
constexpr std::string_view kVendorKey = R"(SOFTWARE\QVR)";
constexpr std::string_view kPortsKey = R"(SOFTWARE\QVR\Tessaro II\Ports)";

// The members are declared in the order they depend on each other: the scratch folder first, then
// both paths built from it, then the store over those paths.
class SettingsStoreTest : public testing::Test {
 protected:
  // Reads the whole user file, so tests can compare exact bytes or check that a refused write left
  // it unchanged.
  std::string userFileText() const { return test_support::FileContents(userFolder / "settings.reg"); }

  test_support::ScratchFolder scratch;
  fs::path userFolder = scratch.path() / "user";
  fs::path machineFolder = scratch.path() / "machine";
  SettingsStore store{userFolder, machineFolder};
};

TEST_F(SettingsStoreTest, EveryValueTypeRoundTripsThroughTheFile) {
  // Holds the 256 bytes 0 to 255, so every byte value passes through the hex encoding, including
  // NUL, CR, LF, quote and backslash.
  Bytes allBytes(256);
  for (std::size_t i = 0; i < allBytes.size(); ++i) allBytes[i] = static_cast<std::uint8_t>(i);
  // The cases cover the dword bounds, empty string and blob, quotes, backslashes, CR/LF, multibyte
  // text, an embedded NUL, a value name that needs the same escaping as a value, and the empty
  // name.
  const std::vector<std::pair<std::string, SettingsValue>> cases = {
      {"DwordZero", 0u},
      {"DwordMax", 0xFFFFFFFFu},
      {"EmptyString", std::string()},
      {"AwkwardString", std::string("say \"hi\" to C:\\temp\\\r\nnext line\n\\\" caf\xC3\xA9 \xE2\x82\xAC\\")},
      {"StringWithNul", std::string("a\0b", 3)},
      {"EmptyBinary", Bytes{}},
      {"Binary", Bytes{0x00, 0xFF, 0x00, 0x0A, 0x0D, 0x22, 0x5C, 0xFF}},
      {"AllBytes", allBytes},
      {"Name \"quoted\" C:\\x\r\n", 7u},
      {"", std::string("the unnamed value")},
  };
  for (const auto& [name, value] : cases) {
    // std::visit calls the typed setter that matches the variant's held type. The init-capture
    // binds the structured binding, which a lambda cannot capture directly before C++20.
    Status written = std::visit(
        [&, &valueName = name](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::uint32_t>) return store.setDword(kSettingsKey, valueName, v);
          else if constexpr (std::is_same_v<T, std::string>) return store.setString(kSettingsKey, valueName, v);
          else return store.setBinary(kSettingsKey, valueName, v);
        },
        value);
    ASSERT_TRUE(written.ok()) << written.error();
  }

  // A store built after all writes can only know what the file holds, so each case is checked
  // through both stores.
  const SettingsStore second(userFolder, machineFolder);
  // std::as_const makes both pointers const SettingsStore*, so every reader used below must work
  // on a const store.
  for (const SettingsStore* reader : {&std::as_const(store), &second}) {
    for (const auto& [name, value] : cases) {
      SCOPED_TRACE(name);
      EXPECT_EQ(reader->readValue(kSettingsKey, name), value);
      if (const auto* dword = std::get_if<std::uint32_t>(&value)) {
        EXPECT_EQ(reader->readDword(kSettingsKey, name), *dword);
      }
      if (const auto* text = std::get_if<std::string>(&value)) {
        EXPECT_EQ(reader->readString(kSettingsKey, name), *text);
      }
      if (const auto* bytes = std::get_if<Bytes>(&value)) {
        EXPECT_EQ(reader->readBinary(kSettingsKey, name), *bytes);
        // binarySize must match the byte count, including 0 for EmptyBinary.
        EXPECT_EQ(reader->binarySize(kSettingsKey, name), bytes->size());
      }
    }
  }
}

// Pins the exact text. Each key is a bracketed header line followed by "name"=value lines, and
// keys are separated by a blank line. A dword is written as eight lowercase hex digits, a blob as
// comma-separated hex bytes, and a string with backslash escapes for quote, backslash, CR and LF.
// Keys and values keep the order and spelling of their first write.
TEST_F(SettingsStoreTest, FileIsReadableTextInFirstSpellingAndOrder) {
  ASSERT_TRUE(store.setDword(kSettingsKey, "VX2_ConsoleDebug", 1).ok());
  ASSERT_TRUE(store.setString(kSettingsKey, "DestDir", "/home/op/out \"x\"").ok());
  ASSERT_TRUE(store.setBinary(kIoSetupKey, "IOSetup", Bytes{0x00, 0x01, 0xFF}).ok());
  ASSERT_TRUE(store.setString(kIoSetupKey, "Note", "a\\b\r\nc").ok());
  // Same key and value under another spelling: the value changes in place, the names do not.
  ASSERT_TRUE(store.setDword(R"(software\qvr\TESSARO II\settings)", "vx2_consoledebug", 0xABCDEF12).ok());

  // The later write of 0xABCDEF12 shows up as dword:abcdef12 on the first value line, under the
  // original spellings of both the key and the name.
  EXPECT_EQ(userFileText(),
            "[SOFTWARE\\QVR\\Tessaro II\\Settings]\n"
            "\"VX2_ConsoleDebug\"=dword:abcdef12\n"
            "\"DestDir\"=\"/home/op/out \\\"x\\\"\"\n"
            "\n"
            "[SOFTWARE\\QVR\\Tessaro II\\IOSetup]\n"
            "\"IOSetup\"=hex:00,01,ff\n"
            "\"Note\"=\"a\\\\b\\r\\nc\"\n");
}

TEST_F(SettingsStoreTest, KeysAndNamesMatchWithoutRegardToAsciiCase) {
  ASSERT_TRUE(store.setString(kSettingsKey, "DestDir", "/out").ok());
  ASSERT_TRUE(store.setDword(kSettingsKey, "Caf\xC3\xA9", 1).ok());  // "Café"

  struct Lookup {
    std::string_view key, name;
    bool found;
  };
  // Only whole key paths match: dropping a letter or a whole component fails, and a trailing space
  // in a name counts.
  const Lookup lookups[] = {
      {R"(SOFTWARE\QVR\Tessaro II\Settings)", "DestDir", true},
      {R"(software\qvr\tessaro ii\settings)", "destdir", true},
      {R"(SOFTWARE\QVR\TESSARO II\SETTINGS)", "DESTDIR", true},
      {R"(SOFTWARE\QVR\Tessaro II\Setting)", "DestDir", false},
      {R"(SOFTWARE\QVR\Tessaro II)", "DestDir", false},
      {R"(SOFTWARE\QVR\Tessaro II\Settings)", "DestDir ", false},
      {R"(SOFTWARE\QVR\Tessaro II\Settings)", "CAF\xC3\xA9", true},
      {R"(SOFTWARE\QVR\Tessaro II\Settings)", "CAF\xC3\x89", false},  // "CAFÉ": only ASCII letters fold
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(std::string(lookup.key) + " / " + std::string(lookup.name));
    EXPECT_EQ(store.readValue(lookup.key, lookup.name).has_value(), lookup.found);
  }

  // deleteValue matches key and name with the same case folding as the readers.
  ASSERT_TRUE(store.deleteValue(R"(SOFTWARE\qvr\Tessaro II\SETTINGS)", "DESTDIR").ok());
  EXPECT_FALSE(store.readValue(kSettingsKey, "DestDir"));
}

TEST_F(SettingsStoreTest, UserValueWinsAndMissingOnesFallBackToTheMachine) {
  const std::string machineText =
      "[software\\qvr]\n"
      "\"InstallDir\"=\"/opt/qvr\"\n"
      "\"Both\"=dword:00000001\n"
      "\"Typed\"=dword:00000005\n";
  // The machine file spells the key in lowercase. The user writes below go only to the user file.
  scratch.writeFile("machine/settings.reg", machineText);
  ASSERT_TRUE(store.setDword(kVendorKey, "Both", 2).ok());
  ASSERT_TRUE(store.setString(kVendorKey, "Typed", "text").ok());
  ASSERT_TRUE(store.setDword(kVendorKey, "UserOnly", 3).ok());

  EXPECT_EQ(store.readString(kVendorKey, "InstallDir"), "/opt/qvr");
  EXPECT_EQ(store.readDword(kVendorKey, "Both"), 2u);
  // MachineOnly skips the user file, so it sees the machine's 1 and not the user's 2.
  EXPECT_EQ(store.readDword(kVendorKey, "Both", SettingsScope::MachineOnly), 1u);
  EXPECT_FALSE(store.readValue(kVendorKey, "UserOnly", SettingsScope::MachineOnly));
  EXPECT_FALSE(store.readValue(kVendorKey, "Nowhere"));

  // A value of another type is absent for the typed readers, and a user value of any
  // type hides the machine's.
  EXPECT_FALSE(store.readString(kVendorKey, "Both"));
  EXPECT_FALSE(store.readBinary(kVendorKey, "Both"));
  EXPECT_FALSE(store.binarySize(kVendorKey, "Both"));
  EXPECT_FALSE(store.readDword(kVendorKey, "InstallDir"));
  EXPECT_FALSE(store.readDword(kVendorKey, "Typed"));
  EXPECT_EQ(store.readString(kVendorKey, "Typed"), "text");
  EXPECT_EQ(store.readDword(kVendorKey, "Typed", SettingsScope::MachineOnly), 5u);

  // Deleting the user's value lets the machine's show through again; deleting it twice is harmless.
  ASSERT_TRUE(store.deleteValue(kVendorKey, "Both").ok());
  EXPECT_EQ(store.readDword(kVendorKey, "Both"), 1u);
  EXPECT_TRUE(store.deleteValue(kVendorKey, "Both").ok());
  // The machine file is unchanged byte for byte: deletes act only on the user file.
  EXPECT_EQ(test_support::FileContents(machineFolder / "settings.reg"), machineText);
}

TEST_F(SettingsStoreTest, KeyExistsWhenItOrAKeyBelowItHoldsAValueInTheScope) {
  scratch.writeFile("machine/settings.reg", "[software\\qvr\\Tessaro II\\Settings]\n\"A\"=dword:00000001\n");
  // This key shares its leading text with kVendorKey but is a different key, so it exists only in
  // the user scope.
  ASSERT_TRUE(store.setDword(R"(SOFTWARE\QVRX)", "B", 2).ok());
  struct Case {
    std::string_view key;
    SettingsScope scope;
    bool exists;
  };
  const Case cases[] = {
      {kVendorKey, SettingsScope::MachineOnly, true},          // through its sub-key, in other case
      {kSettingsKey, SettingsScope::MachineOnly, true},
      {R"(SOFTWARE\QVR\Tessaro)", SettingsScope::MachineOnly, false},  // a prefix of a name is no key
      {R"(SOFTWARE\QVRX)", SettingsScope::MachineOnly, false},
      {R"(SOFTWARE\QVRX)", SettingsScope::UserThenMachine, true},
      {kIoSetupKey, SettingsScope::UserThenMachine, false},
  };
  for (const Case& c : cases) EXPECT_EQ(store.hasKey(c.key, c.scope), c.exists) << c.key;
  // A machine folder that does not exist gives false, not a failure.
  EXPECT_FALSE(SettingsStore(userFolder, scratch.path() / "absent").hasKey(kVendorKey, SettingsScope::MachineOnly));
}

TEST_F(SettingsStoreTest, ReplacingAValueMayChangeItsType) {
  ASSERT_TRUE(store.setDword(kSettingsKey, "Value", 1).ok());
  // The second write matches the first by name case-insensitively and replaces it, so the dword
  // reader then finds nothing.
  ASSERT_TRUE(store.setBinary(kSettingsKey, "VALUE", Bytes{1, 2}).ok());
  EXPECT_FALSE(store.readDword(kSettingsKey, "Value"));
  EXPECT_EQ(store.readValue(kSettingsKey, "Value"), SettingsValue(Bytes{1, 2}));
}

TEST_F(SettingsStoreTest, DamagedFileReadsWithoutCrashingAndKeepsTheGoodValues) {
  // 1 MiB of x plus the name and quotes exceeds the line bound, so this whole line is dropped.
  const std::string tooLong = "\"TooLong\"=\"" + std::string(std::size_t{1} << 20, 'x') + "\"\n";
  // sizeof junk - 1 keeps the leading NUL and drops only the terminator; building the string from
  // a plain char pointer would stop at the NUL.
  const char junk[] = "\0\xFF\xFE\x01 binary junk\n";
  // Mixes CRLF endings, a value before any header, cut or malformed hex and dwords, a bad escape,
  // an unclosed string, an unknown type, binary junk, and a broken header whose values must not go
  // to the key before it. The file ends with no final newline.
  scratch.writeFile("user/settings.reg",
                    "garbage before any key\n"
                    "\"Orphan\"=dword:00000001\n"
                    "[SOFTWARE\\QVR\\Tessaro II\\Settings]\r\n"
                    "\"Good1\"=dword:0000000a\r\n"
                    "\"CutHex\"=hex:00,01,f\n"
                    "\"TrailingComma\"=hex:00,01,\n"
                    "\"CutDword\"=dword:0000\n"
                    "\"BadEscape\"=\"a\\qb\"\n"
                    "\"Unclosed\"=\"abc\n"
                    "\"NoValue\"=\n"
                    "\"OtherType\"=qword:0000000000000001\n" +
                        std::string(junk, sizeof junk - 1) + tooLong +
                        "\"Good2\"=\"still here\"\n"
                        "[Broken header\n"
                        "\"UnderBrokenHeader\"=dword:00000001\n"
                        "[software\\qvr\\tessaro ii\\settings]\n"
                        "\"Good3\"=hex:0A,0b\n"
                        "\"Last\"=dword:00000003");  // no line end: the file just stops

  // dword:0000000a parses as 10. Good3's mixed-case hex 0A,0b gives the bytes 0x0A and 0x0B.
  EXPECT_EQ(store.readDword(kSettingsKey, "Good1"), 10u);
  EXPECT_EQ(store.readString(kSettingsKey, "Good2"), "still here");
  EXPECT_EQ(store.readBinary(kSettingsKey, "Good3"), (Bytes{0x0A, 0x0B}));
  EXPECT_EQ(store.readDword(kSettingsKey, "Last"), 3u);
  // Each bad line is skipped on its own; neither the lines around it nor the later reopened header
  // are lost.
  for (const char* name : {"Orphan", "CutHex", "TrailingComma", "CutDword", "BadEscape", "Unclosed", "NoValue",
                           "OtherType", "TooLong", "UnderBrokenHeader"}) {
    EXPECT_FALSE(store.readValue(kSettingsKey, name)) << name;
  }

  // A write rewrites the file from what could be read, so the good values survive it.
  ASSERT_TRUE(store.setDword(kSettingsKey, "New", 4).ok());
  // A new store proves that the rewritten file holds the survivors together with the new value.
  const SettingsStore fresh(userFolder, machineFolder);
  EXPECT_EQ(fresh.readDword(kSettingsKey, "Good1"), 10u);
  EXPECT_EQ(fresh.readBinary(kSettingsKey, "Good3"), (Bytes{0x0A, 0x0B}));
  EXPECT_EQ(fresh.readDword(kSettingsKey, "Last"), 3u);
  EXPECT_EQ(fresh.readDword(kSettingsKey, "New"), 4u);
}

TEST_F(SettingsStoreTest, ValueAtTheLineBoundRoundTripsAndALargerOneIsRefused) {
  // `"S"="` and `"` take 6 of the 1 MiB a line may hold.
  const std::string largest((std::size_t{1} << 20) - 6, 's');
  ASSERT_TRUE(store.setString(kSettingsKey, "S", largest).ok());
  // The bound excludes the newline: 6 + 1048570 = 1048576 bytes fits, and a new store reads the
  // value back whole.
  EXPECT_EQ(SettingsStore(userFolder, machineFolder).readString(kSettingsKey, "S"), largest);

  const std::string before = userFileText();
  Status refused = store.setString(kSettingsKey, "T", largest + 't');
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("too large"), std::string::npos) << refused.error();
  EXPECT_EQ(userFileText(), before);
}

// Random cuts and changed bytes of a valid file: every read ends cleanly (the sanitizer
// build checks memory), a value whose whole line lies before a cut reads as written, and
// a write after the damage keeps every value that could still be read.
TEST_F(SettingsStoreTest, RandomlyDamagedFilesKeepWhatIsIntact) {
  // One value to plant in the file; values span three keys so damage can hit headers as well as
  // values.
  struct Entry {
    std::string_view key;
    std::string name;
    SettingsValue value;
  };
  // The bytes i*7 for i = 0 to 39, still below 256, give 40 distinct bytes.
  Bytes counting(40);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<Entry> entries = {
      {kSettingsKey, "Count", 42u},
      {kSettingsKey, "Text", std::string("line one\r\nsay \"x\" to C:\\dir\\")},
      {kSettingsKey, "Bytes", counting},
      {kIoSetupKey, "Port", 3u},
      {kIoSetupKey, "Name", std::string("COM1")},
      {kVendorKey, "Blob", Bytes(60, 0xAB)},
  };
  for (const Entry& e : entries) {
    Status written = std::holds_alternative<std::uint32_t>(e.value)
                         ? store.setDword(e.key, e.name, std::get<std::uint32_t>(e.value))
                     : std::holds_alternative<std::string>(e.value)
                         ? store.setString(e.key, e.name, std::get<std::string>(e.value))
                         : store.setBinary(e.key, e.name, std::get<Bytes>(e.value));
    ASSERT_TRUE(written.ok()) << written.error();
  }
  const std::string original = userFileText();
  // Gives the offset just past the newline that ends the first line containing "name"=. A cut at
  // or beyond this offset leaves that line whole.
  auto lineEnd = [&original](const std::string& name) {
    return original.find('\n', original.find('"' + name + "\"=")) + 1;
  };

  // A fixed seed makes every round repeat exactly when a failure is examined.
  std::mt19937 random(4711);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::string damaged = original;
    // Even rounds truncate and odd rounds overwrite 1 to 6 random bytes. random() % size is at
    // most size - 1, so a cut always removes at least one byte.
    const bool cut = round % 2 == 0;
    if (cut) {
      damaged.resize(random() % damaged.size());
    } else {
      for (unsigned flips = 1 + random() % 6; flips > 0; --flips)
        damaged[random() % damaged.size()] = static_cast<char>(random());
    }
    scratch.writeFile("user/settings.reg", damaged);

    // Records what each value reads as after the damage: intact, changed or absent. After the
    // write below, each must read exactly the same.
    std::vector<std::optional<SettingsValue>> before;
    for (const Entry& e : entries) {
      before.push_back(store.readValue(e.key, e.name));
      // Only cuts can promise an intact value, because overwritten bytes may fall on any line.
      if (cut && lineEnd(e.name) <= damaged.size()) {
        EXPECT_EQ(before.back(), e.value) << e.name;
      }
    }
    // The write rewrites the file from what the store could read, then adds Fresh.
    ASSERT_TRUE(store.setDword(kSettingsKey, "Fresh", static_cast<std::uint32_t>(round)).ok());
    EXPECT_EQ(store.readDword(kSettingsKey, "Fresh"), static_cast<std::uint32_t>(round));
    for (std::size_t i = 0; i < entries.size(); ++i)
      EXPECT_EQ(store.readValue(entries[i].key, entries[i].name), before[i]) << entries[i].name;
  }
}

// A header line over the bound is dropped like any overlong line; the values under it
// must not be taken for values of the key before it, and a writer must not make one. One
// byte over is the edge: the line reaches the reader whole, only to be dropped there.
TEST_F(SettingsStoreTest, KeyLineOverTheBoundIsNeitherWrittenNorTakenForThePreviousKey) {
  // lineLength counts the brackets: a key of kBound - 1 characters gives a header of kBound + 1
  // bytes, the smallest that is dropped.
  constexpr std::size_t kBound = std::size_t{1} << 20;
  for (const std::size_t lineLength : {kBound + 1, kBound + 12}) {
    SCOPED_TRACE(testing::Message() << "a header line of " << lineLength << " bytes");
    const std::string hugeKey(lineLength - 2, 'k');
    scratch.writeFile("user/settings.reg", "[" + std::string(kSettingsKey) + "]\n\"A\"=dword:00000001\n[" + hugeKey +
                                               "]\n\"A\"=dword:00000002\n\"B\"=dword:00000003\n");
    // A=1 under the first key still reads. The A=2 under the dropped header must not replace it.
    EXPECT_EQ(store.readDword(kSettingsKey, "A"), 1u);
    // B sits only under the dropped header, so no key may claim it.
    EXPECT_FALSE(store.readValue(kSettingsKey, "B"));

    const std::string before = userFileText();
    // The same key written by the store would make an overlong header, so the write is refused
    // before the file changes.
    Status refused = store.setDword(hugeKey, "A", 4);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("too large"), std::string::npos);
    // Comparing with == keeps a failure from printing two strings of more than a megabyte.
    EXPECT_TRUE(userFileText() == before);
  }
}

TEST_F(SettingsStoreTest, FailedWritesReportAnErrorAndChangeNothing) {
  ASSERT_TRUE(store.setDword(kSettingsKey, "Kept", 1).ok());
  const std::string before = userFileText();
  // An empty key, a key whose newline would start a new header line, and a key ending in CR are
  // all refused, leaving the file unchanged.
  EXPECT_FALSE(store.setDword("", "Name", 1).ok());
  EXPECT_FALSE(store.setDword("SOFTWARE\\QVR\n[Injected]", "Name", 1).ok());
  EXPECT_FALSE(store.setDword("SOFTWARE\\QVR\r", "Name", 1).ok());
  EXPECT_EQ(userFileText(), before);

  // A user folder that cannot be created.
  scratch.writeFile("plain-file", "x");
  // A path under a regular file can never become a folder, so the write must fail with a non-empty
  // message.
  SettingsStore blocked(scratch.path() / "plain-file" / "user", machineFolder);
  Status status = blocked.setDword(kSettingsKey, "Name", 1);
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.error().empty());

  // No user folder at all: the machine still reads, writes fail.
  scratch.writeFile("machine/settings.reg", "[SOFTWARE\\QVR]\n\"M\"=dword:00000009\n");
  // With an empty user path the store still reads the machine file, but it has nowhere to write.
  SettingsStore machineOnly({}, machineFolder);
  EXPECT_EQ(machineOnly.readDword(kVendorKey, "M"), 9u);
  EXPECT_FALSE(machineOnly.setDword(kVendorKey, "M", 1).ok());
}

TEST_F(SettingsStoreTest, UnreadableFileReadsAsEmptyButIsNeverOverwritten) {
  // A folder in place of the file opens but cannot be read.
  scratch.makeFolder("user/settings.reg/inside");
  EXPECT_FALSE(store.readValue(kSettingsKey, "Anything"));
  Status status = store.setDword(kSettingsKey, "Anything", 1);
  EXPECT_FALSE(status.ok());
  // The refused write left the folder in place and did not replace it with a file.
  EXPECT_TRUE(fs::exists(userFolder / "settings.reg" / "inside"));
}

// A settings file that is there but cannot be read, in either scope: readValue takes it for
// no settings, as every reader always has; readValueOrError gives its reason, naming the
// file, where the value may be in it: a user value hides the machine's file, and a user file
// that cannot be read is not passed over for the machine's. A FIFO holds neither reader.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsAReasonOnlyForTheReaderThatAsksForOne) {
  const std::string_view key = kPortsKey;
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;  // the file's folder is there
    bool boundByPermissions;                          // read where permissions hold
    std::function<std::string(const fs::path& file)> reason;
  };
  // Folders, FIFOs and sockets all give the same reason, which names the file.
  const auto notRegular = [](const fs::path& file) { return file.string() + " is not a regular file"; };
  const Case cases[] = {
      {"no permission",
       [](const fs::path& file) {
         std::ofstream(file) << "[" << kPortsKey << "]\n\"Model\"=\"FILE:/hidden\"\n";
         // With all permission bits cleared, opening fails unless permission checks are bypassed.
         fs::permissions(file, fs::perms::none);
       },
       true, [](const fs::path& file) { return "cannot open " + file.string() + ": Permission denied"; }},
      {"folder", [](const fs::path& file) { fs::create_directory(file); }, false, notRegular},
      {"FIFO", [](const fs::path& file) { test_support::MakeFifo(file); }, false, notRegular},
      // The socket's file stays when its descriptor is closed.
      {"socket", [](const fs::path& file) { test_support::BindSocket(file); }, false, notRegular},
  };
  for (const Case& c : cases) {
    // odd names the scope that gets the unreadable file. The other scope holds a good Model value.
    for (const char* odd : {"user", "machine"}) {
      SCOPED_TRACE(std::string(c.name) + " in the " + odd + " scope");
      test_support::ScratchFolder folder;
      SettingsStore oddStore(folder.path() / "user", folder.path() / "machine");
      const fs::path file = folder.makeFolder(odd) / "settings.reg";
      // For the user case the machine file holds the good value. For the machine case the store
      // writes the user's value before the machine file is made unreadable.
      if (std::string_view(odd) == "user")
        folder.writeFile("machine/settings.reg", "[" + std::string(key) + "]\n\"Model\"=\"FILE:/machine\"\n");
      else
        ASSERT_TRUE(oddStore.setString(key, "Model", "FILE:/user").ok());
      c.make(file);

      // A Result needs a value when it is declared, so it starts as an empty success and each read
      // replaces it.
      Result<std::optional<SettingsValue>> checked = std::optional<SettingsValue>();
      std::optional<SettingsValue> plain;
      auto read = [&] {
        test_support::FifoGuard guard(file);
        checked = oddStore.readValueOrError(key, "Model");
        plain = oddStore.readValue(key, "Model");
        EXPECT_FALSE(guard.stopAndTellIfReleased()) << "a reader waited on the FIFO";
      };
      // The permission case runs through RunBoundByFilePermissions, which must return an empty
      // string; the other cases read directly.
      auto readWhereBound = [&] {
        if (!c.boundByPermissions) return read();
        const std::string failure = test_support::RunBoundByFilePermissions(read);
        ASSERT_EQ(failure, "");
      };

      // An unreadable user file is an error for readValueOrError even though the machine holds a
      // value. readValue treats the file as empty and falls back to the machine's value.
      if (std::string_view(odd) == "user") {
        readWhereBound();
        EXPECT_EQ(checked.error(), c.reason(file));
        EXPECT_EQ(plain, SettingsValue(std::string("FILE:/machine")));
        continue;
      }
      // The user's value answers first, so the unreadable machine file is never consulted and no
      // error comes back.
      readWhereBound();
      ASSERT_TRUE(checked) << checked.error();
      EXPECT_EQ(*checked, SettingsValue(std::string("FILE:/user")));
      // Without the user's value the machine's file is asked.
      ASSERT_TRUE(oddStore.deleteValue(key, "Model").ok());
      // With the user's value deleted the lookup reaches the machine file: the checked reader
      // reports why it cannot be read, and the plain reader finds nothing.
      readWhereBound();
      EXPECT_EQ(checked.error(), c.reason(file));
      EXPECT_FALSE(plain);
    }
  }

  // A file or folder that is missing holds nothing: no reason.
  test_support::ScratchFolder empty;
  SettingsStore none(empty.path() / "user", empty.path() / "machine");
  Result<std::optional<SettingsValue>> nothing = none.readValueOrError(key, "Model");
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_FALSE(*nothing);
  empty.makeFolder("user");
  nothing = none.readValueOrError(key, "Model");
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_FALSE(*nothing);
}

TEST_F(SettingsStoreTest, WriteWaitsForAnotherWriterAndGivesUpAfterTheBound) {
  ASSERT_TRUE(store.setDword(kSettingsKey, "First", 1).ok());
  const fs::path lockFile = userFolder / "settings.lock";
  // settings.lock exists already, created by the first write, so it is opened without O_CREAT. An
  // exclusive flock on it blocks the store's writers.
  int held = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  std::atomic<bool> finished = false;
  Status waited;
  std::thread writer([&] {
    waited = store.setDword(kSettingsKey, "Second", 2);
    finished = true;
  });
  // After 300 ms the writer is still blocked and Second is not yet in the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(finished);
  EXPECT_FALSE(store.readValue(kSettingsKey, "Second"));
  ::flock(held, LOCK_UN);
  writer.join();
  EXPECT_TRUE(waited.ok()) << waited.error();
  EXPECT_EQ(store.readDword(kSettingsKey, "Second"), 2u);

  // The second hold is never released during the write, so the store must give up by itself.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  Status gaveUp = store.setDword(kSettingsKey, "Third", 3);
  const auto waitedFor = std::chrono::steady_clock::now() - start;
  ::close(held);
  EXPECT_FALSE(gaveUp.ok());
  EXPECT_NE(gaveUp.error().find("locked"), std::string::npos) << gaveUp.error();
  // The writer gave up after waiting roughly between 9 and 30 seconds, with "locked" in its
  // message, and Third was not written.
  EXPECT_GE(waitedFor, std::chrono::seconds(9));
  EXPECT_LT(waitedFor, std::chrono::seconds(30));
  EXPECT_FALSE(store.readValue(kSettingsKey, "Third"));
}

// ---------------------------------------------------------------------------------------
// Several writers and readers at once.

class SettingsStoreConcurrency : public SettingsStoreTest {
 protected:
  // Runs `body` in a child process; the child's exit code says whether it succeeded.
  template <class Body>
  pid_t spawn(Body body) {
    pid_t pid = ::fork();
    // _exit ends the child with body's result without running the test framework's teardown or the
    // parent's destructors a second time.
    if (pid == 0) ::_exit(body() ? 0 : 1);
    return pid;
  }

  static bool exitedCleanly(pid_t pid) {
    int status = 0;
    // True only for a normal exit with code 0; a signal or a failed waitpid counts as failure.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(SettingsStoreConcurrency, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kChildren = 4;
  constexpr int kValuesEach = 40;
  // Every child blocks in read until all copies of the write end are closed. Each child closes its
  // inherited copy, and the parent closes its own after forking them all, so all children start at
  // once.
  int startGate[2];
  ASSERT_EQ(::pipe(startGate), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < kChildren; ++child) {
    children.push_back(spawn([&] {
      ::close(startGate[1]);
      char ignored;
      (void)::read(startGate[0], &ignored, 1);  // returns when the parent closes its end
      // Each child builds its own store, as a separate program would.
      SettingsStore own(userFolder, machineFolder);
      bool ok = true;
      for (int i = 0; i < kValuesEach; ++i) {
        // Odd i go to kSettingsKey and even i to kIoSetupKey, so concurrent writes touch both
        // sections.
        std::string_view key = i % 2 ? kSettingsKey : kIoSetupKey;
        // Putting && ok after the call makes every write run even after one has failed.
        ok = own.setDword(key, "Child" + std::to_string(child) + "Value" + std::to_string(i),
                          static_cast<std::uint32_t>(child * 1000 + i)).ok() && ok;
      }
      return ok;
    }));
    ASSERT_GT(children.back(), 0);
  }
  ::close(startGate[0]);
  ::close(startGate[1]);
  for (pid_t pid : children) EXPECT_TRUE(exitedCleanly(pid));

  // The parent's store must find all 4 × 40 = 160 values, each with the value child * 1000 + i.
  for (int child = 0; child < kChildren; ++child) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::string_view key = i % 2 ? kSettingsKey : kIoSetupKey;
      std::string name = "Child" + std::to_string(child) + "Value" + std::to_string(i);
      EXPECT_EQ(store.readDword(key, name), static_cast<std::uint32_t>(child * 1000 + i)) << name;
    }
  }
}

TEST_F(SettingsStoreConcurrency, ThreadsSharingOneStoreLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kValuesEach = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kValuesEach; ++i) {
        std::string name = "Thread" + std::to_string(t) + "Value" + std::to_string(i);
        // Each thread writes and reads back through the one shared store; a failed write or a
        // wrong read-back counts as a failure.
        if (!store.setString(kSettingsKey, name, name).ok() || store.readString(kSettingsKey, name) != name) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::string name = "Thread" + std::to_string(t) + "Value" + std::to_string(i);
      EXPECT_EQ(store.readString(kSettingsKey, name), name);
    }
  }
}

TEST_F(SettingsStoreConcurrency, ReaderNeverSeesAHalfWrittenFile) {
  // Two large blobs with different contents, so a partly written file cannot pass for either of
  // them.
  const Bytes first(300'000, 0xA5);
  Bytes second(250'000);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(i * 7);
  // Marker lives under another key and must read back as 42 through every rewrite.
  ASSERT_TRUE(store.setDword(kSettingsKey, "Marker", 42).ok());
  ASSERT_TRUE(store.setBinary(kIoSetupKey, "IOSetup", first).ok());

  pid_t writer = spawn([&] {
    SettingsStore own(userFolder, machineFolder);
    for (int round = 0; round < 20; ++round) {
      if (!own.setBinary(kIoSetupKey, "IOSetup", round % 2 ? first : second).ok()) return false;
    }
    return true;
  });
  ASSERT_GT(writer, 0);

  int reads = 0;
  int status = 0;
  // waitpid with WNOHANG returns 0 while the writer runs, so reads continue until it ends.
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    auto value = store.readBinary(kIoSetupKey, "IOSetup");
    bool whole = (value == first || value == second) && store.readDword(kSettingsKey, "Marker") == 42u;
    EXPECT_TRUE(whole) << "read " << (value ? value->size() : 0) << " bytes after " << reads << " good reads";
    // At the first bad read the writer is reaped so status holds its exit, and the loop stops.
    if (!whole) {
      ::waitpid(writer, &status, 0);
      break;
    }
    ++reads;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // At least one read must have happened while the writer ran.
  EXPECT_GT(reads, 0);
}

// ---------------------------------------------------------------------------------------
// Resolving the folders from the environment.

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvironmentOverride {
 public:
  // Only the first set of a name records its old value or its absence, so the destructor restores
  // the state from before this object, however often a name is set.
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Restores each recorded variable, unsetting any that did not exist before.
  ~EnvironmentOverride() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SettingsStoreEnvironment, FactoryResolvesTheFoldersFromTheEnvironment) {
  test_support::ScratchFolder scratch;
  const std::string root = scratch.str();
  struct Case {
    const char* settingsDir;
    const char* configHome;
    const char* home;
    fs::path user, machine;
  };
  // A non-empty TESSARO_SETTINGS_DIR puts both folders under it. Otherwise an absolute
  // XDG_CONFIG_HOME, or else HOME/.config, holds the user folder, and a relative XDG path is
  // ignored. With neither the user path is empty. The machine folder stays in /etc whenever the
  // settings dir is unset or empty.
  const Case cases[] = {
      {root.c_str(), "/xdg", "/home/op", scratch.path() / "user", scratch.path() / "machine"},
      {nullptr, "/xdg", "/home/op", "/xdg/QVR", "/etc/QVR"},
      {"", "/xdg", "/home/op", "/xdg/QVR", "/etc/QVR"},
      {nullptr, nullptr, "/home/op", "/home/op/.config/QVR", "/etc/QVR"},
      {nullptr, "relative/xdg", "/home/op", "/home/op/.config/QVR", "/etc/QVR"},
      {nullptr, nullptr, nullptr, fs::path(), "/etc/QVR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settingsDir ? c.settingsDir : "-") + " " + (c.configHome ? c.configHome : "-") +
                 " " + (c.home ? c.home : "-"));
    EnvironmentOverride environment;
    environment.set("TESSARO_SETTINGS_DIR", c.settingsDir);
    environment.set("XDG_CONFIG_HOME", c.configHome);
    environment.set("HOME", c.home);
    SettingsStore store = SettingsStore::fromEnvironment();
    EXPECT_EQ(store.userFolder(), c.user);
    EXPECT_EQ(store.machineFolder(), c.machine);
  }
}

TEST(SettingsStoreEnvironment, FactoryStoreUsesTheSettingsDir) {
  test_support::ScratchFolder scratch;
  EnvironmentOverride environment;
  environment.set("TESSARO_SETTINGS_DIR", scratch.str().c_str());
  scratch.writeFile("machine/settings.reg", "[SOFTWARE\\QVR]\n\"FromMachine\"=dword:00000007\n");

  SettingsStore store = SettingsStore::fromEnvironment();
  ASSERT_TRUE(store.setString(kVendorKey, "FromUser", "u").ok());
  EXPECT_EQ(store.readDword(kVendorKey, "FromMachine"), 7u);
  // The user's write lands in the user subfolder of the settings dir.
  EXPECT_NE(test_support::FileContents(scratch.path() / "user" / "settings.reg").find("\"FromUser\"=\"u\""), std::string::npos);
}

}  // namespace
}  // namespace platform
