/*
 * Qt implementation of DialogServices. Message boxes translate icons, buttons and answers through
 * switch tables, and file choosers convert the system filter notation into Qt's. Timers are
 * QTimers created on first start, keyed by id, and they call the tick callback. The wait cursor is
 * a counted application override. The destructor unwinds any remaining wait-cursor nesting and
 * deletes the timers.
 */
#include "caltools/dialogs/qt_dialog_services.h"

#include "foundation/log/debug_log.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

namespace caltools {
namespace {

// The explicit length means the view does not need a terminating null.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kExclamation: return QMessageBox::Warning;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kNone: break;
  }
  // kNone, and any value outside the cases, gives no icon.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::kAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::kOk: break;
  }
  // kOk, and any value outside the cases, shows a single Ok button.
  return QMessageBox::Ok;
}

// Maps the button id returned by exec; Cancel and the other unlisted ids fall through to the box's
// way out below.
MessageAnswer Answer(int button, MessageButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MessageAnswer::kOk;
    case QMessageBox::Yes: return MessageAnswer::kYes;
    case QMessageBox::No: return MessageAnswer::kNo;
    case QMessageBox::Retry: return MessageAnswer::kRetry;
    case QMessageBox::Abort: return MessageAnswer::kAbort;
    case QMessageBox::Ignore: return MessageAnswer::kIgnore;
    default: break;
  }
  // Escape or the close box: the box's way out.
  return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kCancel;
}

QString QtFilter(std::string_view filter) {
  QStringList entries;
  for (const auto& [description, patterns] : SplitFileFilter(filter)) {
    QString qtPatterns = ToQString(patterns);
    qtPatterns.replace(';', ' ');
    // Example: "Charts" with "*.a;*.b" becomes "Charts (*.a *.b)"; Qt separates patterns with
    // spaces, and simplified collapses runs of them.
    entries << ToQString(description) + " (" + qtPatterns.simplified() + ")";
  }
  // Qt separates filter entries with ";;".
  return entries.join(";;");
}

QString WithDefaultExtension(QString path, const std::string& extension) {
  if (extension.empty() || !QFileInfo(path).suffix().isEmpty()) return path;
  // Examples: "chart" with "xcd" or ".xcd" becomes "chart.xcd", while "chart.txt" stays unchanged.
  return extension.front() == '.' ? path + ToQString(extension) : path + "." + ToQString(extension);
}

}  // namespace

QtDialogServices::QtDialogServices(QWidget* parent, std::function<void(int)> tick)
    : parent_(parent), tick_(std::move(tick)) {}

QtDialogServices::~QtDialogServices() {
  while (waitCursorDepth_ > 0) EndWaitCursor();
  // The timers are created without a parent, so they are deleted here.
  for (auto& [id, timer] : timers_) delete timer;
}

MessageAnswer QtDialogServices::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                            MessageButtons buttons) {
  // An empty caption falls back to the application's name.
  const QString title = caption.empty() ? QApplication::applicationName() : ToQString(caption);
  QMessageBox box(BoxIcon(icon), title, ToQString(text), BoxButtons(buttons), parent_);
  // exec blocks until the box closes.
  return Answer(box.exec(), buttons);
}

void QtDialogServices::PlayTones(const std::vector<Tone>& tones) {
  if (tones.empty()) return;
  // Tones are only logged, and the whole list sounds as one system beep; an empty list makes no
  // sound.
  for (const Tone& tone : tones) LogPrintf("tone %d Hz %d ms\r\n", tone.frequencyHz, tone.durationMs);
  QApplication::beep();
}

bool QtDialogServices::IsShiftDown() const {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool QtDialogServices::IsControlDown() const {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void QtDialogServices::BeginWaitCursor() {
  // Only the step from 0 to 1 sets the override, so nested begins share one override.
  if (waitCursorDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtDialogServices::EndWaitCursor() {
  // Extra ends are ignored, so the depth never drops below zero.
  if (waitCursorDepth_ == 0) return;
  if (--waitCursorDepth_ == 0) QApplication::restoreOverrideCursor();
}

std::optional<std::string> QtDialogServices::ChooseFileToOpen(const FileRequest& request) {
  const QString path = QFileDialog::getOpenFileName(parent_, ToQString(request.caption),
                                                    ToQString(request.initialName), QtFilter(request.filter));
  // An empty path counts as a cancel.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtDialogServices::ChooseFileToSave(const FileRequest& request) {
  const QFileDialog::Options options =
      request.overwritePrompt ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
  const QString path = QFileDialog::getSaveFileName(parent_, ToQString(request.caption), ToQString(request.initialName),
                                                    QtFilter(request.filter), nullptr, options);
  if (path.isEmpty()) return std::nullopt;
  // The default extension is appended only after the chooser returns.
  return WithDefaultExtension(path, request.defaultExtension).toStdString();
}

std::optional<RgbColour> QtDialogServices::ChooseColour(RgbColour initial) {
  const QColor chosen = QColorDialog::getColor(QColor(initial.red, initial.green, initial.blue), parent_);
  // An invalid colour is how the chooser reports a cancel.
  if (!chosen.isValid()) return std::nullopt;
  return RgbColour{static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
                   static_cast<std::uint8_t>(chosen.blue())};
}

void QtDialogServices::StartTimer(int id, int intervalMs) {
  // The reference into the map creates a null entry on an id's first use, and the new timer fills
  // it below.
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer;
    // Each timeout calls tick_ with this timer's id.
    QObject::connect(timer, &QTimer::timeout, [this, id] { tick_(id); });
  }
  // Starting a running timer restarts it with the new interval.
  timer->start(intervalMs);
}

void QtDialogServices::StopTimer(int id) {
  // An unknown id is ignored, and a stopped timer is kept for reuse by StartTimer.
  if (auto found = timers_.find(id); found != timers_.end()) found->second->stop();
}

}  // namespace caltools
