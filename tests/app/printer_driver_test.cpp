// The workstation's printer binding against the test plug-ins: binding, calibration
// selection and its rollback, validation of stored records, the settings dialog, the
// re-print check and the logged ink use.

#include "app/printer/printer_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/records/driver_devmode.h"
#include "foundation/records/job_log_record.h"
#include "foundation/records/queue_entry.h"
#include "tests/app/printer_fakes.h"

namespace {

using printer_fakes::FakeCalibrations;
using printer_fakes::FakeDriverHost;
using printer_fakes::ReadCfg;
using printer_fakes::WriteCalibration;
using test_driver::CallLog;
using test_driver::PluginFolder;
using test_driver::ScopedEnv;

// Settings key of the workstation, where Bind keeps the printer name and plug-in file.
constexpr std::string_view kSettings = kWorkstationSettingsKey;

class PrinterDriverTest : public testing::Test {
 protected:
  // Settings and calibrations are forgotten before and after each test, so no stored value carries
  // over; every test plug-in is put into the plug-in folder.
  void SetUp() override {
    printer_fakes::ForgetSettingsAndCalibrations();
    printer_fakes::InstallEveryPlugin(folder_);
  }
  void TearDown() override { printer_fakes::ForgetSettingsAndCalibrations(); }

  // Plug-in folder, data folder and the fake calibration store's opener, in that order.
  PrinterDriver::Options options() { return {folder_.str(), data_.str(), calibrations_.opener()}; }

  // A record of the full plug-in for a model, named for a calibration, with a model group
  // the refresh has to overwrite.
  static std::vector<std::uint8_t> CalibrationRecord(const std::string& name, const std::string& model = "Test JV-A",
                                                     std::size_t length = test_driver::kFullRecordLength) {
    // Bytes after the head hold their own index modulo 256, byte 300 holding 44, so any change to
    // the body shows in byte comparisons.
    std::vector<std::uint8_t> record(length);
    for (std::size_t i = devmode::kHeadLength; i < length; ++i) record[i] = static_cast<std::uint8_t>(i);
    DevmodeView head(record);
    head.setModelName(model);
    head.setCalibrationName(name);
    head.setChannelCount(4);
    // Group 99 differs from the 25 the bound model gives, so reading 25 back shows the record was
    // refreshed.
    head.setModelGroup(99);
    return record;
  }

  // A driver bound to the full plug-in for "Test JV-A" with the calibration "Silk" current.
  std::unique_ptr<PrinterDriver> BoundWithSilk(FakeDriverHost& host) {
    WriteCalibration("Silk", CalibrationRecord("Silk"));
    auto driver = std::make_unique<PrinterDriver>(host, options());
    EXPECT_TRUE(driver->Bind(test_driver::kFullPlugin, "Test JV-A"));
    EXPECT_TRUE(driver->SelectCalibration("Silk", false));
    // Cleared so each case sees only the events of what it does next.
    host.events.clear();
    return driver;
  }

  CallLog log_;
  PluginFolder folder_;
  test_support::ScratchFolder data_;
  FakeCalibrations calibrations_;
};

TEST_F(PrinterDriverTest, BindFromTheSettingsSelectsThePrintersLastCalibration) {
  auto settings = platform::SettingsStore::fromEnvironment();
  ASSERT_TRUE(settings.setString(kSettings, "PrinterName", "Test JV-A").ok());
  ASSERT_TRUE(settings.setString(kSettings, "PrinterDriver", std::string(test_driver::kFullPlugin)).ok());
  ASSERT_TRUE(settings.setString(kLastCalibrationsKey, "Test JV-A", "Silk").ok());
  WriteCalibration("Silk", CalibrationRecord("Silk", "Test JV-B"));

  FakeDriverHost host;
  PrinterDriver driver(host, options());
  // Empty names make Bind take printer and plug-in from the workstation settings and pick the
  // printer's last calibration.
  ASSERT_TRUE(driver.Bind("", ""));
  EXPECT_EQ(driver.printerName(), "Test JV-A");
  EXPECT_EQ(driver.driverFile(), test_driver::kFullPlugin);
  EXPECT_EQ(driver.calibrationName(), "Silk");
  EXPECT_TRUE(driver.HasCalibration());
  EXPECT_NE(driver.modelTable(), nullptr);
  // The host sees printing stopped, the calibration changed with a new object, and printing
  // started, in that order.
  EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "changed:Silk+object", "start"}));
  // The stored record takes the current model's group, whatever model made it.
  ConstDevmodeView head(driver.record());
  EXPECT_EQ(driver.recordLength(), test_driver::kFullRecordLength);
  EXPECT_EQ(head.modelGroup(), 25);
  // The model name stays as the record had it.
  EXPECT_EQ(head.modelName(), "Test JV-B");
  EXPECT_EQ(settings.readString(kSettings, "PrinterDriver"), std::string(test_driver::kFullPlugin));
}

TEST_F(PrinterDriverTest, BindWithoutAUsableLastCalibrationTakesTheDefaultRecord) {
  WriteCalibration("Short", CalibrationRecord("Short", "Test JV-A", test_driver::kRequiredOnlyRecordLength));
  auto settings = platform::SettingsStore::fromEnvironment();
  struct Case {
    const char* last;
    std::vector<std::string> errors;
  };
  // An empty or unknown last calibration passes silently; a record of the required-only length is
  // too short for the full plug-in and is reported.
  const Case cases[] = {
      {"", {}},
      {"Gone", {}},  // the store's error is not shown while the plug-in is being bound
      {"Short", {std::string(kUnableToLoadCalibrationText)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    ASSERT_TRUE(settings.setString(kLastCalibrationsKey, "Test JV-A", c.last).ok());
    FakeDriverHost host;
    PrinterDriver driver(host, options());
    ASSERT_TRUE(driver.Bind(test_driver::kFullPlugin, "Test JV-A"));
    // In every case binding still succeeds, with no calibration current and the plug-in's default
    // record of full length.
    EXPECT_EQ(driver.calibrationName(), "");
    EXPECT_FALSE(driver.HasCalibration());
    EXPECT_EQ(host.of("error"), c.errors);
    EXPECT_EQ(host.of("changed"), std::vector<std::string>{""});
    ConstDevmodeView head(driver.record());
    EXPECT_EQ(driver.recordLength(), test_driver::kFullRecordLength);
    EXPECT_EQ(head.modelName(), "Test JV-A");
    EXPECT_EQ(head.modelGroup(), 25);
    EXPECT_EQ(settings.readString(kSettings, "PrinterName"), "Test JV-A");
  }
}

TEST_F(PrinterDriverTest, BindRefusesWhatDoesNotLoadOrLacksARequiredExport) {
  // Each bad file is tried on a driver first bound well, so the failed Bind must also leave it
  // unbound.
  for (const char* file : {"missing.drv", "broken.drv", "incomplete_driver.drv", "no_models.drv", "../x.drv"}) {
    FakeDriverHost host;
    PrinterDriver driver(host, options());
    ASSERT_TRUE(driver.Bind(test_driver::kFullPlugin, "Test JV-A"));
    host.events.clear();
    EXPECT_FALSE(driver.Bind(file, "Test JV-A")) << file;
    // The message is the fixed text followed by the plug-in folder, a slash and the file name as
    // given.
    EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "error:" + std::string(kCannotLoadDriverText) +
                                                                  folder_.str() + "/" + file}))
        << file;
    EXPECT_FALSE(driver.bound()) << file;
    EXPECT_EQ(driver.recordLength(), 0u) << file;
    // Unbound, GetDevCaps still answers 2 for a full mask.
    EXPECT_EQ(driver.GetDevCaps(0xFF), 2) << file;
  }
}

TEST_F(PrinterDriverTest, SelectingACalibrationKeepsThePreviousOneWhenTheNewOneIsRefused) {
  WriteCalibration("Velvet", CalibrationRecord("Velvet"));
  WriteCalibration("Short", CalibrationRecord("Short", "Test JV-A", test_driver::kRequiredOnlyRecordLength));
  struct Case {
    const char* name;
    bool force;
    const char* variable;  // a scripted answer of the plug-in, or null
    const char* value;
    bool result;
    std::vector<std::string> events;
    const char* current;  // the current calibration afterwards
    bool reopened;        // a new object is current
  };
  const std::string unable = "error:" + std::string(kUnableToLoadCalibrationText);
  // A name equal to the current one changes nothing unless forced; a refused record leaves the old
  // object and record untouched; an unknown or empty name leaves none current yet returns true.
  const Case cases[] = {
      {"Silk", false, nullptr, nullptr, true, {}, "Silk", false},
      {"Silk", true, nullptr, nullptr, true, {"changed:Silk+object"}, "Silk", true},
      {"Velvet", false, nullptr, nullptr, true, {"changed:Velvet+object"}, "Velvet", true},
      {"Short", false, nullptr, nullptr, false, {unable}, "Silk", false},
      {"Velvet", false, "TESSARO_TEST_DRIVER_VALIDATE", "0", false, {unable}, "Silk", false},
      {"Velvet", false, "TESSARO_TEST_DRIVER_DEVMODE_LEN", "260", false, {unable}, "Silk", false},
      {"Gone", false, nullptr, nullptr, true, {"error:Calibration not found!", "changed:"}, "", true},
      {"", false, nullptr, nullptr, true, {"changed:"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.variable ? std::string(" ") + c.variable : ""));
    FakeDriverHost host;
    auto driver = BoundWithSilk(host);
    KLT_CLASS* before = driver->calibration();
    std::vector<std::uint8_t> recordBefore(driver->record().begin(), driver->record().end());
    std::optional<ScopedEnv> env;
    // Set only after BoundWithSilk, so the scripted answer reaches the selection and not the
    // binding; the optional ends it with the iteration.
    if (c.variable != nullptr) env.emplace(c.variable, c.value);

    EXPECT_EQ(driver->SelectCalibration(c.name, c.force), c.result);
    EXPECT_EQ(host.events, c.events);
    EXPECT_EQ(driver->calibrationName(), c.current);
    // A changed pointer means a new calibration object was made.
    EXPECT_EQ(driver->calibration() != before, c.reopened);
    if (!c.reopened) {
      EXPECT_EQ(driver->calibration()->name, "Silk");
      EXPECT_EQ(std::vector<std::uint8_t>(driver->record().begin(), driver->record().end()), recordBefore);
    }
    EXPECT_EQ(driver->HasCalibration(), std::string(c.current) != "");
  }
}

// Before the current calibration is deleted none is left current.
TEST_F(PrinterDriverTest, ClearingTheCalibrationLeavesNoneCurrent) {
  FakeDriverHost host;
  auto driver = BoundWithSilk(host);
  // Only the calibration goes; the bound model's record stays.
  driver->ClearCalibration();
  EXPECT_EQ(driver->calibrationName(), "");
  EXPECT_FALSE(driver->HasCalibration());
  EXPECT_EQ(host.of("changed"), std::vector<std::string>{""});
  EXPECT_EQ(ConstDevmodeView(driver->record()).modelName(), "Test JV-A");
}

TEST_F(PrinterDriverTest, JobSettingsAreValidatedWithTheCurrentGroupAndCarryThePrinterName) {
  WriteCalibration("Silk", CalibrationRecord("Silk", "Test JV-B"));
  WriteCalibration("Short", CalibrationRecord("Short", "Test JV-A", test_driver::kRequiredOnlyRecordLength));
  struct Case {
    const char* calibration;
    const char* variable;
    const char* value;
    bool loaded;
    bool refusedWithMessage;
  };
  // Silk, made by Test JV-B, comes back with the bound printer's model name and group 25; an
  // unknown calibration gives nothing and no message.
  const Case cases[] = {
      {"Silk", nullptr, nullptr, true, false},
      {"Short", nullptr, nullptr, false, true},
      {"Silk", "TESSARO_TEST_DRIVER_VALIDATE", "0", false, true},
      {"Silk", "TESSARO_TEST_DRIVER_DEVMODE_LEN", "260", false, true},
      {"Gone", nullptr, nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.calibration) + (c.variable ? std::string(" ") + c.variable : ""));
    FakeDriverHost host;
    PrinterDriver driver(host, options());
    ASSERT_TRUE(driver.Bind(test_driver::kFullPlugin, "Test JV-A"));
    host.events.clear();
    std::optional<ScopedEnv> env;
    if (c.variable != nullptr) env.emplace(c.variable, c.value);

    std::optional<std::vector<std::uint8_t>> record = driver.LoadJobSettings(c.calibration);
    EXPECT_EQ(record.has_value(), c.loaded);
    EXPECT_EQ(host.of("error"), c.refusedWithMessage ? std::vector<std::string>{std::string(kDevmodeNotValidatedText)}
                                                     : std::vector<std::string>{});
    if (record) {
      // The same body and calibration name, with the bound model's name and group 25.
      std::vector<std::uint8_t> expected = CalibrationRecord("Silk", "Test JV-A");
      DevmodeView(expected).setModelGroup(25);
      EXPECT_EQ(*record, expected);
    }
  }
  // The plug-in was asked to validate records that already carried the current group.
  for (const auto& call : log_.calls("ValidateDevmode")) EXPECT_EQ(call.args[1], "25");
}

TEST_F(PrinterDriverTest, AdoptingAStoredJobRecordChecksItsCalibrationAndPrinter) {
  struct Case {
    const char* name;
    const char* printer;
    const char* model;  // of the stored record; null: no stored file
    const char* calibration;
    bool sameAsCurrent;
    bool answerYes;
    bool result;
    std::vector<std::string> messages;  // information and questions
    bool replaced;
  };
  const std::string ask = "ask:" + std::string(kReplaceCalibrationQuestion);
  // No file or a failed check gives false; only a stored record that differs from the current one
  // raises the question, a yes replaces; the last case expects these two MS models to pass the
  // printer check.
  const Case cases[] = {
      {"no file", "Test JV-A", nullptr, "Silk", false, true, false, {}, false},
      {"calibration gone", "Test JV-A", "Test JV-A", "Gone", false, true, false,
       {"info:" + std::string(kCalibrationUnavailableText)}, false},
      {"other printer", "Test JV-A", "Test JV-B", "Silk", false, true, false,
       {"info:" + std::string(kDifferentPrinterText)}, false},
      {"same record", "Test JV-A", "Test JV-A", "Silk", true, true, true, {}, false},
      {"replaced", "Test JV-A", "Test JV-A", "Silk", false, true, true, {ask}, true},
      {"kept", "Test JV-A", "Test JV-A", "Silk", false, false, true, {ask}, false},
      {"MS K record on an MS JP printer", "MS JP5-160.4C", "MS K2-160", "Silk", false, false, true, {ask}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten each case, so cfgBefore reads a fresh Silk file.
    WriteCalibration("Silk", CalibrationRecord("Silk"));
    FakeDriverHost host;
    host.answerYes = c.answerYes;
    PrinterDriver driver(host, options());
    ASSERT_TRUE(driver.Bind(test_driver::kFullPlugin, c.printer));
    ASSERT_TRUE(driver.SelectCalibration("Silk", false));
    host.events.clear();
    std::vector<std::uint8_t> cfgBefore = ReadCfg("Silk");

    std::string path = data_.str() + "/stored.cfg";
    // Removes the previous case's file, so the no-file case finds none.
    std::filesystem::remove(path);
    std::vector<std::uint8_t> stored(driver.record().begin(), driver.record().end());
    if (c.model != nullptr) {
      DevmodeView head(stored);
      head.setModelName(c.model);
      head.setCalibrationName(c.calibration);
      if (!c.sameAsCurrent) head.setFlags(0x10);  // printed with other settings
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    }
    EXPECT_EQ(driver.AdoptJobSettings(path), c.result);
    std::vector<std::string> messages;
    for (const std::string& event : host.events)
      if (event.rfind("info:", 0) == 0 || event.rfind("ask:", 0) == 0) messages.push_back(event);
    EXPECT_EQ(messages, c.messages);
    // The calibration's .cfg changes only when the answer replaced it.
    EXPECT_EQ(ReadCfg("Silk") != cfgBefore, c.replaced);
    if (c.replaced) {
      EXPECT_EQ(ReadCfg("Silk"), stored);
      EXPECT_EQ(std::vector<std::uint8_t>(driver.record().begin(), driver.record().end()), stored);
      EXPECT_EQ(host.of("changed"), std::vector<std::string>{"Silk+object"});
    }
  }
}

// A stored job record the plug-in cannot take must not replace a calibration's settings:
// the calibration would no longer load afterwards.
TEST_F(PrinterDriverTest, AStoredJobRecordThatDoesNotValidateLeavesTheCalibrationAlone) {
  struct Case {
    const char* name;
    std::size_t extraBytes;
    const char* variable;
    const char* value;
  };
  const Case cases[] = {
      {"longer than the plug-in's record", 8, nullptr, nullptr},
      {"refused by the plug-in", 0, "TESSARO_TEST_DRIVER_VALIDATE", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDriverHost host;
    // A yes answer is ready, so a rejection can only come from the record check.
    host.answerYes = true;
    auto driver = BoundWithSilk(host);
    const std::vector<std::uint8_t> cfgBefore = ReadCfg("Silk");
    const std::vector<std::uint8_t> recordBefore(driver->record().begin(), driver->record().end());

    std::vector<std::uint8_t> stored = recordBefore;
    // Padding of 0x5A bytes makes the first case 8 bytes longer than the plug-in's record.
    stored.resize(stored.size() + c.extraBytes, 0x5A);
    // The flag makes the record differ from the current one, so it would otherwise reach the
    // replace question.
    DevmodeView(stored).setFlags(0x10);
    const std::string path = data_.str() + "/stored.cfg";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    std::optional<ScopedEnv> env;
    if (c.variable != nullptr) env.emplace(c.variable, c.value);

    EXPECT_FALSE(driver->AdoptJobSettings(path));
    // Only the validation error appears; no question is asked.
    EXPECT_EQ(host.events, std::vector<std::string>{"error:" + std::string(kDevmodeNotValidatedText)});
    EXPECT_EQ(ReadCfg("Silk"), cfgBefore);
    EXPECT_EQ(std::vector<std::uint8_t>(driver->record().begin(), driver->record().end()), recordBefore);
  }
}

TEST_F(PrinterDriverTest, TheSettingsDialogStoresTheRecordAsItsCalibrationsCfg) {
  WriteCalibration("Velvet", CalibrationRecord("Velvet"));
  {
    SCOPED_TRACE("changed parameters");
    FakeDriverHost host;
    auto driver = BoundWithSilk(host);
    // With the scripted dialog flags at 8, the stored .cfg gets bit 8 set and a warning says the
    // parameters changed.
    ScopedEnv flags("TESSARO_TEST_DRIVER_DIALOG_FLAGS", "8");
    EXPECT_EQ(driver->EditSettings(), 1);
    EXPECT_EQ(host.events, std::vector<std::string>{"warning:" + std::string(kParametersChangedText)});
    EXPECT_EQ(ConstDevmodeView(ReadCfg("Silk")).flags() & 8, 8);
    auto dialog = log_.calls("SetDevmode");
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(dialog.back().args[2], "2");  // the calibration list
    EXPECT_EQ(dialog.back().args[3], "Silk|Velvet");
  }
  {
    SCOPED_TRACE("another calibration chosen");
    FakeDriverHost host;
    auto driver = BoundWithSilk(host);
    // Choosing Velvet in the dialog switches the current calibration and writes Velvet's file,
    // leaving Silk's as it was.
    ScopedEnv name("TESSARO_TEST_DRIVER_DIALOG_NAME", "Velvet");
    std::vector<std::uint8_t> silkBefore = ReadCfg("Silk");
    EXPECT_EQ(driver->EditSettings(), 1);
    EXPECT_EQ(driver->calibrationName(), "Velvet");
    EXPECT_EQ(ReadCfg("Silk"), silkBefore);
    EXPECT_EQ(ConstDevmodeView(ReadCfg("Velvet")).calibrationName(), "Velvet");
    EXPECT_EQ(host.events, std::vector<std::string>{"changed:Velvet+object"});
  }
  {
    SCOPED_TRACE("cancelled");
    FakeDriverHost host;
    auto driver = BoundWithSilk(host);
    ScopedEnv cancel("TESSARO_TEST_DRIVER_DIALOG_RESULT", "0");
    ScopedEnv flags("TESSARO_TEST_DRIVER_DIALOG_FLAGS", "8");
    std::vector<std::uint8_t> silkBefore = ReadCfg("Silk");
    // Cancelling returns 0 and writes nothing, even with flags scripted.
    EXPECT_EQ(driver->EditSettings(), 0);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(ReadCfg("Silk"), silkBefore);
  }
}

TEST_F(PrinterDriverTest, ANewRecordIsDefinedAsANewCalibrationInThePluginsDialog) {
  FakeDriverHost host;
  auto driver = BoundWithSilk(host);
  // Without the dialog a record of the bound model is made and SetDevmode is not called.
  std::optional<std::vector<std::uint8_t>> plain = driver->NewSettingsRecord(false);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(ConstDevmodeView(*plain).modelName(), "Test JV-A");
  EXPECT_TRUE(log_.calls("SetDevmode").empty());

  {
    ScopedEnv name("TESSARO_TEST_DRIVER_DIALOG_NAME", "Linen");
    ScopedEnv flags("TESSARO_TEST_DRIVER_DIALOG_FLAGS", "8");
    std::optional<std::vector<std::uint8_t>> made = driver->NewSettingsRecord(true);
    ASSERT_TRUE(made.has_value());
    ConstDevmodeView head(*made);
    EXPECT_EQ(head.calibrationName(), "Linen");
    // The dialog's flags are not kept in a new record.
    EXPECT_EQ(head.flags(), 0);
    auto dialog = log_.calls("SetDevmode");
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_EQ(dialog[0].args[0], "4");  // the dialog saw a new calibration...
    EXPECT_EQ(dialog[0].args[1], "");   // ...without a name
  }
  ScopedEnv cancel("TESSARO_TEST_DRIVER_DIALOG_RESULT", "0");
  // A cancelled dialog gives no record and leaves Silk current.
  EXPECT_FALSE(driver->NewSettingsRecord(true).has_value());
  EXPECT_EQ(driver->calibrationName(), "Silk");
}

TEST_F(PrinterDriverTest, OptionalExportsAreAnsweredWithTheirDefaultsWhenMissing) {
  struct Case {
    std::string_view plugin;
    const char* printer;
    bool optionalExports;
    int allCaps;
    int jobNameCap;
    const char* printingMode;
    double mediaWidth;
  };
  // The full plug-in answers itself; the required-only one gets caps 0x2 without the 0x4 bit, the
  // no-mode text and width 900, both giving length 3000.
  const Case cases[] = {
      {test_driver::kFullPlugin, "Test JV-A", true, 0x206, 0x4, "Test mode 720x720 dpi", 1600},
      {test_driver::kRequiredOnlyPlugin, "Test JV-C", false, 0x2, 0, "Print mode not available", 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    FakeDriverHost host;
    PrinterDriver driver(host, options());
    ASSERT_TRUE(driver.Bind(c.plugin, c.printer));
    EXPECT_EQ(driver.GetDevCaps(0xFFFF), c.allCaps);
    EXPECT_EQ(driver.GetDevCaps(0x2), 0x2);
    EXPECT_EQ(driver.GetDevCaps(0x4), c.jobNameCap);
    EXPECT_EQ(driver.HasPrintingMode(), c.optionalExports);
    EXPECT_EQ(driver.GetPrintingModeText(), c.printingMode);
    EXPECT_DOUBLE_EQ(driver.GetMediaWidth(), c.mediaWidth);
    EXPECT_DOUBLE_EQ(driver.GetMediaLength(), 3000);
    std::size_t portDialogs = log_.calls("IOPortSetup").size();
    driver.SetupPort();
    // IOPortSetup is called only when the plug-in exports it.
    EXPECT_EQ(log_.calls("IOPortSetup").size(), portDialogs + (c.optionalExports ? 1 : 0));
    EXPECT_EQ(driver.HasTestDraw(), c.optionalExports);
    EXPECT_EQ(driver.HasCleaning(), c.optionalExports);
    // Without ValidateDevmode every record of the right length is taken.
    WriteCalibration("Plain", CalibrationRecord("Plain", c.printer, driver.recordLength()));
    EXPECT_TRUE(driver.LoadJobSettings("Plain").has_value());
  }
}

// tundra_driver exports neither ValidateDevmode nor GetPrintingMode: with the real plug-in
// the binding shows no print mode and takes a stored record the plug-in could not print,
// which the plug-in itself refuses when a job starts with it.
TEST_F(PrinterDriverTest, TundraDriverRecordsAreTakenUnvalidatedAndShowNoPrintMode) {
  constexpr char kModel[] = "Mimaki JV5-160.4C";
  const std::filesystem::path plugin(TUNDRA_DRIVER_FILE);
  // The real plug-in is copied into the test plug-in folder, so Bind finds it by file name.
  std::filesystem::copy_file(plugin, std::filesystem::path(folder_.str()) / plugin.filename());
  FakeDriverHost host;
  PrinterDriver driver(host, options());
  ASSERT_TRUE(driver.Bind(plugin.filename().string(), kModel));
  EXPECT_FALSE(driver.HasPrintingMode());
  EXPECT_EQ(driver.GetPrintingModeText(), kPrintModeNotAvailableText);

  std::optional<std::vector<std::uint8_t>> record = driver.NewSettingsRecord(false);
  ASSERT_TRUE(record);
  DevmodeView head(*record);
  head.setCalibrationName("Odd");
  head.setModelGroup(99);
  (*record)[144] = 103;  // an older record version
  (*record)[152] = 6;    // an unknown dot size
  WriteCalibration("Odd", *record);
  // Selecting succeeds although the record's group is off.
  EXPECT_TRUE(driver.SelectCalibration("Odd", false));
  std::optional<std::vector<std::uint8_t>> job = driver.LoadJobSettings("Odd");
  ASSERT_TRUE(job);
  head.setModelGroup(25);  // refreshed from the model's default record
  // With the group refreshed the loaded record matches byte for byte, so nothing else in it was
  // refused or changed.
  EXPECT_EQ(*job, *record);
  EXPECT_TRUE(host.of("error").empty());

  // The length is still the binding's to check.
  WriteCalibration("Short", std::vector<std::uint8_t>(record->begin(), record->begin() + 200));
  // 200 bytes is shorter than the plug-in's record, so this one is refused with the validation
  // message.
  EXPECT_FALSE(driver.LoadJobSettings("Short"));
  EXPECT_EQ(host.of("error"), std::vector<std::string>{std::string(kDevmodeNotValidatedText)});
}

TEST_F(PrinterDriverTest, TheCurrentRecordIsWrittenWholeAsJobSettings) {
  FakeDriverHost host;
  auto driver = BoundWithSilk(host);
  std::string path = data_.str() + "/JOB.cfg";
  ASSERT_TRUE(driver->WriteJobSettings(path));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, std::vector<std::uint8_t>(driver->record().begin(), driver->record().end()));
  // A missing folder makes the write fail.
  EXPECT_FALSE(driver->WriteJobSettings(data_.str() + "/missing/JOB.cfg"));
}

TEST_F(PrinterDriverTest, LoggedInkUseComesWithTheHeadOrderOfTheJobsPlugin) {
  std::filesystem::create_directories(queuefiles::DoneFolder(data_.str()));
  // Appends one job log entry and writes that job's .cfg into the done folder, with three inks of
  // IDs 10, 11 and 12 and bytes 156 to 163 holding 7 down to 0.
  auto writeJob = [&](const std::string& job, const std::string& model, std::size_t length, float firstInk) {
    JobLogRecord logged;
    logged.jobName = job;
    logged.inkUse[0] = firstInk;
    logged.width = 100;
    logged.height = 200;
    ASSERT_TRUE(joblog::AppendJobLogRecord(joblog::JobLogPath(data_.str()), logged).ok());
    std::vector<std::uint8_t> record = CalibrationRecord("Silk", model, length);
    DevmodeView head(record);
    head.setChannelCount(3);
    for (std::size_t slot = 0; slot < 3; ++slot) head.setInkId(slot, static_cast<std::uint8_t>(10 + slot));
    for (std::size_t i = 0; i < 8; ++i) record[156 + i] = static_cast<std::uint8_t>(7 - i);  // full plug-in's order
    std::ofstream(*queuefiles::JobFilePath(data_.str(), job, "cfg", true), std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  };
  writeJob("JOB1", "Test JV-B", test_driver::kFullRecordLength, 1.5f);
  writeJob("JOB2", "Test JV-C", test_driver::kRequiredOnlyRecordLength, 2.5f);

  FakeDriverHost host;
  PrinterDriver driver(host, options());
  // The number counts back from the newest log entry, as the expectations show: 2 is JOB1 and 1 is
  // JOB2, so inks[0] belongs to JOB1.
  driver.ShowLoggedJobInk(2);
  driver.ShowLoggedJobInk(1);
  driver.ShowLoggedJobInk(3);  // no such job: nothing shown
  ASSERT_EQ(host.inks.size(), 2u);

  const LoggedJobInk& first = host.inks[0];
  EXPECT_EQ(first.inkCount, 3);
  EXPECT_FLOAT_EQ(first.inkUse[0], 1.5f);
  EXPECT_EQ(first.inkIds[2], 12);
  EXPECT_FLOAT_EQ(first.height, 200);
  std::array<std::uint8_t, 16> reversed = {7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15};
  // The full plug-in reads the first eight entries from bytes 156 to 163; entries 8 to 15 stay in
  // place.
  EXPECT_EQ(first.headOrder, reversed);

  const LoggedJobInk& second = host.inks[1];  // its plug-in has no GetHeadsOrderFromDM
  EXPECT_FLOAT_EQ(second.inkUse[0], 2.5f);
  std::array<std::uint8_t, 16> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Without the export the order is the identity.
  EXPECT_EQ(second.headOrder, identity);
}

TEST_F(PrinterDriverTest, FindsThePluginThatNamesAModel) {
  EXPECT_EQ(FindDriverFile("Test JV-A", folder_.str()), std::string(test_driver::kFullPlugin));
  EXPECT_EQ(FindDriverFile("Test JV-C", folder_.str()), std::string(test_driver::kRequiredOnlyPlugin));
  // The first plug-in by name that lists it, whatever exports it has.
  EXPECT_EQ(FindDriverFile("Test Shared", folder_.str()), std::string(test_driver::kIncompletePlugin));
  // Model names must match with their case.
  EXPECT_EQ(FindDriverFile("test jv-a", folder_.str()), std::nullopt);
}

}  // namespace
