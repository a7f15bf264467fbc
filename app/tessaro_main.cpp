// The operator workstation. For now it runs its command line only: "-add" queues a layout
// for the print server (see app/startup/workstation_startup.h).

#include <string>
#include <vector>

#include "app/startup/workstation_startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  return TessaroMain(arguments);
}
