/*
 * Builds the job-name, copies and topmost-message windows. Each runs modally through exec, and its
 * logic class makes the decisions. The static Ask functions construct, run and read the result in
 * one call.
 */
#include "app/dialogs/job_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "foundation/log/debug_log.h"

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

JobNameDialog::JobNameDialog(const std::string& proposal, QWidget* parent) : QDialog(parent), logic_(proposal) {
  setWindowTitle(text(JobNameLogic::kCaption));
  edit_ = new QLineEdit(text(proposal), this);
  edit_->setObjectName("jobName");
  edit_->selectAll();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout;
  form->addRow(text(JobNameLogic::kLabel), edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The focus proxy passes focus given to the dialog on to the edit.
  setFocusProxy(edit_);
  edit_->setFocus();
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // The text reaches the logic before accept, so accepted() holds it when exec returns; Cancel
    // never calls OnOK and leaves it empty.
    logic_.OnOK(edit_->text().toStdString());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool AskedOnUserInterfaceThread(std::string_view question) {
  // Compares the calling thread with the application object's thread, so a QApplication must
  // already exist.
  if (QThread::currentThread() == qApp->thread()) return true;
  // %.*s with the view's size prints it without needing a terminator.
  LogPrintf("%.*s was asked on another thread than the user interface's: answered Cancel\r\n",
            static_cast<int>(question.size()), question.data());
  return false;
}

std::optional<std::string> JobNameDialog::Ask(const std::string& proposal, QWidget* parent) {
  if (!AskedOnUserInterfaceThread("the job name")) return std::nullopt;
  JobNameDialog dialog(proposal, parent);
  // The exec result is not needed, because accepted() is set only on the OK path.
  dialog.exec();
  return dialog.logic().accepted();
}

NumberOfCopiesDialog::NumberOfCopiesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(text(CopiesLogic::kCaption));
  edit_ = new QLineEdit(QString::number(logic_.copies()), this);
  edit_->setObjectName("copies");
  edit_->selectAll();
  // The dialog offers only OK, so closing the window makes exec return Rejected, which Ask turns
  // into 1.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  auto* form = new QFormLayout;
  form->addRow(text(CopiesLogic::kLabel), edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  edit_->setFocus();
  // OK goes to onOk instead of straight to accept, so an entry out of range keeps the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &NumberOfCopiesDialog::onOk);
}

void NumberOfCopiesDialog::onOk() {
  // Leading and trailing spaces are removed before parsing.
  if (logic_.OnOK(edit_->text().trimmed().toStdString())) {
    accept();
    return;
  }
  QMessageBox::warning(this, windowTitle(), text(CopiesLogic::kRangeText));
  // The refused text is selected so the operator can retype it at once.
  edit_->selectAll();
  edit_->setFocus();
}

int NumberOfCopiesDialog::Ask(QWidget* parent) {
  NumberOfCopiesDialog dialog(parent);
  return dialog.exec() == QDialog::Accepted ? dialog.logic().copies() : CopiesLogic::kMinCopies;
}

QMessageBox::StandardButton MessageOnTop::Show(std::string_view message, std::string_view suffix,
                                               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, text(MessageOnTopTitle(QApplication::applicationName().toStdString(), suffix)), text(message),
                  buttons);
  // Stays on top and has no parent window, so it can appear above the windows of other programs.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
  // Only OK brings windows forward: each visible top-level window without a parent is activated.
  // Any other answer leaves the windows as they are.
  if (answer == QMessageBox::Ok)
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->isWindow() && window->parentWidget() == nullptr) window->activateWindow();
  return answer;
}
