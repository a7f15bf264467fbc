// The general settings and WEB service dialogs offscreen over a real web service: Start
// with the service's port taken by another program, OK through the fields, Cancel in the
// customer list opened from General settings. Screenshots of both dialogs are kept.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <memory>
#include <string>

#include "app/customers/customer_list_dialog.h"
#include "app/dialogs/general_settings_dialog.h"
#include "app/dialogs/http_service_dialog.h"
#include "app/web/http_service.h"
#include "layout/layout_view.h"
#include "platform/net/tcp_socket.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/widget_testing.h"

namespace {

namespace fs = std::filesystem;

// Settings store keys: Settings holds the general fields and CostWarning; MainFrame holds the web
// service autostart flag.
constexpr const char* kSettings = "SOFTWARE\\QVR\\Tessaro II\\Settings";
constexpr const char* kMainFrame = "SOFTWARE\\QVR\\Tessaro II\\MainFrame";

class SettingsDialogsTest : public testing::Test {
 protected:
  // A Qt application must exist before any dialog is built.
  void SetUp() override {
    qt_test::EnsureApplication();
    page_.PageWidth = 1600;
  }

  // A service on a port another program holds: every Start fails to bind.
  std::unique_ptr<web::HttpService> ServiceOnTakenPort() {
    // Port 0 lets the system choose a free port. The listener is kept open in taken_, so the
    // service's own bind on that port fails.
    auto taken = platform::net::TcpListener::Listen(0);
    EXPECT_TRUE(taken) << taken.error();
    taken_ = std::move(*taken);
    web::HttpServiceOptions options;
    options.port = taken_->port();
    return std::make_unique<web::HttpService>(
        options, web::JobListSiteOptions{data_.str(), data_.str(), data_.str(), settings_, {}});
  }

  // Waits until the service itself says why it does not listen.
  static bool WaitForBindError(const web::HttpService& service) {
    // Polls until Status returns false with the bind error text, so the service has finished its
    // failed start before a panel tick reads it.
    return test_support::WaitFor([&] {
      std::string text;
      return !service.Status(text) && text == "Error 2: bind failed";
    });
  }

  test_support::ScratchFolder data_;
  test_support::ScratchFolder settingsFolder_;
  // The store is rooted in a scratch folder, with separate user and machine parts.
  platform::SettingsStore settings_{settingsFolder_.path() / "user", settingsFolder_.path() / "machine"};
  LayoutView page_;
  std::unique_ptr<platform::net::TcpListener> taken_;
};

// After the same bind failure, the General settings panel still shows "starting ...", with Start
// enabled and Stop disabled. The WEB service dialog's panel shows the service's error and enables
// both buttons.
TEST_F(SettingsDialogsTest, StartWithThePortTakenShowsTheErrorOnlyInTheWebServiceDialog) {
  std::unique_ptr<web::HttpService> service = ServiceOnTakenPort();
  WebServiceControl control(*service);

  GeneralSettingsDialog general(page_, 0, 1600, settings_, control, [] {});
  general.show();
  HttpServicePanel& generalPanel = *general.servicePanel();
  EXPECT_EQ(generalPanel.statusLabel()->text(), "HTTP Service disabled!");
  generalPanel.startButton()->click();
  EXPECT_EQ(generalPanel.statusLabel()->text(), "HTTP Service starting ...");
  ASSERT_TRUE(WaitForBindError(*service));
  // tick makes the panel reread the service status; the label does not change on its own.
  generalPanel.tick();
  EXPECT_EQ(generalPanel.statusLabel()->text(), "HTTP Service starting ...");
  EXPECT_TRUE(generalPanel.startButton()->isEnabled());
  EXPECT_FALSE(generalPanel.stopButton()->isEnabled());
  EXPECT_TRUE(general.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "general-settings.png").string())));

  HttpServiceDialog web(control, settings_);
  web.show();
  HttpServicePanel& webPanel = *web.panel();
  webPanel.startButton()->click();
  EXPECT_EQ(webPanel.statusLabel()->text(), "HTTP Service starting ...");
  ASSERT_TRUE(WaitForBindError(*service));
  webPanel.tick();
  EXPECT_EQ(webPanel.statusLabel()->text(), "Error 2: bind failed");
  EXPECT_TRUE(webPanel.startButton()->isEnabled() && webPanel.stopButton()->isEnabled());

  // The autostart box is written at once, though the dialog is then closed without OK.
  webPanel.autostartBox()->click();
  EXPECT_EQ(settings_.readDword(kMainFrame, "HTTP_service_autostart"), 1u);
  EXPECT_TRUE(web.grab().save(QString::fromStdString((widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "web-service.png").string())));
  web.reject();
  general.reject();
  EXPECT_FALSE(settings_.readDword(kSettings, "CostWarning"));
}

TEST_F(SettingsDialogsTest, OkStoresTheFieldsAndCancelInTheCustomerListKeepsTheCustomer) {
  ASSERT_TRUE(settings_.setString(kSettings, "Customer_LastSelection", "Rossi SpA").ok());
  std::unique_ptr<web::HttpService> service = ServiceOnTakenPort();
  WebServiceControl control(*service);
  GeneralSettingsDialog* shown = nullptr;
  // The last argument runs when Customer selection is clicked; shown is set after construction so
  // the list opens over this dialog.
  GeneralSettingsDialog dialog(page_, 0, 1600, settings_, control,
                               [&] { CustomerListDialog::Ask(data_.str(), settings_, shown); });
  shown = &dialog;
  dialog.show();
  auto* customer = dialog.findChild<QLabel*>("customerText");
  EXPECT_EQ(customer->text(), "Current customer: Rossi SpA");

  QString listTitle;
  // Registers a handler for the next modal window; it records the title and presses Cancel, so the
  // stored customer stays "Rossi SpA".
  widget_testing::AnswerNextModal([&](QWidget* modal) {
    listTitle = modal->windowTitle();
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  dialog.findChild<QPushButton*>("customerSelection")->click();
  EXPECT_EQ(listTitle, "Customer");
  EXPECT_EQ(customer->text(), "Current customer: Rossi SpA");

  // A width of 5000 is entered, yet after OK the page width stays 1600. The cost warning is stored
  // as 12.5 × 1000 = 12500.
  dialog.findChild<QSpinBox*>("printingWidth")->setValue(5000);
  dialog.findChild<QDoubleSpinBox*>("costWarning")->setValue(12.5);
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(page_.PageWidth, 1600);
  EXPECT_EQ(settings_.readDword(kSettings, "CostWarning"), 12500u);
  EXPECT_EQ(settings_.readString(kSettings, "Customer_LastSelection"), "Rossi SpA");
}

}  // namespace
