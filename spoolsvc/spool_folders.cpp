/*
 * Builds the folder set of the spool service in one of two ways: from the folders the system
 * resolves, or all below one root. Both use UnderCommon for the sibling product's data paths.
 */
#include "spoolsvc/spool_folders.h"

#include "foundation/system/system_folders.h"

namespace spoolsvc {
namespace {

constexpr char kSiblingProduct[] = "Corvane";

// The common folder is used as given, and every data path sits in a folder named after the sibling
// product.
SpoolFolders UnderCommon(const std::string& common) {
  const std::string product = common + "/" + kSiblingProduct;
  SpoolFolders folders;
  folders.spool = product + "/spool";
  folders.gamutRoot = product + "/gamut";
  folders.printerList = product + "/PrinterList";
  folders.scannerList = product + "/ScannerList";
  return folders;
}

}  // namespace

SpoolFolders SpoolFolders::FromSystem() {
  SpoolFolders folders = UnderCommon(GetSystemFolder(kCommonAppDataFolderKind));
  // The print program comes from the folder the sibling product registered, not from the common
  // data folder.
  folders.printProgram = GetComponentFolder(kSiblingProduct) + "/plotrund";
  folders.workstation = GetSystemFolder(kProgramFolderKind) + "/Tessaro";
  folders.temporary = GetSystemFolder(kTemporaryFolderKind);
  return folders;
}

SpoolFolders SpoolFolders::Below(const std::string& root) {
  SpoolFolders folders = UnderCommon(root);
  folders.printProgram = root + "/bin/plotrund";
  folders.workstation = root + "/bin/Tessaro";
  // The temporary folder lies below the root too, so the received layouts stay inside it.
  folders.temporary = root + "/tmp";
  return folders;
}

}  // namespace spoolsvc
