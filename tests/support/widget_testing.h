#pragma once
// What widget tests share: answering a modal window once it shows (dialogs run their own
// event loop, so the answer is posted before the call that opens one), accepting the
// dialogs a command may show, and the folder
// where screenshots are kept as test artefacts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace widget_testing {

// Runs `answer` on the next modal window of type T once it shows; modal windows of other
// types are passed over. The type is told by dynamic_cast, since not every window declares
// its own meta-object.
template <typename T>
void AnswerNext(std::function<void(T*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    if (auto* modal = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start(10);
}

// Runs `answer` on the next modal window (a message box or a dialog) once it shows.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) { AnswerNext<QWidget>(std::move(answer)); }

// Runs `action`, accepting every dialog that shows while it runs (a dialog a command may
// or may not ask, such as a job's name, keeps what it proposes).
inline void AcceptingDialogs(const std::function<void()>& action) {
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // Through its OK button, so the dialog takes its values as the operator's OK does.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
      if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
        ok->click();
        return;
      }
    dialog->accept();
  });
  timer.start(10);
  action();
}

// The child of `parent` of type T named `name`; the test fails where there is none.
template <typename T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// $TESSARO_TEST_ARTEFACTS, else `fallback` (the build tree's folder), made on first use.
inline std::filesystem::path ArtefactFolder(const std::filesystem::path& fallback) {
  const char* chosen = std::getenv("TESSARO_TEST_ARTEFACTS");
  std::filesystem::path folder = chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : fallback;
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace widget_testing
