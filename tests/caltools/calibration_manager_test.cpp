/*
 * Tests the calibration manager without a window. Each fixture test writes synthetic calibrations
 * into an emptied store, calls Open to fill the rows, selects rows by name and calls actions. It
 * then checks the rows, the button states, the messages recorded by the dialog services and what
 * the host was asked to do. Where a test needs a scripted or counted calibration object instead of
 * one read from disk, it replaces the manager's opener. The update test drives the background
 * computation by calling Tick with the update timer id rather than waiting on a timer.
 */
#include "caltools/manager/calibration_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "calibration/factory/calibration_factory.h"
#include "calibration/object/klt_class.h"
#include "calibration/store/calibration_store.h"
#include "foundation/records/driver_devmode.h"
#include "tests/support/calibration/synthetic_calibration.h"
#include "tests/support/recording_dialog_services.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using caltools::CalibrationManager;
using caltools::ManagerButtons;
using caltools::MessageAnswer;
using calibration_test::CalibrationFolder;
using calibration_test::SyntheticCalibration;

// Model the host reports as its printer. In the button cases, a calibration written for this model
// at state 1 is offered the density test.
constexpr const char* kCurrentPrinter = "MS Tundra 64";

// Host that records each call: it counts clears and chooser refills and keeps each density test.
// Create receives newRecord as the driver's record, and a nullopt value stands for a cancelled
// driver dialog.
struct RecordingHost : caltools::CalibrationManagerHost {
  std::string current = "";
  std::optional<std::vector<std::uint8_t>> newRecord;
  std::vector<std::pair<int, std::string>> densityTests;
  int clears = 0, chooserRefills = 0;
  std::string programFolder = "/nonexistent";

  std::string CurrentCalibrationName() const override { return current; }
  std::string CurrentPrinterModel() const override { return kCurrentPrinter; }
  // Clearing also empties current, so a test can see that deleting the current calibration let it
  // go.
  void ClearCurrentCalibration() override {
    ++clears;
    current.clear();
  }
  std::optional<std::vector<std::uint8_t>> NewSettingsRecord() override { return newRecord; }
  void PrintDensityTest(int size, const std::string& name) override { densityTests.emplace_back(size, name); }
  void RefillCalibrationChooser() override { ++chooserRefills; }
  std::string ProgramFolder() const override { return programFolder; }

  // The wizard: records "<name> <version>" of each calibration it was given, then runs
  // `wizard` on the slot (which may put another object in it, as a density reading does).
  std::vector<std::string> wizardRuns;
  std::function<void(std::unique_ptr<KLT_CLASS>&)> wizard;
  void RunWizard(std::unique_ptr<KLT_CLASS>& calibration) override {
    // Dereferences the slot, so the manager must hand in a filled one.
    wizardRuns.push_back(calibration->name + " " + std::to_string(calibration->version));
    if (wizard) wizard(calibration);
  }
};

// A calibration that counts how often it was closed (unloaded, then destroyed).
struct CountedCalibration : KLT_CLASS {
  // closedNames must outlive every object, because the destructor writes to it.
  explicit CountedCalibration(std::vector<std::string>* closedNames) : closed(closedNames) {}
  void Unload() override { unloaded = true; }
  ~CountedCalibration() override {
    // Only an object that was unloaded before destruction counts as closed. One destroyed without
    // Unload, such as a replaced wizard slot, leaves no entry.
    if (unloaded) closed->push_back(name);
  }
  std::vector<std::string>* closed;
  bool unloaded = false;
};

// A calibration whose background computation reports scripted progress states.
struct ScriptedCalibration : KLT_CLASS {
  // The test must set both pointers before GetProgress or RunStep is called.
  std::deque<int>* states = nullptr;
  int* stopRequests = nullptr;
  int Recompute() override { return 1; }
  // Each call pops the next scripted state. An empty queue reports 0, so once the script runs out
  // the state stays 0. The percentage is always 50.
  int GetProgress(int& percent) override {
    percent = 50;
    const int state = states->empty() ? 0 : states->front();
    if (!states->empty()) states->pop_front();
    return state;
  }
  // Counts calls with step 0, which the update test expects once per case, after the Yes answer to
  // the close question.
  int RunStep(int step, std::uint8_t) override {
    if (step == 0) ++*stopRequests;
    return 1;
  }
};

// A calibration of the store for a printer model.
void WriteCalibration(const std::string& name, std::int32_t version, std::int32_t state, const std::string& printer) {
  SyntheticCalibration::Options options;
  options.name = name;
  options.version = version;
  options.state = state;
  SyntheticCalibration::Write(options);
  std::vector<std::uint8_t> record = calibration_test::ReadBytes(CalibrationFolder(name) / "cfg");
  DevmodeView(record).setModelName(printer);
  calibration_test::WriteBytes(CalibrationFolder(name) / "cfg", record);
}

// An imported calibration's files are new, so its date is the minute of the import, which
// may not be the minute the calibration was written in: rows compare without it.
std::vector<caltools::CalibrationRow> RowsWithoutDates(const CalibrationManager& manager) {
  // Copies the rows so the manager's own rows keep their dates.
  std::vector<caltools::CalibrationRow> rows = manager.rows();
  for (caltools::CalibrationRow& row : rows) row.date.clear();
  return rows;
}

// Names in row order, for comparing the list's order and contents.
std::vector<std::string> NamesOf(const CalibrationManager& manager) {
  std::vector<std::string> names;
  for (const caltools::CalibrationRow& row : manager.rows()) names.push_back(row.name);
  return names;
}

// Each test starts with an empty store whose root folder exists, and every calibration is removed
// when it ends. services and host are declared before manager, so both are constructed before the
// manager that takes them.
class CalibrationManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    calibration_test::RemoveAllCalibrations();
    fs::create_directories(calibration_test::CalibrationRoot());
  }
  void TearDown() override { calibration_test::RemoveAllCalibrations(); }

  // Index of the named row in the manager's current order, or -1 when absent. SelectNames passes a
  // -1 to Select unchanged.
  int RowOf(const std::string& name) const {
    for (std::size_t i = 0; i < manager.rows().size(); ++i)
      if (manager.rows()[i].name == name) return static_cast<int>(i);
    return -1;
  }
  void SelectNames(const std::vector<std::string>& names) {
    std::vector<int> rows;
    for (const std::string& name : names) rows.push_back(RowOf(name));
    manager.Select(rows);
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const caltools::RecordedMessage& message : services.messages) texts.push_back(message.text);
    return texts;
  }

  caltools::RecordingDialogServices services;
  RecordingHost host;
  CalibrationManager manager{services, host};
};

TEST(CalibrationManagerNames, VersionsConversionNamesAndProgressUnits) {
  // Version numbers with the labels VersionName must give. 305 falls in no known range and reads
  // Unknown, while 600 and above read as plain decimals such as 6.81.
  const std::pair<std::int32_t, const char*> versions[] = {
      {300, "1.00 - 1.33"}, {340, "2.00 - 2.41"}, {584, "5.84 - 5.85"}, {305, "Unknown"},
      {600, "6.00"},        {681, "6.81"},        {700, "7.00"}};
  for (const auto& [version, name] : versions) EXPECT_EQ(caltools::VersionName(version), name) << version;

  // The converted name gets an L_ prefix. A 37-character name loses its first two characters for
  // the prefix, a 35-character name simply gains it, and a 36-character name comes back 36 long.
  EXPECT_EQ(caltools::ConvertedCalibrationName("ABC"), "L_ABC");
  const std::string longName = "XY" + std::string(35, 'n');
  EXPECT_EQ(caltools::ConvertedCalibrationName(longName), "L_" + std::string(35, 'n'));
  EXPECT_EQ(caltools::ConvertedCalibrationName(std::string(35, 'a')), "L_" + std::string(35, 'a'));
  EXPECT_EQ(caltools::ConvertedCalibrationName(std::string(36, 'a')).size(), 36u);

  // ExportProgressUnit is one megabyte for a 2 MB body and one kilobyte for 600 KB, so the bar
  // counts 2 and 600 steps.
  EXPECT_EQ(2 * 1048576 / caltools::ExportProgressUnit(2 * 1048576), 2);
  EXPECT_EQ(600 * 1024 / caltools::ExportProgressUnit(600 * 1024), 600);
}

TEST_F(CalibrationManagerTest, EmptyStoreLeavesOnlyImportAndCreate) {
  // Open on an empty store shows one message and leaves only Import and Create enabled.
  manager.Open();
  EXPECT_TRUE(manager.rows().empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No calibrations available!"});
  ManagerButtons expected;
  expected.importArchive = expected.create = true;
  EXPECT_EQ(manager.buttons(), expected);
}

TEST_F(CalibrationManagerTest, ButtonsFollowTheSelection) {
  // One calibration per button case: a different printer at state 2, the current printer at state
  // 1, another printer at state 1, and version 680 at state 5.
  WriteCalibration("Jet 630", 630, 2, "MS JP5");
  WriteCalibration("New 630", 630, 1, kCurrentPrinter);
  WriteCalibration("Other 630", 630, 1, "MS ZoRur");
  WriteCalibration("Old 680", 680, 5, "MS ZoRur");
  manager.Open();
  // Rows are sorted by name, not by the order they were written in.
  ASSERT_EQ(NamesOf(manager), (std::vector<std::string>{"Jet 630", "New 630", "Old 680", "Other 630"}));
  // Version 630 reads as 6.30 and state 2 as Step 2.
  EXPECT_EQ(manager.rows()[0].version, "6.30");
  EXPECT_EQ(manager.rows()[0].state, "Step 2");
  EXPECT_EQ(manager.rows()[0].printer, "MS JP5");

  struct Case {
    std::vector<std::string> selected;
    ManagerButtons buttons;
  };
  // Builds the expected buttons: Create is on in every case, plus the listed members, and the
  // update caption defaults to Update.
  auto buttons = [](std::initializer_list<bool ManagerButtons::*> on, std::string caption = "Update") {
    ManagerButtons b;
    b.create = true;
    for (bool ManagerButtons::*button : on) b.*button = true;
    b.updateCaption = std::move(caption);
    return b;
  };
  using B = ManagerButtons;
  // Two rows allow only Remove and Copy. Jet 630 alone is offered Update to v640 and Convert, New
  // 630 on the current printer gets the density test, and no selection keeps Import.
  const Case cases[] = {
      {{}, buttons({&B::importArchive})},
      {{"Jet 630", "New 630"}, buttons({&B::remove, &B::copy})},
      {{"Jet 630"},
       buttons({&B::importArchive, &B::exportArchive, &B::remove, &B::copy, &B::update, &B::convert},
               "Update to v640")},
      {{"New 630"}, buttons({&B::importArchive, &B::exportArchive, &B::remove, &B::copy, &B::densityTest})},
      {{"Other 630"}, buttons({&B::importArchive, &B::exportArchive, &B::remove, &B::copy})},
      {{"Old 680"}, buttons({&B::importArchive, &B::exportArchive, &B::remove, &B::copy})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.empty() ? "none" : c.selected.front() + " of " + std::to_string(c.selected.size()));
    SelectNames(c.selected);
    EXPECT_EQ(manager.buttons(), c.buttons);
    // selectedName is empty unless exactly one row is selected.
    EXPECT_EQ(manager.selectedName(), c.selected.size() == 1 ? c.selected.front() : "");
  }
}

TEST_F(CalibrationManagerTest, CopyRenameAndTheirClashes) {
  WriteCalibration("A", 681, 2, kCurrentPrinter);
  WriteCalibration("B", 681, 2, kCurrentPrinter);
  manager.Open();
  SelectNames({"A", "B"});
  // Copying both rows adds "<name> copy" for each, brings B copy into view and copies B's files
  // byte for byte.
  ASSERT_TRUE(manager.CopySelected());
  EXPECT_EQ(NamesOf(manager), (std::vector<std::string>{"A", "A copy", "B", "B copy"}));
  EXPECT_EQ(manager.rowInView(), RowOf("B copy"));
  EXPECT_EQ(calibration_test::SnapshotFolder(CalibrationFolder("B copy")),
            calibration_test::SnapshotFolder(CalibrationFolder("B")));

  // A second copy of A clashes with the existing A copy and is refused with the mkdir message.
  SelectNames({"A"});
  EXPECT_FALSE(manager.CopySelected());
  EXPECT_EQ(MessageTexts().back(), "Copy failed (mkdir)");

  // Renames never reach another calibration or leave the store.
  const auto before = calibration_test::SnapshotFolder(CalibrationFolder("A"));
  // An existing name, a path out of the store and a 40-character name are each refused with the
  // same message.
  for (const std::string& refused : {std::string("B"), std::string("../A"), std::string(40, 'x')}) {
    EXPECT_FALSE(manager.Rename(RowOf("A"), refused)) << refused;
    EXPECT_EQ(MessageTexts().back(), "Error renaming calibration");
  }
  EXPECT_EQ(calibration_test::SnapshotFolder(CalibrationFolder("A")), before);
  ASSERT_TRUE(manager.Rename(RowOf("A"), "Renamed"));
  EXPECT_EQ(calibration_test::SnapshotFolder(CalibrationFolder("Renamed")), before);
  EXPECT_EQ(NamesOf(manager), (std::vector<std::string>{"A copy", "B", "B copy", "Renamed"}));

  // A copy's name over the 39 bytes of the settings record is refused and leaves nothing.
  WriteCalibration(std::string(36, 'L'), 681, 2, kCurrentPrinter);
  // Refills the rows so the calibration written after Open appears.
  manager.FillList();
  SelectNames({std::string(36, 'L')});
  // 36 characters plus " copy" make 41, so the copy is refused before any folder is made.
  EXPECT_FALSE(manager.CopySelected());
  EXPECT_EQ(MessageTexts().back(), "Copy failed (mkdir)");
  EXPECT_FALSE(fs::exists(CalibrationFolder(std::string(36, 'L') + " copy")));
}

TEST_F(CalibrationManagerTest, DeleteAsksForEachAndClearsTheCurrentCalibration) {
  for (const char* name : {"A", "B", "C", "D"}) WriteCalibration(name, 681, 2, kCurrentPrinter);
  host.current = "C";
  manager.Open();
  SelectNames({"B", "C", "D"});
  // One answer per question, in row order: B and C are deleted and D is kept.
  services.answers = {MessageAnswer::kYes, MessageAnswer::kYes, MessageAnswer::kNo};
  manager.DeleteSelected();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Delete calibration 'B' ?", "Delete calibration 'C' ?",
                                                      "Delete calibration 'D' ?"}));
  EXPECT_EQ(NamesOf(manager), (std::vector<std::string>{"A", "D"}));
  // After the delete, A is the row brought into view.
  EXPECT_EQ(manager.rowInView(), RowOf("A"));
  // Of the three deleted, only C was current, so the host is cleared exactly once.
  EXPECT_EQ(host.clears, 1);
  EXPECT_EQ(host.current, "");
}

// An update copies the calibration to "<name> <version>", raises the copy's version and
// follows its computation on the timer; a failed one offers to delete the copy.
TEST_F(CalibrationManagerTest, UpdateFollowsTheComputation) {
  WriteCalibration("Satin", 630, 2, kCurrentPrinter);
  std::deque<int> states;
  int stopRequests = 0;
  // Satin 640, the updated copy, opens as a ScriptedCalibration fed from states and counting stop
  // requests. Every other name opens from disk.
  manager.opener = [&](std::string_view name) -> std::unique_ptr<KLT_CLASS> {
    if (name != "Satin 640") return OpenCalibration(name, 4);
    auto scripted = std::make_unique<ScriptedCalibration>();
    scripted->states = &states;
    scripted->stopRequests = &stopRequests;
    return scripted;
  };
  struct Case {
    std::deque<int> states;
    std::vector<std::string> messages;
    bool copyKept;
  };
  // A final state of 1 completes and keeps the copy. -3, -2 and any other value such as 7 each
  // show their error and then the delete question. With no scripted answer left, that question
  // removes the copy.
  const Case cases[] = {
      {{0, 1}, {"Update completed"}, true},
      {{-3}, {"Calibration incomplete\nNot all the samples have been read", "Delete calibration 'Satin 640' ?"}, false},
      {{0, -2}, {"Error creating the gamut", "Delete calibration 'Satin 640' ?"}, false},
      {{7}, {"Unknown calibration error", "Delete calibration 'Satin 640' ?"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages.front());
    // Each case starts with no copy on disk and no messages recorded.
    fs::remove_all(CalibrationFolder("Satin 640"));
    services.messages.clear();
    states = c.states;
    manager.Open();
    SelectNames({"Satin"});
    ASSERT_EQ(manager.buttons().updateCaption, "Update to v640");
    manager.Update();
    // updateState 1 means the computation is running; the loop below waits for it to leave 1.
    EXPECT_EQ(manager.updateState(), 1);
    EXPECT_TRUE(manager.busy().shown);
    EXPECT_FALSE(manager.buttons().close);
    // Exactly one timer is running, and Close is disabled while it does.
    EXPECT_EQ(services.runningTimers, (std::map<int, int>{{83, 250}}));
    // The copy's cfg already carries version 640 while the computation is still running.
    EXPECT_EQ(ConstDevmodeView(ReadCalibrationCfg("Satin 640").value()).calibrationVersion(), 640);
    // The window cannot be closed while the computation runs; Yes asks it to stop.
    services.answers = {MessageAnswer::kYes};
    EXPECT_FALSE(manager.RequestClose());
    // At most five ticks, each popping one scripted state. For {0, 1}, the first tick reads 0 and
    // stays running, and the second reads 1 and ends.
    for (int tick = 0; tick < 5 && manager.updateState() == 1; ++tick) manager.Tick(caltools::kUpdateTimerId);
    EXPECT_NE(manager.updateState(), 1);
    // Whatever the outcome, ending stops the timer, hides the bar and restores the wait cursor.
    EXPECT_TRUE(services.runningTimers.empty());
    EXPECT_FALSE(manager.busy().shown);
    EXPECT_EQ(services.waitCursorDepth, 0);
    std::vector<std::string> texts = MessageTexts();
    texts.erase(texts.begin());  // the abort question
    EXPECT_EQ(texts, c.messages);
    EXPECT_EQ(fs::exists(CalibrationFolder("Satin 640")), c.copyKept);
    // Once the computation has ended, the window may close without a question.
    EXPECT_TRUE(manager.RequestClose());
  }
  // One stop request per case, four cases in all.
  EXPECT_EQ(stopRequests, 4);
}

TEST_F(CalibrationManagerTest, ExportDeleteAndImportBringTheCalibrationBack) {
  WriteCalibration("Gloss", 681, 2, kCurrentPrinter);
  WriteCalibration("Matt", 681, 2, kCurrentPrinter);
  // Two megabytes of body: the export's bar counts megabytes.
  calibration_test::WriteBytes(CalibrationFolder("Gloss") / "big", std::vector<std::uint8_t>(2 * 1048576, 7));
  manager.Open();
  const std::vector<caltools::CalibrationRow> originals = RowsWithoutDates(manager);
  std::vector<int> ranges;
  // Records the bar's maximum each time the manager reports a change while the bar is shown.
  manager.changed = [&] {
    if (manager.busy().shown) ranges.push_back(manager.busy().rangeMax);
  };

  test_support::ScratchFolder scratch;
  const std::string archive = (scratch.path() / "gloss.cds").string();
  services.filesToSave = {archive};
  SelectNames({"Gloss"});
  // Taken after the selection, as opening a calibration may write its first record.
  const auto files = calibration_test::SnapshotFolder(CalibrationFolder("Gloss"));
  manager.ExportArchive();
  ASSERT_TRUE(fs::exists(archive));
  // The save dialog offers the calibration's name as the file name.
  EXPECT_EQ(services.fileRequests.back().initialName, "Gloss");
  EXPECT_EQ(ranges.back(), 2);
  EXPECT_FALSE(manager.busy().shown);

  SelectNames({"Gloss"});
  manager.DeleteSelected();
  ASSERT_EQ(NamesOf(manager), std::vector<std::string>{"Matt"});

  services.filesToOpen = {archive};
  manager.ImportArchive();
  EXPECT_EQ(MessageTexts().back(), "Calibration imported correctly.");
  // Import restores the same rows apart from dates, brings Gloss into view and restores its files
  // byte for byte.
  EXPECT_EQ(RowsWithoutDates(manager), originals);
  EXPECT_EQ(manager.rowInView(), RowOf("Gloss"));
  EXPECT_EQ(calibration_test::SnapshotFolder(CalibrationFolder("Gloss")), files);
  // The import refills the host's calibration chooser once.
  EXPECT_EQ(host.chooserRefills, 1);

  // Two rows, or none, cannot be exported.
  SelectNames({"Gloss", "Matt"});
  // With two rows selected, the export stops at a message.
  manager.ExportArchive();
  EXPECT_EQ(MessageTexts().back(), "Select only one calibration");
}

TEST_F(CalibrationManagerTest, EditDensityTestAndConversionReportWhatFails) {
  WriteCalibration("First", 681, 1, kCurrentPrinter);
  WriteCalibration("Seven", 700, 2, kCurrentPrinter);
  manager.Open();

  // A calibration that does not open shows the store's error and runs no wizard.
  SelectNames({"Seven"});
  // Version 700 at state 2 enables Edit.
  EXPECT_TRUE(manager.buttons().edit);
  // Removing cfg makes the calibration fail to open.
  fs::remove(CalibrationFolder("Seven") / "cfg");
  services.messages.clear();
  manager.Edit();
  // Exactly one message, the store's error.
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_TRUE(host.wizardRuns.empty());

  // Create without a settings record (the driver's dialog was cancelled) does nothing.
  services.messages.clear();
  // host.newRecord is still nullopt here.
  manager.Create();
  EXPECT_TRUE(services.messages.empty());

  SelectNames({"First"});
  EXPECT_TRUE(manager.buttons().densityTest);
  // Asked for size 2, the host receives size 3 with the calibration's name.
  manager.PrintDensityTest(2);
  EXPECT_EQ(host.densityTests, (std::vector<std::pair<int, std::string>>{{3, "First"}}));

  // The program folder is /nonexistent, so no driver library loads and the conversion stops with
  // that message.
  manager.ConvertToZoRur();
  EXPECT_EQ(MessageTexts().back(), "Fail loading library");
}

// Create and Edit run the wizard on the calibration they made or opened, and close what
// the wizard's slot holds afterwards: the object a density reading put there, not the one
// it replaced.
TEST_F(CalibrationManagerTest, TheWizardRunsOnTheNewOrOpenedCalibrationAndWhatItHoldsIsClosed) {
  WriteCalibration("Seven", 700, 2, kCurrentPrinter);
  std::vector<std::string> closed;
  // Every name opens as a counted calibration at version 700, so closes can be watched.
  manager.opener = [&](std::string_view name) -> std::unique_ptr<KLT_CLASS> {
    auto calibration = std::make_unique<CountedCalibration>(&closed);
    calibration->name = name;
    calibration->version = 700;
    return calibration;
  };
  manager.Open();
  SelectNames({"Seven"});
  // Empties closed so that only what Edit closes is counted.
  closed.clear();
  manager.Edit();
  EXPECT_EQ(host.wizardRuns, std::vector<std::string>{"Seven 700"});
  // Edit unloads and destroys the calibration it opened once the wizard returns.
  EXPECT_EQ(closed, std::vector<std::string>{"Seven"});

  // The wizard puts a new object in the slot. Only that object is expected to be closed.
  host.wizard = [&](std::unique_ptr<KLT_CLASS>& slot) {
    auto reopened = std::make_unique<CountedCalibration>(&closed);
    reopened->name = "Seven reopened";
    slot = std::move(reopened);  // the replaced object is destroyed without a close
  };
  closed.clear();
  manager.Edit();
  EXPECT_EQ(closed, std::vector<std::string>{"Seven reopened"});
  EXPECT_TRUE(services.messages.empty());

  // Create makes a version-700 calibration of the driver's record, runs the wizard on it
  // and brings it into view.
  SyntheticCalibration::Options options;
  options.name = "Fresh";
  // A valid settings record for a calibration named Fresh, as the driver's dialog would give.
  host.newRecord = SyntheticCalibration::SettingsRecord(options);
  host.wizard = nullptr;
  host.wizardRuns.clear();
  manager.Create();
  // The new calibration is made at version 700, whatever the options say.
  EXPECT_EQ(host.wizardRuns, std::vector<std::string>{"Fresh 700"});
  ASSERT_NE(RowOf("Fresh"), -1);
  EXPECT_EQ(manager.rowInView(), RowOf("Fresh"));
  EXPECT_TRUE(services.messages.empty()) << services.messages.front().text;

  // A record the store cannot make a calibration of shows the error and runs no wizard.
  host.newRecord = std::vector<std::uint8_t>(8, 0);
  host.wizardRuns.clear();
  manager.Create();
  EXPECT_EQ(services.messages.size(), 1u);
  EXPECT_TRUE(host.wizardRuns.empty());
}

// The conversion builds an MS ZoRur record from the MS JP calibration: its inks, the name
// "L_<name>", the print-mode code the MS JP plug-in gives for the source record; it copies
// the measurements.
TEST_F(CalibrationManagerTest, ConversionForTheZoRurKeepsInksAndMeasurements) {
  test_support::ScratchFolder programs;
  // Links the two driver files into a scratch program folder that the host reports.
  fs::create_symlink(DUNE_DRIVER_FILE, programs.path() / "dune_driver.drv");
  fs::create_symlink(EMBER_DRIVER_FILE, programs.path() / "ember_driver.drv");
  host.programFolder = programs.path().string();
  WriteCalibration("ABC", 681, 2, "MS JP5");
  std::vector<std::uint8_t> source = calibration_test::ReadBytes(CalibrationFolder("ABC") / "cfg");
  // Marks a byte of the source record. The converted record must carry it at offset 156.
  source[150] = 'H';
  calibration_test::WriteBytes(CalibrationFolder("ABC") / "cfg", source);
  manager.Open();
  SelectNames({"ABC"});
  ASSERT_TRUE(manager.buttons().convert);

  manager.ConvertToZoRur();
  // On failure, prints the calibration store's last error.
  ASSERT_EQ(MessageTexts().back(), "Convertion completed") << GetCalibrationError();
  EXPECT_EQ(manager.rowInView(), RowOf("L_ABC"));
  const std::vector<std::uint8_t> converted = ReadCalibrationCfg("L_ABC").value();
  const ConstDevmodeView head(converted), sourceHead(source);
  // The converted record names the ZoRur model but keeps the source's calibration version.
  EXPECT_EQ(head.modelName(), "MS ZoRur");
  EXPECT_EQ(head.calibrationVersion(), 681);
  // Each of the source's channels keeps its ink in the same slot.
  for (int slot = 0; slot < sourceHead.channelCount(); ++slot)
    EXPECT_EQ(head.inkId(static_cast<std::size_t>(slot)), sourceHead.inkId(static_cast<std::size_t>(slot))) << slot;
  EXPECT_EQ(converted[156], 'H');
  // The parms and density_test files are copied unchanged.
  for (const char* file : {"parms", "density_test"})
    EXPECT_EQ(calibration_test::ReadBytes(CalibrationFolder("L_ABC") / file),
              calibration_test::ReadBytes(CalibrationFolder("ABC") / file))
        << file;
}

}  // namespace
