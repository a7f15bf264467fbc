// The proofing profile choice: the list of a profile folder, OK with each kind of entry,
// copying a profile in, deleting one, and a `default` that cannot be written.
#include "caltools/proofing/proofing_profiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "layout/layout_view.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace caltools;
namespace fs = std::filesystem;

// Each test runs against a fresh scratch data folder, a LayoutView page and recording dialog
// services, and places files in the "Proofing ICC" subfolder before calling open().
class ProofingProfilesTest : public testing::Test {
 protected:
  // The profile folder under the scratch folder; the first test shows that opening the choice
  // creates it when it is missing.
  fs::path folder() const { return data_.path() / "Proofing ICC"; }
  fs::path defaultFile() const { return folder() / "default"; }
  // Each name becomes a file holding "profile" in the profile folder; no test reads that content
  // back, so only the names matter to the list.
  void addFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) data_.writeFile(std::string("Proofing ICC/") + name, "profile");
  }
  // Replaces any earlier instance, so each call rereads the folder and the page's current profile;
  // a reference from an earlier call dangles after the next one.
  ProofingProfiles& open() {
    profiles_ = std::make_unique<ProofingProfiles>(page_, data_.str(), services_);
    profiles_->Open();
    return *profiles_;
  }
  // Position of an entry in the shown list, or -1 when it is absent; OkStoresTheChosenEntry passes
  // -1 on to Select as "no selection".
  int indexOf(const std::string& name) const {
    const auto& entries = profiles_->entries();
    const auto it = std::find(entries.begin(), entries.end(), name);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
  }

  test_support::ScratchFolder data_;
  LayoutView page_;
  RecordingDialogServices services_;
  std::unique_ptr<ProofingProfiles> profiles_;
};

using Entries = std::vector<std::string>;

// With no folder the list holds only the three fixed entries, None selected and Delete off. After
// files are added, only names ending in lower-case ".icc" that do not start with a dot are listed,
// A.icc before b.icc; c.ICC, d.icm, default and e.icc.bak are left out.
TEST_F(ProofingProfilesTest, TheListHoldsTheFoldersLowerCaseIccFiles) {
  EXPECT_EQ(open().entries(), (Entries{"None", "Open ...", " "}));  // no folder yet
  EXPECT_EQ(profiles_->selected(), 0);
  EXPECT_FALSE(profiles_->deleteEnabled());
  EXPECT_TRUE(fs::is_directory(folder()));

  addFiles({"b.icc", "A.icc", "c.ICC", ".hidden.icc", "d.icm", "default", "e.icc.bak"});
  // The page's current profile decides the first selection: b.icc sits at index 4, and a real
  // profile enables Delete.
  ASSERT_TRUE(page_.SetProofingProfile("b.icc"));
  ProofingProfiles& profiles = open();
  EXPECT_EQ(profiles.entries(), (Entries{"None", "Open ...", " ", "A.icc", "b.icc"}));
  EXPECT_EQ(profiles.selected(), 4);
  EXPECT_TRUE(profiles.deleteEnabled());
  // Selecting the separator turns Delete off, while currentIndex stays on b.icc until Accept.
  profiles.Select(2);
  EXPECT_FALSE(profiles.deleteEnabled());
  EXPECT_EQ(profiles.currentIndex(), 4);  // selecting changes nothing yet
}

// Each case starts from b.icc on the page and in `default`. Choosing None clears the page's
// profile to "" but writes the word "None" to `default`. The separator and no selection change
// neither.
TEST_F(ProofingProfilesTest, OkStoresTheChosenEntry) {
  struct Case {
    const char* chosen;
    const char* profile;      // the page's afterwards
    const char* defaultText;  // `default` afterwards
  };
  const Case cases[] = {
      {"A.icc", "A.icc", "A.icc"},
      {"None", "", "None"},
      {" ", "b.icc", "b.icc"},  // the separator names no profile
      {nullptr, "b.icc", "b.icc"},  // no selection
  };
  addFiles({"A.icc", "b.icc"});
  for (const Case& c : cases) {
    ASSERT_TRUE(page_.SetProofingProfile("b.icc"));
    // Reset every round, because an earlier case may have rewritten `default`.
    data_.writeFile("Proofing ICC/default", "b.icc");
    ProofingProfiles& profiles = open();
    profiles.Select(c.chosen != nullptr ? indexOf(c.chosen) : -1);
    profiles.Accept();
    EXPECT_EQ(page_.ProofingProfile(), c.profile) << (c.chosen ? c.chosen : "(none)");
    EXPECT_EQ(test_support::FileContents(defaultFile()), c.defaultText) << (c.chosen ? c.chosen : "(none)");
    // Messages are never cleared between cases, so this check covers every case up to this one.
    EXPECT_TRUE(services_.messages.empty());
  }
  // The layout read at the next start finds the same profile.
  LayoutView next;
  // The last case leaves `default` holding b.icc, so a new LayoutView loading its default from the
  // same data folder ends up with b.icc.
  ASSERT_TRUE(next.LoadDefaultProofingProfile(data_.str()));
  EXPECT_EQ(next.ProofingProfile(), "b.icc");
}

// A directory named `default` cannot be written as a file. Accept then keeps the page's old
// profile and posts exactly one message.
TEST_F(ProofingProfilesTest, AnUnwritableDefaultIsReportedAndChangesNothing) {
  addFiles({"A.icc"});
  fs::create_directories(defaultFile());  // a folder in its place
  ASSERT_TRUE(page_.SetProofingProfile("old.icc"));
  ProofingProfiles& profiles = open();
  profiles.Select(indexOf("A.icc"));
  profiles.Accept();
  EXPECT_EQ(page_.ProofingProfile(), "old.icc");
  ASSERT_EQ(services_.messages.size(), 1u);
  // rfind with position 0 only matches at the start, so this is a starts-with test on the message.
  EXPECT_EQ(services_.messages[0].text.rfind("The proofing profile could not be stored:", 0), 0u);
}

// Choosing the Open entry asks the services for a file with the ICC filter. The chosen file is
// copied into the folder, listed, and becomes both current and selected at once, without Accept.
TEST_F(ProofingProfilesTest, OpenCopiesAProfileInAndMakesItCurrent) {
  addFiles({"A.icc"});
  const fs::path outside = data_.writeFile("elsewhere/new.icc", "new profile");
  ProofingProfiles& profiles = open();
  // Answers for two file requests: the outside path first, then nullopt, which the second Select
  // treats as a cancelled file window.
  services_.filesToOpen = {outside.string(), std::nullopt};

  profiles.Select(ProofingProfiles::kOpenEntry);
  EXPECT_EQ(services_.fileRequests.back().filter, "ICC Profiles|*.icc; *.icm||");
  EXPECT_EQ(test_support::FileContents(folder() / "new.icc"), "new profile");
  EXPECT_EQ(profiles.entries(), (Entries{"None", "Open ...", " ", "A.icc", "new.icc"}));
  EXPECT_EQ(profiles.currentIndex(), 4);
  EXPECT_EQ(profiles.selected(), 4);

  // The cancelled request keeps the selection on new.icc, keeps the list at five entries and posts
  // no message.
  profiles.Select(ProofingProfiles::kOpenEntry);  // cancelled
  EXPECT_EQ(profiles.selected(), 4);
  EXPECT_EQ(profiles.entries().size(), 5u);
  EXPECT_TRUE(services_.messages.empty());
}

// Every file the file window offers either becomes a listed, current profile or is refused
// with a message: the .icm files and capital extensions it shows are ICC profiles too, and
// take the extension the list shows.
TEST_F(ProofingProfilesTest, OpenCopiesEveryOfferedProfileUnderTheListedExtension) {
  struct Case {
    const char* chosen;
    const char* stored;  // nullptr: refused
  };
  // Extensions are matched without regard to case, and .icm counts too. The stem is kept as typed,
  // inner dots and capitals included, and the stored extension is always lower-case ".icc". A file
  // with no extension, another extension, or nothing before ".icm" is refused.
  const Case cases[] = {
      {"monitor.icm", "monitor.icc"},
      {"CAPS.ICC", "CAPS.icc"},
      {"Press.IcM", "Press.icc"},
      {"two.dots.icm", "two.dots.icc"},
      {"notes.txt", nullptr},
      {"profile", nullptr},
      {".icm", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Wiping the folder and the messages makes every case start from A.icc alone with no earlier
    // message.
    fs::remove_all(folder());
    services_.messages.clear();
    addFiles({"A.icc"});
    // Each file's content is its own name, so the copy found in the folder can be matched to its
    // source.
    const fs::path chosen = data_.writeFile(std::string("elsewhere/") + c.chosen, c.chosen);
    ProofingProfiles& profiles = open();
    services_.filesToOpen = {chosen.string()};
    profiles.Select(ProofingProfiles::kOpenEntry);
    if (c.stored != nullptr) {
      EXPECT_EQ(test_support::FileContents(folder() / c.stored), c.chosen);
      EXPECT_EQ(profiles.entries(), (Entries{"None", "Open ...", " ", "A.icc", c.stored}));
      EXPECT_EQ(profiles.currentIndex(), 4);
      EXPECT_EQ(profiles.selected(), 4);
      EXPECT_TRUE(services_.messages.empty());
    } else {
      EXPECT_EQ(profiles.entries(), (Entries{"None", "Open ...", " ", "A.icc"}));
      // A refused file leaves the selection on None (index 0).
      EXPECT_EQ(profiles.selected(), 0);
      ASSERT_EQ(services_.messages.size(), 1u);
      EXPECT_EQ(services_.messages[0].text,
                std::string("The file ") + c.chosen + " is no ICC profile (.icc or .icm): it was not copied.");
    }
    // Nothing but the listed profiles, `default` aside, lands in the folder.
    std::vector<std::string> files;
    // Expecting exactly 2 files (A.icc and the copy) or 1 also requires that this path never
    // writes a `default` file.
    for (const auto& entry : fs::directory_iterator(folder())) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files.size(), c.stored != nullptr ? 2u : 1u);
  }
}

// Deleting a profile that is not current removes its file and leaves the page alone; the selection
// then falls on index 3, which is now b.icc. Deleting the current one ends proofing: the page's
// profile becomes "", `default` holds "None", and None is selected with Delete off.
TEST_F(ProofingProfilesTest, DeletingTheCurrentProfileEndsProofing) {
  addFiles({"A.icc", "b.icc"});
  ASSERT_TRUE(page_.SetProofingProfile("b.icc"));
  data_.writeFile("Proofing ICC/default", "b.icc");
  ProofingProfiles& profiles = open();

  profiles.Select(indexOf("A.icc"));  // not the current one
  profiles.Delete();
  EXPECT_FALSE(fs::exists(folder() / "A.icc"));
  EXPECT_EQ(page_.ProofingProfile(), "b.icc");
  EXPECT_EQ(profiles.entries(), (Entries{"None", "Open ...", " ", "b.icc"}));
  EXPECT_EQ(profiles.selected(), 3);

  // The selection is still at index 3, which is b.icc, the current profile.
  profiles.Delete();
  EXPECT_FALSE(fs::exists(folder() / "b.icc"));
  EXPECT_EQ(page_.ProofingProfile(), "");
  EXPECT_EQ(test_support::FileContents(defaultFile()), "None");
  EXPECT_EQ(profiles.selected(), 0);
  EXPECT_FALSE(profiles.deleteEnabled());
  // With None selected, Delete does nothing; in particular `default` is not removed.
  profiles.Delete();  // "None" is never deleted
  EXPECT_TRUE(fs::exists(defaultFile()));
}

}  // namespace
