// The workstation as Tessaro starts it, except that it enters the images printing mode
// itself as soon as its window shows, as the operator does with the command (choosing
// the first calibration when none is), and then tells on its standard output whether it
// is in the mode. The end-signal test drives it from outside.

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_frame/main_frame.h"
#include "app/main_frame/workstation_window.h"
#include "app/startup/workstation_startup.h"
#include "app/tray/tray_restore.h"
#include "layout/layout_command_state.h"

namespace {

void EnterTheModeOnceTheWindowShows() {
  auto* look = new QTimer(QCoreApplication::instance());
  QObject::connect(look, &QTimer::timeout, [look] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* frame = qobject_cast<MainFrame*>(widget);
      if (frame == nullptr || !frame->isVisible()) continue;
      look->stop();
      if (frame->calibrationChooser()->currentIndex() < 0) frame->calibrationChooser()->setCurrentIndex(0);
      frame->RunCommand(command_ids::kImagesPrintingMode);
      std::fputs(frame->trayMode().active() ? "in images printing mode\n" : "not in images printing mode\n", stdout);
      std::fflush(stdout);
      return;
    }
  });
  look->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(EnterTheModeOnceTheWindowShows)

int main(int argc, char** argv) {
  WorkstationStartupOptions options;
  options.openWindow = RunWorkstationWindow;
  return TessaroMain(std::vector<std::string>(argv, argv + argc), options);
}
