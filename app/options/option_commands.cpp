/*
 * Dispatches the workstation's option commands to the option helpers and dialogs. Run handles the
 * two dialog pairs itself and passes every other id to RunOptionSwitch. Each dialog method reads
 * the current settings from the page, runs its modal dialog and, on OK, stores the values and
 * calls pageChanged_. The head band dialog works through a HeadBandLogic that can change the page
 * while it is open, so that method ends in Ok or Cancel and recalculates the zoom either way. The
 * text objects dialog is modeless and held in a QPointer, which reads null once the dialog object
 * is destroyed, so ShowTextObjectDialog can open it again.
 */
#include "app/options/option_commands.h"

#include "app/options/chip_options_dialog.h"
#include "app/options/head_band_dialog.h"
#include "app/options/remarks_dialog.h"
#include "app/options/spacing_dialogs.h"
#include "app/startup/editions.h"
#include "app/startup/workstation_app.h"
#include "app/text_objects/text_object_dialog.h"
#include "calibration/object/klt_class.h"
#include "layout/layout_object.h"
#include "layout/layout_view.h"

OptionCommands::OptionCommands(WorkstationApp& app, QWidget* window, std::function<void()> pageChanged)
    : app_(app), window_(window), pageChanged_(std::move(pageChanged)) {}

// QPointer does not own the dialog; deleting through data() does nothing when the dialog is
// already gone.
OptionCommands::~OptionCommands() { delete textDialog_.data(); }

TextObjectDialog* OptionCommands::textObjectDialog() const { return textDialog_.data(); }

bool OptionCommands::Handles(int commandId) {
  using namespace option_command;
  // Handles looks at the id only. Run covers just the chip, remark and mirror ids, so the four
  // further ids go through their own methods.
  return IsOptionCommand(commandId) || commandId == kPrintHeadBand || commandId == kAutoPlaceSetup ||
         commandId == kMultipleCopies || commandId == kEditTextObject;
}

OptionItemState OptionCommands::State(int commandId) const {
  using namespace option_command;
  const LayoutView& page = app_.page();
  switch (commandId) {
    // The head band item is checked from the page's kPageBands bit, whatever is selected.
    case kPrintHeadBand: return {true, (page.Options & object_options::kPageBands) != 0};
    case kAutoPlaceSetup: return {true, false};
    case kMultipleCopies: return {page.SelectedObject() != nullptr, false};
    // The text objects item needs a calibration on the driver.
    case kEditTextObject: return {app_.driver().HasCalibration(), false};
    default: return OptionCommandState(page, commandId);
  }
}

bool OptionCommands::Run(int commandId) {
  using namespace option_command;
  switch (commandId) {
    case kChipProperties:
    case kPrintColorChips: ChipProperties(); return true;
    case kPrintRemarks:
    case kRemarksText: Remarks(); return true;
    default: break;
  }
  // Only switch commands reach this point, and pageChanged_ runs only when RunOptionSwitch took
  // the id.
  if (!RunOptionSwitch(app_.page(), commandId, app_.edition())) return false;
  pageChanged_();
  return true;
}

void OptionCommands::ChipProperties() {
  ChipOptionsDialog dialog(ReadChipSettings(app_.page()), window_);
  // On Cancel nothing is stored and pageChanged_ is not called.
  if (dialog.exec() != QDialog::Accepted) return;
  StoreChipSettings(app_.page(), dialog.settings(), app_.edition());
  pageChanged_();
}

void OptionCommands::Remarks() {
  const KLT_CLASS* calibration = app_.driver().calibration();
  // "$S" takes the transparent setting only when a calibration is loaded and has at least one
  // transparent channel.
  const bool transparency = calibration != nullptr && calibration->transparentChannelCount > 0;
  RemarksDialog dialog(ReadRemarkSettings(app_.page()), app_.driver().HasPrintingMode(), transparency, window_);
  if (dialog.exec() != QDialog::Accepted) return;
  RemarkSettings settings = dialog.settings();
  // The warning is shown before the store, and the store then goes ahead with the replaced text.
  if (ReplaceCommas(settings)) app_.windows().showWarning(kCommaMessage);
  StoreRemarkSettings(app_.page(), settings, app_.edition());
  pageChanged_();
}

void OptionCommands::HeadBand() {
  HeadBandLogic logic(app_.page());
  HeadBandDialog dialog(logic, window_);
  // Either branch leaves the page width settled, so the zoom is recalculated and pageChanged_ runs
  // even after Cancel.
  if (dialog.exec() == QDialog::Accepted) {
    logic.Ok(dialog.settings(), app_.edition());
  } else {
    logic.Cancel();
  }
  app_.page().RecalcZoom();
  pageChanged_();
}

void OptionCommands::AutoPlaceSetup() {
  AutoPlaceDialog dialog(ReadAutoPlaceSpacing(app_.page()), window_);
  if (dialog.exec() != QDialog::Accepted) return;
  // No pageChanged_ call follows this store.
  StoreAutoPlaceSpacing(app_.page(), dialog.spacing());
}

void OptionCommands::MultipleCopies() {
  LayoutView& page = app_.page();
  // The check comes before the dialog, so nothing is shown when the current object cannot be
  // copied.
  if (!CanCopyCurrentObject(page)) return;
  MultipleCopiesDialog dialog(ReadCopyGrid(page), window_);
  if (dialog.exec() != QDialog::Accepted) return;
  // The spacing is stored even when the next step makes no copy.
  StoreCopySpacing(page, dialog.grid());
  // When CopyIntoGrid returns 0, the image loader is not woken and pageChanged_ is not called.
  if (CopyIntoGrid(page, dialog.grid().columns, dialog.grid().rows, app_.edition()) == 0) return;
  app_.WakeImageLoader();
  pageChanged_();
}

text_measure::Measurer* OptionCommands::measurer() {
  platform::Result<text_measure::Measurer*> font = app_.TextMeasurer();
  // The error is shown here, so callers only test for null.
  if (!font) {
    app_.windows().showError(font.error());
    return nullptr;
  }
  return *font;
}

void OptionCommands::ShowTextObjectDialog() {
  // Nothing happens outside the standard edition or while a dialog is open; EditTextObject then
  // reuses the open one.
  if (app_.edition() != kEditionStandard || textDialog_ != nullptr) return;
  text_measure::Measurer* font = measurer();
  if (font == nullptr) return;
  // pageChanged_ is passed on so that edits made in the modeless dialog report page changes
  // themselves.
  textDialog_ = new TextObjectDialog(app_.page(), *font, app_.edition(), pageChanged_, window_);
  textDialog_->show();
}

void OptionCommands::EditTextObject(LayoutObject& object) {
  ShowTextObjectDialog();
  // Null here means another edition or no font, and the object is not edited.
  if (textDialog_ == nullptr) return;
  textDialog_->EditTextObject(object);
  textDialog_->raise();
  textDialog_->activateWindow();
}
