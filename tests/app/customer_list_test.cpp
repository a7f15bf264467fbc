// The customer list: its 1024-byte records, the sorted list with "_None_" first, Add with
// its duplicate and similar-name rules, Delete, and what OK and Cancel leave in the
// settings.

#include "app/customers/customer_list.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

// Settings key under which the logic keeps "Customer_LastSelection" and
// "Customer_AskEveryPrinting"; the tests read and seed both values directly.
constexpr const char* kKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";

// Builds one 1024-byte record with two nonzero leading bytes and the name from offset 2,
// zero-padded. A 1022-character name fills the record with no NUL after it.
std::string Record(std::string_view name) {
  std::string record(1024, '\0');
  record[0] = 'x';  // the leading bytes mean nothing
  record[1] = 'y';
  record.replace(2, name.size(), name);
  return record;
}

// Records every message in order and answers every question with answerYes.
class FakeCustomerHost : public CustomerListHost {
 public:
  bool answerYes = true;
  std::vector<std::string> warnings, questions, errors;
  void showWarning(std::string_view text) override { warnings.emplace_back(text); }
  bool askYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answerYes;
  }
  void showError(std::string_view text) override { errors.emplace_back(text); }
};

// The members are built in declaration order, so data_, settings_ and host_ exist before logic_
// takes them. Settings live in their own scratch folder, split into user and machine parts.
class CustomerListTest : public testing::Test {
 protected:
  // Writes the file directly, bypassing WriteCustomersFile, so reading can be checked against
  // known bytes.
  void WriteList(const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) bytes += Record(name);
    data_.writeFile("customers.list", bytes);
  }
  std::vector<std::string> Stored() {
    platform::Result<std::vector<std::string>> names = ReadCustomersFile(CustomersFilePath(data_.str()));
    // Yields a sentinel entry on a read error, so comparisons fail visibly instead of matching an
    // empty list.
    return names ? *names : std::vector<std::string>{"<unreadable>"};
  }

  test_support::ScratchFolder data_;
  test_support::ScratchFolder settingsFolder_;
  platform::SettingsStore settings_{settingsFolder_.path() / "user", settingsFolder_.path() / "machine"};
  FakeCustomerHost host_;
  CustomerListLogic logic_{data_.str(), settings_, host_};
};

TEST_F(CustomerListTest, RecordsAreReadWholeAndWrittenWithZerosAroundTheName) {
  // Two whole records and a trailing part; a name fills its record without a NUL.
  data_.writeFile("customers.list", Record("Rossi") + Record(std::string(1022, 'L')) + std::string(452, 'z'));
  std::vector<std::string> names = Stored();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Rossi");
  EXPECT_EQ(names[1], std::string(1022, 'L'));

  // "_None_" in a file is no customer; a name ends at its NUL.
  data_.writeFile("customers.list", Record("_NONE_") + Record(std::string("Bianchi\0junk", 12)));
  EXPECT_EQ(Stored(), std::vector<std::string>{"Bianchi"});

  ASSERT_TRUE(WriteCustomersFile(CustomersFilePath(data_.str()), {"Verdi", "Neri"}).ok());
  std::ifstream in(CustomersFilePath(data_.str()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string expected = Record("Verdi") + Record("Neri");
  // Writing zeroes the two leading bytes of each record (offsets 0, 1, 1024, 1025) and otherwise
  // matches Record's layout.
  expected[0] = expected[1] = expected[1024] = expected[1025] = '\0';
  EXPECT_EQ(bytes, expected);
}

TEST_F(CustomerListTest, TheListIsSortedWithoutCaseAndNoneStaysFirst) {
  WriteList({"zeta", "Alpha", "007 Prints", "beta"});
  logic_.Open();
  // The order ignores case ("Alpha" before "beta"), and the digits of "007 Prints" sort before
  // letters. "_None_" is placed first rather than sorted.
  EXPECT_EQ(logic_.entries(), (std::vector<std::string>{"_None_", "007 Prints", "Alpha", "beta", "zeta"}));
  EXPECT_EQ(logic_.selection(), 0);  // no choice stored yet: "_None_"

  // A missing file gives "_None_" alone.
  std::filesystem::remove(CustomersFilePath(data_.str()));
  // A missing file makes loading fail, yet the entries still reset to "_None_" alone.
  EXPECT_FALSE(logic_.LoadCustomers());
  EXPECT_EQ(logic_.entries(), std::vector<std::string>{"_None_"});
}

TEST_F(CustomerListTest, AddRefusesDuplicatesAndAsksAboutSimilarNames) {
  struct Case {
    std::string name;
    bool answer;
    std::vector<std::string> warnings;
    int questions;
    bool added;
  } cases[] = {
      {"ROSSI spa", true, {"The customer already exist!"}, 0, false},
      {"_none_", true, {"The customer already exist!"}, 0, false},
      {"ros", false, {}, 1, false},
      {"ros", true, {}, 1, true},
      {"Verdi", true, {}, 0, true},
      {std::string(256, 'x'), true, {"A customer name has at most 255 characters."}, 0, false},
      {[] { std::string s; for (int i = 0; i < 255; ++i) s += "\xC3\xA9"; return s; }(), true, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    // Each case rewrites the file and builds a fresh host and logic, so the cases are independent.
    // A success means the file then holds 3 names.
    WriteList({"Rossi SpA", "Bianchi"});
    FakeCustomerHost host;
    host.answerYes = c.answer;
    CustomerListLogic logic(data_.str(), settings_, host);
    logic.Open();
    logic.SetNewName(c.name);
    ASSERT_TRUE(logic.addEnabled());
    logic.OnAdd();
    EXPECT_EQ(host.warnings, c.warnings);
    EXPECT_EQ(static_cast<int>(host.questions.size()), c.questions);
    const bool inFile = Stored().size() == 3;
    EXPECT_EQ(inFile, c.added);
    if (c.added) {
      ASSERT_GT(logic.selection(), 0);
      EXPECT_EQ(logic.entries()[static_cast<std::size_t>(logic.selection())], c.name);
      // The new name is selected, and the list after "_None_" stays in case-blind order.
      EXPECT_TRUE(std::is_sorted(logic.entries().begin() + 1, logic.entries().end(), [](auto& a, auto& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
      }));
    }
  }
  // Uses the fixture's logic, which was never opened: an empty name alone keeps Add disabled.
  logic_.SetNewName("");
  EXPECT_FALSE(logic_.addEnabled());
}

TEST_F(CustomerListTest, AddThenCancelKeepsTheFileButNotTheChoice) {
  WriteList({"Bianchi"});
  ASSERT_TRUE(settings_.setString(kKey, "Customer_LastSelection", "bianchi").ok());
  logic_.Open();
  // Index 0 is "_None_", so the stored "bianchi" matches "Bianchi" at index 1.
  EXPECT_EQ(logic_.selection(), 1);  // matched without regard to case

  logic_.SetNewName("Verdi");
  logic_.OnAdd();
  // Add has already saved the file; Cancel leaves the stored choice and returns it exactly as
  // stored.
  logic_.OnCancel();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Bianchi", "Verdi"}));
  EXPECT_EQ(settings_.readString(kKey, "Customer_LastSelection"), "bianchi");
  EXPECT_EQ(logic_.chosenCustomer(), "bianchi");
}

TEST_F(CustomerListTest, ADeletedLastSelectionOpensWithNoneSelectedAndOkStoresNone) {
  WriteList({"Bianchi", "Verdi"});
  ASSERT_TRUE(settings_.setString(kKey, "Customer_LastSelection", "Gialli").ok());
  ASSERT_TRUE(settings_.setDword(kKey, "Customer_AskEveryPrinting", 1).ok());
  logic_.Open();
  // The stored name is no longer in the list, so nothing is selected (-1); OK with no selection
  // stores "_None_".
  EXPECT_EQ(logic_.selection(), -1);
  EXPECT_TRUE(logic_.askEveryPrinting());

  logic_.SetAskEveryPrinting(false);
  ASSERT_TRUE(logic_.OnOK());
  EXPECT_EQ(logic_.chosenCustomer(), "_None_");
  EXPECT_EQ(settings_.readString(kKey, "Customer_LastSelection"), "_None_");
  // Clearing the flag before OK stores the dword as 0.
  EXPECT_EQ(settings_.readDword(kKey, "Customer_AskEveryPrinting"), 0u);
}

TEST_F(CustomerListTest, DeleteRemovesTheSelectedCustomerButNeverNone) {
  WriteList({"Bianchi", "Verdi"});
  logic_.Open();
  logic_.OnDeleteCurrent();  // "_None_" is selected: nothing happens
  EXPECT_EQ(Stored().size(), 2u);

  // Index 2 is "Verdi" (0 is "_None_", 1 is "Bianchi"); after the delete the selection falls back
  // to 0.
  logic_.Select(2);
  logic_.OnDeleteCurrent();
  EXPECT_EQ(logic_.selection(), 0);
  EXPECT_EQ(Stored(), std::vector<std::string>{"Bianchi"});
  ASSERT_TRUE(logic_.OnOK());
  EXPECT_EQ(settings_.readString(kKey, "Customer_LastSelection"), "_None_");

  // A list that cannot be saved is reported.
  logic_.Select(1);
  // With the data folder gone the save fails, and the failure reaches the host as one error.
  std::filesystem::remove_all(data_.path());
  logic_.OnDeleteCurrent();
  EXPECT_EQ(host_.errors.size(), 1u);
}

}  // namespace
