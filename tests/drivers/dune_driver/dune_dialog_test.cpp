// dune_driver's port dialog as a widget, offscreen, kept as a screenshot test artefact.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "drivers/dune_driver/dune_dialogs.h"
#include "tests/app/qt_test_application.h"
#include "tests/support/widget_testing.h"

// Fontconfig keeps caches for the life of the process once a window shows text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

TEST(DuneDialog, PortSetupEditsTheHost) {
  qt_test::EnsureApplication();
  dune::HostSetupDialog dialog("192.168.1.40");
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Port setup");
  auto* host = dialog.findChild<QLineEdit*>("host");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->text(), "192.168.1.40");
  const std::filesystem::path shot =
      widget_testing::ArtefactFolder(TESSARO_TEST_ARTEFACTS_DIR) / "dune-port-setup.png";
  EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string()))) << shot;

  const QString tooLong(80, 'z');
  host->setText(tooLong);
  emit host->textEdited(tooLong);
  EXPECT_EQ(host->text().size(), 63);
  EXPECT_EQ(dialog.host(), std::string(63, 'z'));
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
