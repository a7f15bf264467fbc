// The general settings and WEB service dialogs' rules without widgets: what OK stores
// (the printing width held to 100 mm .. the media width, the cost warning x 1000), the
// customer text and the customer list's hand-back, the boxes that write at once, and the
// service state each dialog shows as the service starts, fails, listens and stops.

#include "app/dialogs/general_settings_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/http_service_logic.h"
#include "layout/layout_view.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr const char* kSettingsKey = "SOFTWARE\\QVR\\Tessaro II\\Settings";
constexpr const char* kMainFrame = "SOFTWARE\\QVR\\Tessaro II\\MainFrame";

// A service whose answers the test sets.
class ScriptedService : public HttpServiceControl {
 public:
  // Status fills in text and reports listening, so each step sets both fields before acting.
  // starts and stops count the calls from every dialog sharing this service.
  bool listening = false;
  std::string text;
  int starts = 0, stops = 0;
  void Start() override { ++starts; }
  void Stop() override { ++stops; }
  bool Status(std::string& status) const override {
    status = text;
    return listening;
  }
};

class GeneralSettingsTest : public testing::Test {
 protected:
  // Opens the dialog with unit 2 and the given media width. Open reads the page and the settings
  // into values().
  GeneralSettingsLogic Opened(double mediaWidth = 1600) {
    GeneralSettingsLogic logic(page_, 2, mediaWidth, settings_, service_);
    logic.Open();
    return logic;
  }

  test_support::ScratchFolder settingsFolder_;
  // Built from settingsFolder_'s path, so settingsFolder_ must stay declared first.
  platform::SettingsStore settings_{settingsFolder_.path() / "user", settingsFolder_.path() / "machine"};
  ScriptedService service_;
  LayoutView page_;
};

TEST_F(GeneralSettingsTest, OpensWithThePageTheUnitAndTheSettings) {
  page_.PageWidth = 1234.7;
  page_.BottomSpace = 20.9;
  page_.RepeatPadding = 1;
  ASSERT_TRUE(settings_.setDword(kSettingsKey, "InkPrice", 90).ok());
  ASSERT_TRUE(settings_.setDword(kSettingsKey, "CostWarning", 12500).ok());
  ASSERT_TRUE(settings_.setDword(kSettingsKey, "Customer_AskEveryPrinting", 1).ok());
  ASSERT_TRUE(settings_.setDword(kMainFrame, "HTTP_service_autostart", 1).ok());
  GeneralSettingsLogic logic = Opened();
  const GeneralSettingsValues& values = logic.values();
  // Page values are cut, not rounded: 1234.7 shows as 1234 and 20.9 as 20.
  EXPECT_EQ(values.printingWidth, 1234);
  EXPECT_EQ(values.spaceAfterPrinting, 20);
  EXPECT_TRUE(values.askRepeatPadding);
  EXPECT_EQ(values.unit, 2);
  EXPECT_EQ(values.inkPrice, 90);
  // The cost warning is stored in thousandths, so 12500 shows as 12.5.
  EXPECT_DOUBLE_EQ(values.costWarning, 12.5);
  EXPECT_TRUE(values.askEveryPrinting);
  EXPECT_TRUE(logic.service().autostart());
  // The scripted service is not listening, so the disabled text is shown.
  EXPECT_EQ(logic.service().shownText(), "HTTP Service disabled!");
}

TEST_F(GeneralSettingsTest, OkHoldsThePrintingWidthToTheMediaAndAtLeast100) {
  struct Case {
    int typed;
    double media;
    double stored;
  };
  // Typed 5000 on media 1600 is cut to 1600, and 50 is raised to 100, while 100 and 101 stay as
  // typed. On media 64, the floor of 100 wins over the media width.
  for (const Case& c : {Case{5000, 1600, 1600}, Case{50, 1600, 100}, Case{100, 1600, 100}, Case{101, 1600, 101},
                        Case{1200, 1600, 1200}, Case{300, 64, 100}}) {
    GeneralSettingsLogic logic = Opened(c.media);
    logic.values().printingWidth = c.typed;
    ASSERT_TRUE(logic.OnOK().ok());
    EXPECT_EQ(page_.PageWidth, c.stored) << c.typed << " on " << c.media;
  }
}

TEST_F(GeneralSettingsTest, OkStoresThePageValuesTheUnitAndTheCosts) {
  struct Case {
    double typed;
    std::uint32_t stored;
  };
  // 2.3 x 1000 is 2299.99... in binary: cut to an integer it would be stored as 2299.
  for (const Case& c : {Case{12.5, 12500}, Case{2.3, 2300}, Case{0, 0}, Case{0.001, 1}}) {
    GeneralSettingsLogic logic = Opened();
    GeneralSettingsValues& values = logic.values();
    // 0.001 x 1000 rounds to 1, so even the smallest step survives the store.
    values.costWarning = c.typed;
    values.inkPrice = 75;
    values.spaceAfterPrinting = 30;
    values.unit = 3;
    values.askRepeatPadding = true;
    ASSERT_TRUE(logic.OnOK().ok());
    EXPECT_EQ(settings_.readDword(kSettingsKey, "CostWarning"), c.stored) << c.typed;
    // Reopening divides by 1000 again, so the value shown is the stored one, not the typed one.
    EXPECT_DOUBLE_EQ(Opened().values().costWarning, c.stored / 1000.0) << "shown again";
    EXPECT_EQ(settings_.readDword(kSettingsKey, "InkPrice"), 75u);
    EXPECT_EQ(page_.BottomSpace, 30);
    EXPECT_EQ(page_.RepeatPadding, 1);
    EXPECT_EQ(logic.unit(), 3);
  }
}

TEST_F(GeneralSettingsTest, CustomerTextAndTheCustomerListsHandBack) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // _None_ names no customer. An empty name still gets the prefix, with nothing after it.
  for (const Case& c : {Case{"_None_", "No customer selected"}, Case{"", "Current customer: "},
                        Case{"Rossi SpA", "Current customer: Rossi SpA"}}) {
    ASSERT_TRUE(settings_.setString(kSettingsKey, "Customer_LastSelection", c.stored).ok());
    EXPECT_EQ(Opened().customerText(), c.shown) << c.stored;
  }

  ASSERT_TRUE(settings_.setString(kSettingsKey, "Customer_LastSelection", "Rossi SpA").ok());
  GeneralSettingsLogic logic = Opened();
  // Cancel in the customer list stores nothing: the customer stays.
  logic.CustomerListClosed();
  EXPECT_EQ(logic.customerName(), "Rossi SpA");
  // OK there stores its choice and its ask box; OK here keeps both.
  logic.values().askEveryPrinting = false;
  // These writes match what the customer list stores on OK. CustomerListClosed rereads both,
  // replacing the false set above.
  ASSERT_TRUE(settings_.setString(kSettingsKey, "Customer_LastSelection", "Bianchi").ok());
  ASSERT_TRUE(settings_.setDword(kSettingsKey, "Customer_AskEveryPrinting", 1).ok());
  logic.CustomerListClosed();
  EXPECT_EQ(logic.customerText(), "Current customer: Bianchi");
  EXPECT_TRUE(logic.values().askEveryPrinting);
  // OK writes the values it holds, which now carry what CustomerListClosed read back.
  ASSERT_TRUE(logic.OnOK().ok());
  EXPECT_EQ(settings_.readString(kSettingsKey, "Customer_LastSelection"), "Bianchi");
  EXPECT_EQ(settings_.readDword(kSettingsKey, "Customer_AskEveryPrinting"), 1u);
}

TEST_F(GeneralSettingsTest, TheRepeatPaddingAndAutostartBoxesWriteAtOnce) {
  GeneralSettingsLogic logic = Opened();
  // These two boxes write through immediately, without OnOK.
  ASSERT_TRUE(logic.SetAskRepeatPadding(true).ok());
  EXPECT_EQ(page_.RepeatPadding, 1);
  EXPECT_EQ(settings_.readDword(kSettingsKey, "RepeatPadding"), 1u);
  ASSERT_TRUE(logic.service().SetAutostart(true).ok());
  EXPECT_EQ(settings_.readDword(kMainFrame, "HTTP_service_autostart"), 1u);
  // Nothing else was stored: the dialog was not closed with OK.
  EXPECT_FALSE(settings_.readDword(kSettingsKey, "InkPrice"));
  ASSERT_TRUE(logic.service().SetAutostart(false).ok());
  EXPECT_EQ(settings_.readDword(kMainFrame, "HTTP_service_autostart"), 0u);
}

TEST_F(GeneralSettingsTest, EachDialogShowsTheServiceStateByItsOwnRule) {
  // One step: what the service answers, what is done, then the text shown, whether the
  // icon is lit and the Start and Stop buttons' states, for General settings and WEB service.
  struct Step {
    const char* what;
    bool listening;
    const char* status;
    // kTick polls the service, while kStart and kStop press the buttons. Each step is applied to
    // both dialogs in turn.
    enum { kTick, kStart, kStop } action;
    const char* general;
    const char* generalButtons;  // Start, Stop: E enabled, - disabled
    const char* web;
  };
  // General settings keeps showing "starting ..." while the service answers an error and does not
  // listen. The WEB service dialog shows the error text from the next tick on.
  const Step steps[] = {
      {"the port is taken", false, "Error 2: bind failed", Step::kStart, "HTTP Service starting ...", "E-",
       "HTTP Service starting ..."},
      {"next tick", false, "Error 2: bind failed", Step::kTick, "HTTP Service starting ...", "E-",
       "Error 2: bind failed"},
      {"started", true, "", Step::kTick, "HTTP Service activated.", "-E", "HTTP Service activated."},
      {"still listening", true, "", Step::kTick, "HTTP Service activated.", "-E", "HTTP Service activated."},
      {"stop pressed", true, "", Step::kStop, "HTTP Service stopping ...", "-E", "HTTP Service stopping ..."},
      {"stopped", false, "", Step::kTick, "HTTP Service disabled!", "E-", "HTTP Service disabled!"},
  };
  HttpServiceControls general(ServiceDialog::kGeneralSettings, service_, settings_);
  HttpServiceLogic web(service_, settings_);
  general.Open();
  web.controls().Open();
  for (const Step& step : steps) {
    // Both dialogs share service_, so the answer set here is what each of them reads during this
    // step.
    service_.listening = step.listening;
    service_.text = step.status;
    for (HttpServiceControls* controls : {&general, &web.controls()}) {
      switch (step.action) {
        case Step::kTick: controls->Tick(); break;
        case Step::kStart: controls->Start(); break;
        case Step::kStop: controls->Stop(); break;
      }
    }
    EXPECT_EQ(general.shownText(), step.general) << step.what;
    EXPECT_EQ(web.controls().shownText(), step.web) << step.what;
    const std::string buttons = std::string(general.startEnabled() ? "E" : "-") + (general.stopEnabled() ? "E" : "-");
    EXPECT_EQ(buttons, step.generalButtons) << step.what;
    // The WEB service dialog leaves both buttons enabled in every step. Only General settings
    // switches them.
    EXPECT_TRUE(web.controls().startEnabled() && web.controls().stopEnabled()) << step.what;
    // The icon follows only whether the service listens, not the text. It is still lit while
    // "stopping ..." is shown.
    EXPECT_EQ(general.iconListening(), step.listening) << step.what;
  }
  // One start step and one stop step, each applied to both dialogs, give two calls of each.
  EXPECT_EQ(service_.starts, 2);
  EXPECT_EQ(service_.stops, 2);
}

}  // namespace
