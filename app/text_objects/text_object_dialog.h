#pragma once
// The modeless "Text object properties" dialog: free texts typed, sized and coloured, then
// inserted on the page one after another, or the text of one text object changed (a
// double click on it opens the dialog in update mode), after which the dialog closes. The
// rules live in TextObjectLogic; this is the thin shell. Enter moves to the next field,
// Cancel closes the dialog. User-interface thread only.

#include <QDialog>

#include <functional>
#include <optional>

#include "app/text_objects/text_object_logic.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TextObjectDialog : public QDialog {
  Q_OBJECT

 public:
  // The page and the measurer outlive the dialog; pageChanged runs after each insert or
  // update.
  TextObjectDialog(LayoutView& page, text_measure::Measurer& measurer, int edition, std::function<void()> pageChanged,
                   QWidget* parent = nullptr);

  // Update mode for a text object, its values in the fields.
  void EditTextObject(LayoutObject& object);
  const TextObjectLogic& logic() const { return logic_; }

 protected:
  // Enter: to the next field; the dialog stays open.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void InsertOrUpdate();
  void ShowFields();
  // The fields as typed; nothing, after the message, when one cannot be used.
  std::optional<TextFields> Typed();

  TextObjectLogic logic_;
  int edition_;
  std::function<void()> pageChanged_;
  QLineEdit* text_ = nullptr;
  QLineEdit* size_ = nullptr;
  QLineEdit* angle_ = nullptr;
  QComboBox* font_ = nullptr;
  QLineEdit* red_ = nullptr;
  QLineEdit* green_ = nullptr;
  QLineEdit* blue_ = nullptr;
  QPushButton* insert_ = nullptr;
};
