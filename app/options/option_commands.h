#pragma once
// The workstation's option commands: the colour chip and remark switches and dialogs of
// image objects (Options menu and an image's context menu), the mirror switch, the head
// band, the auto-place spacing, the grid of copies, and the one text objects dialog,
// which a double click on a text object opens in update mode. The rules are the plain
// ones of app/options and app/text_objects; here the dialogs are run and the page told.
// User-interface thread only.

#include <QPointer>

#include <functional>
#include <memory>

#include "app/options/option_bits.h"

class LayoutObject;
class QWidget;
class TextObjectDialog;
class WorkstationApp;

namespace text_measure {
class Measurer;
}

// Ids of the further option commands.
namespace option_command {
inline constexpr int kPrintHeadBand = 32854;
inline constexpr int kAutoPlaceSetup = 32805;
inline constexpr int kMultipleCopies = 32931;
inline constexpr int kEditTextObject = 32900;
}  // namespace option_command

class OptionCommands {
 public:
  // The application and the window outlive the commands; pageChanged runs after a command
  // changed the page (objects, defaults or width).
  OptionCommands(WorkstationApp& app, QWidget* window, std::function<void()> pageChanged);
  ~OptionCommands();

  // The twelve chip, remark and mirror commands and the four further ones above.
  static bool Handles(int commandId);
  // One of the twelve chip, remark and mirror commands; false for another id.
  bool Run(int commandId);
  // The item state of a handled command: the twelve as their bits say; the head band
  // checked while it prints; multiple copies with an object selected; the text objects
  // dialog with a current calibration.
  OptionItemState State(int commandId) const;

  // "Print color chips..." and "Properties": the chip settings of the selected images, or
  // the defaults.
  void ChipProperties();
  // "Print remarks..." and "Remarks line text...".
  void Remarks();
  // "Print head band...".
  void HeadBand();
  // "AutoPlace setup...".
  void AutoPlaceSetup();
  // The toolbar's multiple copies: the dialog, then the grid of copies of the current object.
  void MultipleCopies();
  // "Edit text object ...": in the standard edition, the text objects dialog once.
  void ShowTextObjectDialog();
  // A double click on a text object: the dialog in update mode with its values.
  void EditTextObject(LayoutObject& object);

  // The open text objects dialog, or null.
  TextObjectDialog* textObjectDialog() const;

 private:
  // The print server's font, opened on first use; null (after the message) when missing.
  text_measure::Measurer* measurer();

  WorkstationApp& app_;
  QWidget* window_;
  std::function<void()> pageChanged_;
  QPointer<TextObjectDialog> textDialog_;
};
