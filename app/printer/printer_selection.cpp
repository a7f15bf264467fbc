/*
 * Builds the printer choice list and drives the selection dialog. Each plug-in of the program
 * folder is opened and its model names are read. setSelection turns an out-of-range index into no
 * selection. accept binds the chosen entry through PrinterDriver, runs the port set-up only after
 * a successful bind, then calls the change callback.
 */
#include "app/printer/printer_selection.h"

#include <algorithm>

#include "foundation/log/debug_log.h"
#include "foundation/records/driver_devmode.h"
#include "platform/paths.h"

std::vector<PrinterChoiceEntry> ListPrinterChoices(const std::string& programFolder) {
  std::vector<PrinterChoiceEntry> entries;
  for (const std::string& file : driverplugin::ListDriverFiles(programFolder)) {
    auto library = driverplugin::DriverLibrary::open(platform::joinPath(programFolder, file));
    if (!library.ok()) continue;
    std::optional<std::vector<std::string>> names = driverplugin::ReadModelNames(*library);
    if (!names) continue;
    // The names point into the library: they are copied before it is released.
    for (std::string& name : *names) {
      // A name must be shorter than the settings record's model name field, so a name of exactly
      // its width is left out too.
      if (name.size() >= devmode::kModelNameWidth) {
        LogPrintf("Printer model '%s' of %s left out: the name is too long\n", name.c_str(), file.c_str());
        continue;
      }
      entries.push_back({std::move(name), file});
    }
  }
  // Being stable, the sort keeps entries with equal names in the order the plug-ins were listed.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PrinterChoiceEntry& a, const PrinterChoiceEntry& b) { return a.modelName < b.modelName; });
  return entries;
}

PrinterListDialogLogic::PrinterListDialogLogic(PrinterDriver& driver, std::vector<PrinterChoiceEntry> entries,
                                               std::function<void()> printerChanged)
    : driver_(driver), entries_(std::move(entries)), printerChanged_(std::move(printerChanged)) {}

std::vector<std::string> PrinterListDialogLogic::itemTexts() const {
  std::vector<std::string> texts;
  for (const PrinterChoiceEntry& entry : entries_) texts.push_back(entry.modelName);
  return texts;
}

void PrinterListDialogLogic::setSelection(int index) {
  // With 3 entries, an index of 3 or of -5 becomes -1. This keeps accept from reading outside
  // entries_.
  selection_ = index >= 0 && static_cast<std::size_t>(index) < entries_.size() ? index : -1;
}

bool PrinterListDialogLogic::accept() {
  if (!okEnabled()) return false;
  const PrinterChoiceEntry& chosen = entries_[static_cast<std::size_t>(selection_)];
  if (driver_.Bind(chosen.driverFile, chosen.modelName)) driver_.SetupPort();
  // The callback also runs after a refused binding.
  if (printerChanged_) printerChanged_();
  return true;
}
