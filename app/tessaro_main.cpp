// The operator workstation: its window, or with "-add" the queueing of a layout without
// one (see app/startup/workstation_startup.h).

#include <string>
#include <vector>

#include "app/dialogs/calibration_import_dialog.h"
#include "app/main_frame/workstation_window.h"
#include "app/startup/workstation_startup.h"
#include "platform/file_size_limit.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeLimitSignal();
  std::vector<std::string> arguments(argv, argv + argc);
  WorkstationStartupOptions options;
  options.openWindow = RunWorkstationWindow;
  options.importArchive = RunCalibrationArchiveImport;
  options.showAlreadyRunning = ShowAlreadyRunning;
  return TessaroMain(arguments, options);
}
