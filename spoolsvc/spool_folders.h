#pragma once
// Where the spool command service finds what it serves: the sibling product's spool and
// gamut folders and list files under the common data folder, its print program, the
// workstation it queues layouts with, and the folder for received layouts.

#include <string>

namespace spoolsvc {

struct SpoolFolders {
  std::string spool;         // <common>/Corvane/spool: the .spl files
  std::string gamutRoot;     // <common>/Corvane/gamut: one folder of gamut files per printer
  std::string printerList;   // <common>/Corvane/PrinterList
  std::string scannerList;   // <common>/Corvane/ScannerList
  std::string printProgram;  // the sibling product's plotrund
  std::string workstation;   // this system's Tessaro, which queues a layout with -add
  std::string temporary;     // received layouts wait here while the workstation reads them

  // The folders as the system resolves them: <common> is the data folder's parent,
  // plotrund lies in the folder the sibling product registered, Tessaro in the program
  // folder.
  static SpoolFolders FromSystem();
  // Everything below one root folder (tests): <root>/Corvane/..., <root>/bin/plotrund,
  // <root>/bin/Tessaro, <root>/tmp.
  static SpoolFolders Below(const std::string& root);
};

}  // namespace spoolsvc
